/// <reference types="vite/client" />

declare global {
  interface ImportMetaEnv {
    readonly VITE_HOLD_SUPPORT_ADDRESS?: string;
  }
}

// The support e-mail address the security-hold screen names. A deployment
// builds the interface with VITE_HOLD_SUPPORT_ADDRESS set to its own; the
// default is the development build's.
const DEVELOPMENT_SUPPORT_ADDRESS = "support@ombrevale.example";

export const HOLD_SUPPORT_ADDRESS: string =
  (import.meta.env.VITE_HOLD_SUPPORT_ADDRESS ?? "").trim() || DEVELOPMENT_SUPPORT_ADDRESS;
