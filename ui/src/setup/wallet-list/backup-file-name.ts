// The portable backup's download name: the wallet name with every UTF-16
// code unit other than an ASCII letter or digit made "_", lower-cased,
// then the time and the fixed ending.
export const BACKUP_FILE_SUFFIX = ".ombrevale-wallet-backup.json";

export function backupFileName(walletName: string, nowMs: number): string {
  let safe = "";
  for (let i = 0; i < walletName.length; i += 1) {
    const unit = walletName.charAt(i);
    safe += /^[A-Za-z0-9]$/.test(unit) ? unit : "_";
  }
  return `${safe.toLowerCase()}-${String(nowMs)}${BACKUP_FILE_SUFFIX}`;
}
