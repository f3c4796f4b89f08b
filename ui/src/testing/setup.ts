import { beforeEach, onTestFinished } from "vitest";

import { installTestQueryTimers } from "./query-timers";

installTestQueryTimers();

// Only a test file with a simulated document renders: files of plain logic
// skip loading the testing library (a third of their start-up).
if (typeof document !== "undefined") {
  await import("@testing-library/jest-dom/vitest");
  const { cleanup, configure } = await import("@testing-library/react");
  // The tests run beside builds on busy machines: a screen may take more
  // than the usual second to show what a test waits for. Only a failing wait
  // is longer for it.
  configure({ asyncUtilTimeout: 10_000 });
  // The simulated document lays nothing out and cannot scroll. A screen that
  // scrolls a panel into view a moment after showing it would, on a busy
  // machine, do so before its test has ended and fail the run.
  Element.prototype.scrollIntoView = () => undefined;
  // After every other hook of the test, even one that failed: a failing
  // after-each hook skips the hooks after it, and the next test would find
  // this test's screen still in the document.
  beforeEach(() => {
    onTestFinished(() => {
      cleanup();
    });
  });
}
