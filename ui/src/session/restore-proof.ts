const RESTORE_COMPLETE_TAG = "OMBREVALE-WALLET-RESTORE-COMPLETE-v1";

/** Lowercase hexadecimal SHA-256 of a text's UTF-8 bytes, by the page's crypto. */
export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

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
