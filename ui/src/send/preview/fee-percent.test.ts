// The percent a plain private transfer's service fee is shown with, on the
// form and in its preview.
import { describe, expect, it } from "vitest";

import { chargedFeePercent } from "./fee-percent";

describe("the percent shown beside a private transfer's fee", () => {
  it.each([
    ["nothing charged", 100_000n, 0n, 100, 0],
    ["exactly the rate's fee", 100_000n, 1_000n, 100, 1],
    ["the rate's fee rounded up", 10_001n, 101n, 100, 1],
    ["a capped fee", 1_000_000_000n, 50_000n, 100, 0.005],
    ["a fee below the rate's, rounded up to a ten-thousandth of a percent", 300n, 1n, 100, 0.3334],
  ])("%s", (_name, amount, fee, bps, percent) => {
    expect(chargedFeePercent(amount, fee, bps)).toBe(percent);
  });
});
