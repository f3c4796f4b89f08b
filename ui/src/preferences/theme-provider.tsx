// Stub of the theme provider: the preferences branch replaces this file.
import type { ReactNode } from "react";

export function ThemeProvider({ children }: { readonly children?: ReactNode }) {
  return <>{children}</>;
}
