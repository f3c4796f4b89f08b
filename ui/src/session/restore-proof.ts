const RESTORE_COMPLETE_TAG = "OMBREVALE-WALLET-RESTORE-COMPLETE-v1";

/**
 * The text the restored wallet's device key signs to complete the restore:
 * it ties the new device to this request and to the grant the service gave.
 */
export function restoreCompletionText(
  requestDigest: string,
  payloadBase64: string,
  signatureBase64: string,
): string {
  return [RESTORE_COMPLETE_TAG, requestDigest, payloadBase64, signatureBase64].join("\n");
}
