// The development service's TLS pair, committed under tests/data/ for
// 127.0.0.1 only. A development build of the desktop program trusts this
// certificate for that host, so the service must present exactly it.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

export const DEV_CERT_PATH = fileURLToPath(new URL("../../tests/data/dev-service-cert.pem", import.meta.url));
export const DEV_KEY_PATH = fileURLToPath(new URL("../../tests/data/dev-service-key.pem", import.meta.url));

/** The committed certificate and key as PEM texts. */
export function developmentTls(): { key: string; cert: string } {
  return { key: readFileSync(DEV_KEY_PATH, "utf8"), cert: readFileSync(DEV_CERT_PATH, "utf8") };
}
