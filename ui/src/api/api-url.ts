import { inDesktopShell } from "./desktop-shell";
import { SERVICE_ORIGIN } from "./service-origin";

const API_PREFIX = "/api";

/** The service path as the interface names it: always beginning with "/api/". */
export function servicePath(path: string): string {
  if (path.startsWith(`${API_PREFIX}/`)) {
    return path;
  }
  return path.startsWith("/") ? `${API_PREFIX}${path}` : `${API_PREFIX}/${path}`;
}

/** The service base address inside the desktop shell, else "". */
export function getApiOrigin(): string {
  return inDesktopShell() ? `${SERVICE_ORIGIN}${API_PREFIX}` : "";
}

/** The origin (scheme, host, port) of the base address inside the shell, else "". */
export function getGeneratedApiOrigin(): string {
  const base = getApiOrigin();
  return base === "" ? "" : new URL(base).origin;
}

/**
 * The address of a service path: the base address and the path inside the
 * desktop shell, the relative "/api/..." path outside it.
 */
export function apiUrl(path: string): string {
  const relative = servicePath(path);
  const base = getApiOrigin();
  return base === "" ? relative : base + relative.slice(API_PREFIX.length);
}
