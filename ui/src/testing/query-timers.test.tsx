import { queryOptions, useQuery } from "@tanstack/react-query";
import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { createTestQueryClient } from "./query-client";

const POLL_MS = 5000;

function Poll({ read }: { readonly read: () => Promise<number> }) {
  const { data } = useQuery(queryOptions({ queryKey: ["poll"], queryFn: read, refetchInterval: POLL_MS }));
  return <p>{data === undefined ? "waiting" : `read ${String(data)}`}</p>;
}

function showPoll() {
  let reads = 0;
  const read = vi.fn(() => Promise.resolve((reads += 1)));
  render(<Poll read={read} />, { wrapper: createTestQueryClient().wrapper });
  return read;
}

afterEach(() => {
  vi.useRealTimers();
});

describe("a query's poll in a test", () => {
  it("starts no timer of the machine's clock", async () => {
    const machineIntervals = vi.spyOn(globalThis, "setInterval");
    showPoll();
    expect(await screen.findByText("read 1")).toBeInTheDocument();
    expect(machineIntervals.mock.calls.filter(([, ms]) => ms === POLL_MS)).toEqual([]);
  });

  it("repeats on the test's fake clock", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const read = showPoll();
    expect(await screen.findByText("read 1")).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(POLL_MS - 1));
    expect(read).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(await screen.findByText("read 2")).toBeInTheDocument();
  });
});
