import { afterEach } from "vitest";

// Only a test file with a simulated document renders: files of plain logic
// skip loading the testing library (a third of their start-up).
if (typeof document !== "undefined") {
  await import("@testing-library/jest-dom/vitest");
  const { cleanup, configure } = await import("@testing-library/react");
  // The tests run beside builds on busy machines: a screen may take more
  // than the usual second to show what a test waits for. Only a failing wait
  // is longer for it.
  configure({ asyncUtilTimeout: 10_000 });
  afterEach(() => {
    cleanup();
  });
}
