import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// The tests run beside builds on busy machines: a screen may take more than
// the usual second to show what a test waits for. Only a failing wait is
// longer for it.
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => {
  cleanup();
});
