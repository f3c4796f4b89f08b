import { describe, expect, it } from "vitest";

import { packagePath } from "./recovery-api";

describe("recovery package paths", () => {
  it("encodes the service's package id before it becomes part of the path", () => {
    expect(packagePath("../admin?x=1#y")).toBe("/auth/recovery-packages/..%2Fadmin%3Fx%3D1%23y");
  });
});
