import { describe, expect, it } from "vitest";

import { parseShard, shareOf, USUAL_SECONDS } from "./shards";

describe("parseShard", () => {
  it.each([
    ["1/1", { index: 1, count: 1 }],
    ["3/4", { index: 3, count: 4 }],
    ["5/4", undefined],
    ["0/4", undefined],
    ["1/0", undefined],
    ["1/", undefined],
    ["a/b", undefined],
    [" 1/2", undefined],
  ])("reads %j", (text, shard) => {
    expect(parseShard(text)).toEqual(shard);
  });
});

describe("shareOf", () => {
  const all = [
    { name: "a", seconds: 40 },
    { name: "long", seconds: 200 },
    { name: "b", seconds: 40 },
    { name: "c", seconds: 90 },
    { name: "d", seconds: 40 },
    { name: "e", seconds: 40 },
    { name: "f", seconds: 10 },
  ];
  const names = <T extends { name: string; seconds?: number }>(list: readonly T[], count: number) =>
    Array.from({ length: count }, (_, index) => shareOf(list, { index: index + 1, count }).map((item) => item.name));

  it("gives every scenario to exactly one share, keeping their order", () => {
    for (const count of [1, 2, 3, 7, 9]) {
      const shares = names(all, count);
      expect(shares.flat().sort()).toEqual(all.map((item) => item.name).sort());
      for (const share of shares) {
        const positions = share.map((name) => all.findIndex((item) => item.name === name));
        expect(positions).toEqual([...positions].sort((x, y) => x - y));
      }
    }
  });

  it("balances the shares by the scenarios' times, longest first", () => {
    // 200 | 90 + 40 | 40 + 40 + 40 + 10
    expect(names(all, 3)).toEqual([["long"], ["c", "e"], ["a", "b", "d", "f"]]);
  });

  it("counts a scenario without a time of its own as the usual time", () => {
    const list = [{ name: "x", seconds: USUAL_SECONDS + 1 }, { name: "y" }, { name: "z" }];
    expect(names(list, 2)).toEqual([["x"], ["y", "z"]]);
  });
});
