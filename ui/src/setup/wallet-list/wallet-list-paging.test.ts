import { describe, expect, it } from "vitest";

import { backupFileName } from "./backup-file-name";
import { ordinal, pageWindow } from "./wallet-list-paging";

describe("wallet list pages", () => {
  it.each([
    [0, 0, { page: 0, pages: 1, first: 0, last: 0 }],
    [6, 0, { page: 0, pages: 1, first: 1, last: 6 }],
    [7, 0, { page: 0, pages: 2, first: 1, last: 6 }],
    [7, 1, { page: 1, pages: 2, first: 7, last: 7 }],
    [13, 2, { page: 2, pages: 3, first: 13, last: 13 }],
    // The last wallet of the last page removed: the page before is shown.
    [12, 2, { page: 1, pages: 2, first: 7, last: 12 }],
    [0, 3, { page: 0, pages: 1, first: 0, last: 0 }],
    [13, -1, { page: 0, pages: 3, first: 1, last: 6 }],
  ])("%i wallets on page %i", (count, page, expected) => {
    expect(pageWindow(page, count)).toMatchObject(expected);
  });

  it("numbers cards by their place in the whole list", () => {
    expect([0, 8, 11].map(ordinal)).toEqual(["01", "09", "12"]);
  });
});

describe("backup file name", () => {
  it("replaces accents, spaces and every other non-ASCII unit, one per code unit", () => {
    expect(backupFileName("Épargne de Zoë", 1700000000123)).toBe(
      "_pargne_de_zo_-1700000000123.ombrevale-wallet-backup.json",
    );
    // A character outside the BMP is two code units, so two underscores.
    expect(backupFileName("My \u{1F600} Wallet 2", 5)).toBe("my____wallet_2-5.ombrevale-wallet-backup.json");
  });
});
