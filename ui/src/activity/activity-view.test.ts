import { describe, expect, it } from "vitest";

import type { ActivityFilters } from "./activity-filters";
import { activityParams, DEFAULT_FILTERS, filterChips, withoutChip } from "./activity-filters";
import type { AnalyticsItem, Bucket } from "./analytics";
import { ANALYTICS_ERRORS, GROUPING_SLICE, groupTransfers, groupTransfersInSlices } from "./analytics";
import { analyticsPeriod, DISTRIBUTION_WIDTH, distributionBar, groupFor, initialSelection, periodLabel, type Totals } from "./analytics-period";
import { describeEntry } from "./entry-description";

const TXID = "0f".repeat(32);

describe("the activity query", () => {
  const now = new Date("2027-03-31T08:00:00Z");
  const base = { search: "", sort: "newest" as const, rows: 25 as const, page: 1, now };

  it("sends every set member in the service's order, trimmed, and leaves the rest out", () => {
    const filters: ActivityFilters = {
      ...DEFAULT_FILTERS,
      walletSearch: " umbra1x ",
      transactionSearch: "ref",
      datePreset: "custom",
      customDateFrom: "2027-01-02",
      amountType: "range",
      amountUnit: "BTC",
      amountMin: "0.5",
      amountMax: "1.",
      type: "incoming",
      status: "completed",
    };
    const params = activityParams({ ...base, filters, search: " rent ", sort: "highest", rows: 10, page: 7, locale: "en-US" });
    expect(Object.keys(params)).toEqual([
      "sort",
      "page",
      "pageSize",
      "search",
      "walletSearch",
      "transactionSearch",
      "from",
      "minAmountSats",
      "maxAmountSats",
      "type",
      "status",
    ]);
    expect(params).toMatchObject({ page: 2, pageSize: 50, search: "rent", walletSearch: "umbra1x", minAmountSats: "50000000", maxAmountSats: "100000000" });
  });

  it.each([
    ["exact", { amountExact: "1500" }, { amountSats: "1500" }],
    ["min", { amountMin: "12a" }, {}],
    ["max", { amountMax: "900", amountMin: "5" }, { maxAmountSats: "900" }],
    ["any", { amountExact: "7" }, {}],
  ] as const)("the %s amount sends only its own usable field", (amountType, fields, expected) => {
    const params = activityParams({ ...base, filters: { ...DEFAULT_FILTERS, amountType, ...fields }, locale: "en-US" });
    expect(params).toEqual({ sort: "newest", page: 1, pageSize: 25, ...expected });
  });

  it("shows a chip per active filter, and removing one clears only that filter", () => {
    const filters: ActivityFilters = {
      ...DEFAULT_FILTERS,
      datePreset: "custom",
      customDateTo: "2027-02-01",
      amountType: "range",
      amountMax: "900",
      status: "failed",
      walletSearch: "  ",
    };
    const chips = filterChips(filters, "en-US");
    expect(chips).toEqual([
      { kind: "date", preset: "custom", from: "", to: "2027-02-01" },
      { kind: "amount", amountType: "range", values: ["...", "900"] },
      { kind: "status", value: "failed" },
    ]);
    const [, amount] = chips;
    expect(amount && filterChips(withoutChip(filters, amount), "en-US").map((chip) => chip.kind)).toEqual(["date", "status"]);
    expect(filterChips(DEFAULT_FILTERS, "en-US")).toEqual([]);
  });
});

describe("entry descriptions", () => {
  it.each([
    [
      `Recipient: umbra1abc · TXID ${TXID} · Network fee 0.00000450 BTC · 3 confirmation(s)`,
      [
        { kind: "labelled", label: "recipient", value: "umbra1abc" },
        { kind: "txid", txid: TXID },
        { kind: "labelled", label: "networkFee", value: "0.00000450 BTC" },
        { kind: "confirmations", count: "3" },
      ],
    ],
    ["SERVICE FEE: 10 sats·  total debit 20 sats ·From a friend", [
      { kind: "labelled", label: "serviceFee", value: "10 sats" },
      { kind: "labelled", label: "totalDebit", value: "20 sats" },
      { kind: "plain", text: "From a friend" },
    ]],
    ["1 confirmation", [{ kind: "confirmations", count: "1" }]],
  ])("reads %j into labelled parts", (text, parts) => {
    expect(describeEntry(text)).toEqual(parts);
  });

  it.each([["A device signed in"], [`TXID ${TXID.slice(2)}`], ["recipient:"], ["<b>Lunch</b> · with friends"]])(
    "keeps %j as plain text",
    (text) => {
      expect(describeEntry(text)).toBeNull();
    },
  );
});

