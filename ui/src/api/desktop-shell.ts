// Whether the interface runs inside the desktop program. The service is
// addressed on its own origin only there; elsewhere requests stay on the
// page's origin. Start-up points this at the native bridge's test; until it
// does, the interface behaves as it would outside the shell.
let shellTest: () => boolean = () => false;

export function setDesktopShellTest(test: () => boolean): void {
  shellTest = test;
}

export function inDesktopShell(): boolean {
  return shellTest();
}
