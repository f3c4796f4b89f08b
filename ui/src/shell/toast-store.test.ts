import { afterEach, beforeEach, expect, it, vi } from "vitest";

import { TOAST_REMOVE_DELAY_MS, ToastStore } from "./toast-store";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

it("shows one toast at a time and drops a dismissed one long after it closed", () => {
  const store = new ToastStore();
  const seen = vi.fn();
  store.subscribe(seen);
  const first = store.show({ title: "A", description: "a" });
  const second = store.show({ title: "B", description: "b" });
  expect(store.snapshot()).toEqual([{ id: second, title: "B", description: "b", open: true }]);
  expect(first).not.toBe(second);

  store.dismiss(second);
  expect(store.snapshot()).toEqual([{ id: second, title: "B", description: "b", open: false }]);
  vi.advanceTimersByTime(TOAST_REMOVE_DELAY_MS - 1);
  expect(store.snapshot()).toHaveLength(1);
  vi.advanceTimersByTime(1);
  expect(store.snapshot()).toEqual([]);
  expect(seen).toHaveBeenCalledTimes(4);
});

it("lets a new toast cancel the removal of a dismissed one", () => {
  const store = new ToastStore();
  const first = store.show({ title: "A", description: "a" });
  store.dismiss(first);
  const second = store.show({ title: "B", description: "b" });
  expect(vi.getTimerCount()).toBe(0);
  expect(store.snapshot().map((toast) => toast.id)).toEqual([second]);
});
