import { isDesktopShell } from "../native/native-wallet";

// Whether the interface runs inside the desktop program. The service is
// addressed on its own origin only there; elsewhere requests stay on the
// page's origin. Tests replace the test.
let shellTest: () => boolean = isDesktopShell;

export function setDesktopShellTest(test: () => boolean): void {
  shellTest = test;
}

export function inDesktopShell(): boolean {
  return shellTest();
}
