import { afterEach, describe, expect, it, vi } from "vitest";

import { ListenerSet } from "./listener-set";

afterEach(() => {
  vi.restoreAllMocks();
});

describe("ListenerSet", () => {
  it("calls listeners in order, each add its own entry, each remover its own", () => {
    const set = new ListenerSet<[number]>();
    const heard: string[] = [];
    const a = (n: number) => heard.push(`a${String(n)}`);
    const removeFirst = set.add(a);
    set.add(a);
    set.add((n) => heard.push(`b${String(n)}`));
    set.notify(1);
    removeFirst();
    removeFirst();
    set.notify(2);
    expect(heard).toEqual(["a1", "a1", "b1", "a2", "b2"]);
    expect(set.size).toBe(2);
    set.clear();
    set.notify(3);
    expect(heard).toHaveLength(5);
  });

  it("tells only the listeners present when the call starts", () => {
    const set = new ListenerSet();
    const late = vi.fn();
    set.add(() => set.add(late));
    set.notify();
    expect(late).not.toHaveBeenCalled();
  });

  it("keeps telling the others when one throws, and logs its name only", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const set = new ListenerSet();
    const after = vi.fn();
    set.add(() => {
      throw new TypeError("secret reply text");
    });
    set.add(after);
    expect(() => set.notify()).not.toThrow();
    expect(after).toHaveBeenCalledOnce();
    expect(log).toHaveBeenCalledWith("A change listener failed:", "TypeError");
  });
});
