/// <reference types="vite/client" />

declare global {
  interface ImportMetaEnv {
    readonly VITE_SERVICE_ORIGIN?: string;
  }
}

// The wallet service's origin (scheme, host and port). The native build passes
// the same value here that it grants in the content-security policy, so the
// interface never addresses a service the window would refuse. The default is
// the development service on the loopback address.
const DEVELOPMENT_SERVICE_ORIGIN = "https://127.0.0.1:18443";

export const SERVICE_ORIGIN: string = (
  import.meta.env.VITE_SERVICE_ORIGIN || DEVELOPMENT_SERVICE_ORIGIN
).replace(/\/+$/, "");
