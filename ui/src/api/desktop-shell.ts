import { isDesktopShell } from "../native/native-wallet";

// Whether the interface runs inside the desktop program, as the request
// runtime and the service session see it. The service is addressed on its own
// origin only there; elsewhere requests stay on the page's origin. This is
// their test seam only: every other module asks the bridge's isDesktopShell.
let shellTest: () => boolean = isDesktopShell;

export function setDesktopShellTest(test: () => boolean): void {
  shellTest = test;
}

export function inDesktopShell(): boolean {
  return shellTest();
}