describe("analytics periods", () => {
  const now = new Date("2027-03-31T10:30:00Z");
  const sent = (id: string, createdAt: string, amountSats = "-1000") => ({
    id,
    type: "sent",
    direction: "outgoing",
    status: "completed",
    transactionType: "private",
    asset: "PRIVATE TRANSFER",
    amountSats,
    createdAt,
  });

  it("offers earlier periods only while older data exists, and later ones only back in time", () => {
    const grouped = groupFor([sent("a", "2027-03-30T01:00:00Z"), sent("b", "2027-01-15T01:00:00Z")], "month");
    const current = analyticsPeriod(grouped, "month", 0, now, false);
    expect(current.buckets[0]?.key).toBe("2027-02-28");
    expect(current.buckets.at(-1)?.key).toBe("2027-03-31");
    expect([current.canEarlier, current.canLater]).toEqual([true, false]);
    const back = analyticsPeriod(grouped, "month", 1, now, false);
    expect([back.buckets[0]?.key, back.buckets.at(-1)?.key]).toEqual(["2027-01-31", "2027-02-27"]);
    expect([back.canEarlier, back.canLater]).toEqual([true, true]);
    expect(analyticsPeriod(grouped, "month", 2, now, false).canEarlier).toBe(false);
    expect(analyticsPeriod(grouped, "month", 0, now, true).canEarlier).toBe(false);
  });

  it("clamps the year view's offset to the window that reaches the earliest data", () => {
    const grouped = groupFor([sent("a", "2011-05-01T00:00:00Z")], "year");
    const period = analyticsPeriod(grouped, "year", 5, now, false);
    expect(period.offset).toBe(1);
    expect(period.buckets.map((bucket) => bucket.key)).toEqual(["2011", "2012", "2013", "2014", "2015", "2016", "2017"]);
    expect(period.canEarlier).toBe(false);
  });

  it("selects the first bucket with transfers, else the last; names a one-day period once", () => {
    const bucket = (key: string, count: number): Bucket => ({ key, internal: 0, external: 0, other: 0, incoming: 0, count });
    expect(initialSelection([bucket("a", 0), bucket("b", 2), bucket("c", 1)])).toBe(1);
    expect(initialSelection([bucket("a", 0), bucket("b", 0)])).toBe(1);
    expect(periodLabel([bucket("2027-03-31T00", 0), bucket("2027-03-31T10", 0)], "day", "en-US")).toBe("Mar 31, 2027");
    expect(periodLabel([bucket("2027-02-28", 0), bucket("2027-03-31", 0)], "month", "en-US")).toBe("Feb 28, 2027 – Mar 31, 2027");
  });
});

// The distribution bar starts where the page's text does, like its legend:
// internal first on the left, or first on the right in Arabic and Persian.
describe("the distribution bar", () => {
  const totals: Totals = { internal: 250, external: 500, other: 250, sent: 1000, incoming: 0, count: 4 };
  const shares = (t: Totals, direction: "ltr" | "rtl") =>
    distributionBar(t, direction).map(({ category, x, width }) => [category, x / DISTRIBUTION_WIDTH, width / DISTRIBUTION_WIDTH]);
  it.each([
    ["ltr", [["internal", 0, 0.25], ["external", 0.25, 0.5], ["other", 0.75, 0.25]]],
    ["rtl", [["internal", 0.75, 0.25], ["external", 0.25, 0.5], ["other", 0, 0.25]]],
  ] as const)("in a %s page", (direction, expected) => {
    expect(shares(totals, direction)).toEqual(expected);
  });

  it("gives a category without a share no width, and nothing sent no bar", () => {
    expect(shares({ ...totals, internal: 0, sent: 750 }, "rtl")[0]).toEqual(["internal", 1, 0]);
    expect(shares({ ...totals, internal: 0, external: 0, other: 0, sent: 0 }, "ltr").map(([, , width]) => width)).toEqual([0, 0, 0]);
  });
});

describe("grouping in slices", () => {
  const items: AnalyticsItem[] = Array.from({ length: GROUPING_SLICE * 2 + 7 }, (_, i) => ({
    id: `i-${String(i % (GROUPING_SLICE + 3))}`,
    type: i % 2 === 0 ? "sent" : "received",
    direction: i % 2 === 0 ? "outgoing" : i % 5 === 0 ? "outgoing" : "incoming",
    status: "completed",
    transactionType: "private",
    asset: "PRIVATE TRANSFER",
    amountSats: String(1000 + i),
    createdAt: new Date(Date.UTC(2027, 0, 1) + i * 3_600_000).toISOString(),
  }));

  it("gives what one pass gives, pausing between slices, duplicates across slices counted once", async () => {
    let pauses = 0;
    const sliced = await groupTransfersInSlices(items, "day", new AbortController().signal, () => {
      pauses += 1;
      return Promise.resolve();
    });
    expect(pauses).toBe(2);
    expect(sliced).toEqual(groupTransfers(items, "day"));
  });

  it("stops with the cancellation text once aborted", async () => {
    const controller = new AbortController();
    const grouping = groupTransfersInSlices(items, "hour", controller.signal, () => {
      controller.abort();
      return Promise.resolve();
    });
    await expect(grouping).rejects.toThrow(ANALYTICS_ERRORS.cancelled);
  });
});
