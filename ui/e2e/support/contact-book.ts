// The desktop program's contact book as the screens see it: read and replace
// whole, with the revision check, for the unlocked wallet of the fake
// program. It starts filled, with names in both directions, so that the
// Send picker and the Settings list show rows.
import { bytesToWords, encodeBech32 } from "../../src/payments/bech32";
import type { FakePageApi } from "../../src/testing/fake-page-api";

interface StoredContact {
  readonly id: string;
  readonly name: string;
  readonly privateAddress: string;
  readonly bitcoinAddress: string;
  readonly network: string;
}

const privateAddress = (fill: number) => encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(fill))], "bech32m");

export const FILLED_BOOK: readonly StoredContact[] = [
  { id: "40000000-0000-4000-8000-000000000001", name: "Alice Martin", privateAddress: privateAddress(3), bitcoinAddress: "", network: "mainnet" },
  {
    id: "40000000-0000-4000-8000-000000000002",
    name: "مريم الحسن",
    privateAddress: privateAddress(9),
    bitcoinAddress: "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4",
    network: "mainnet",
  },
  { id: "40000000-0000-4000-8000-000000000003", name: "Жанна Ким", privateAddress: "", bitcoinAddress: "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", network: "mainnet" },
];

const revisionOf = (count: number) => count.toString(16).padStart(64, "0");

/** Gives `native` the two contact commands over a book that starts as `contacts`. */
export function installContactBook(native: FakePageApi, contacts: readonly StoredContact[] = FILLED_BOOK): void {
  let stored = [...contacts];
  let writes = 0;
  let revision: string | null = stored.length === 0 ? null : revisionOf(1);
  const text = () => JSON.stringify({ contacts: stored, revision });
  native
    .handle("read_contacts_v2", () => text())
    .handle("write_contacts_v2", (args) => {
      const { expected, contacts: list } = args as { expected: string | null; contacts: string };
      if (expected !== revision) {
        // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
        throw "conflict";
      }
      stored = JSON.parse(list) as StoredContact[];
      writes += 1;
      revision = revisionOf(writes + 1);
      return text();
    });
}
