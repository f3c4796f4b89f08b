// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { invokeNative, isDesktopShell } from "../native/native-wallet";
import type { FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { applyStoredInterfaceScale, InterfaceScaler } from "./interface-scaler";
import type { ScaleStorage } from "./scale-values";
import { INTERFACE_SCALE_STORAGE_KEY } from "./scale-values";

const INVALID = "Invalid interface scale";

function memoryStorage(initial: Record<string, string> = {}): ScaleStorage & { items: Map<string, string> } {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => {
      items.set(key, value);
    },
  };
}

function scalerOn(storage: ScaleStorage | null): InterfaceScaler {
  return new InterfaceScaler({
    setScale: (percent) => invokeNative("set_interface_scale", { percent }),
    storage: () => storage,
    supported: isDesktopShell,
  });
}

// The program's own rule, so a value the page should never send is refused.
function programScale(args: unknown): null {
  const { percent } = args as { percent: number };
  if (percent < 75 || percent > 125 || percent % 5 !== 0) {
    // eslint-disable-next-line @typescript-eslint/only-throw-error
    throw INVALID;
  }
  return null;
}

let fake: FakePageApi;
let uninstall: (() => void) | undefined;

beforeEach(() => {
  fake = createFakePageApi({ handlers: { set_interface_scale: programScale } });
});

afterEach(() => {
  uninstall?.();
  uninstall = undefined;
  window.localStorage.clear();
  document.documentElement.removeAttribute("style");
});

async function settle(): Promise<void> {
  for (let round = 0; round < 10; round += 1) {
    await Promise.resolve();
  }
}

describe("applyStoredInterfaceScale", () => {
  it.each([
    ["130", 100],
    ["7", 100],
    ["abc", 100],
    ["102", 100],
    ["85", 85],
  ])("applies stored %j as %s", async (stored, percent) => {
    uninstall = installFakePageApi(fake);
    window.localStorage.setItem(INTERFACE_SCALE_STORAGE_KEY, stored);
    await expect(applyStoredInterfaceScale()).resolves.toMatchObject({ value: percent, applied: true });
    expect(fake.calls).toEqual([{ command: "set_interface_scale", args: { percent } }]);
    expect(window.localStorage.getItem(INTERFACE_SCALE_STORAGE_KEY)).toBe(String(percent));
  });

  it("clears the page's own zoom and, in a plain browser, sends nothing", async () => {
    const root = document.documentElement;
    root.style.setProperty("zoom", "1.5");
    root.style.setProperty("--kel-interface-zoom", "1.5");
    window.localStorage.setItem(INTERFACE_SCALE_STORAGE_KEY, "120");
    await expect(applyStoredInterfaceScale()).resolves.toBeNull();
    expect(root.style.getPropertyValue("zoom")).toBe("");
    expect(root.style.getPropertyValue("--kel-interface-zoom")).toBe("");
    expect(fake.calls).toEqual([]);
  });

  it("returns before the program answers", async () => {
    uninstall = installFakePageApi(fake);
    let answer: (value: null) => void = () => undefined;
    fake.handle("set_interface_scale", () => new Promise<null>((resolve) => (answer = resolve)));
    let settled = false;
    const applying = applyStoredInterfaceScale().then((result) => {
      settled = true;
      return result;
    });
    await settle();
    expect(settled).toBe(false);
    answer(null);
    await expect(applying).resolves.toEqual({ value: 100, saved: true, applied: true });
  });
});

describe("InterfaceScaler.apply", () => {
  beforeEach(() => {
    uninstall = installFakePageApi(fake);
  });

  it("stores an applied value and reports it saved", async () => {
    const storage = memoryStorage();
    const scaler = scalerOn(storage);
    await expect(scaler.apply(110)).resolves.toEqual({ value: 110, saved: true, applied: true });
    expect(scaler.current()).toBe(110);
    expect(storage.items.get(INTERFACE_SCALE_STORAGE_KEY)).toBe("110");
  });

  it.each([
    ["refuses", {
      getItem: () => null,
      setItem: () => {
        throw new DOMException("full", "QuotaExceededError");
      },
    } satisfies ScaleStorage],
    ["is missing", null],
  ])("keeps the zoom but reports not saved when storage %s", async (_case, storage) => {
    const scaler = scalerOn(storage);
    await expect(scaler.apply(90)).resolves.toEqual({ value: 90, saved: false, applied: true });
    expect(scaler.current()).toBe(90);
  });

  it("leaves value and storage as they were when the program refuses", async () => {
    const storage = memoryStorage({ [INTERFACE_SCALE_STORAGE_KEY]: "115" });
    const scaler = scalerOn(storage);
    await scaler.apply(115);
    fake.handle("set_interface_scale", () => {
      // eslint-disable-next-line @typescript-eslint/only-throw-error
      throw "Unable to apply interface scale";
    });
    await expect(scaler.apply(80)).resolves.toEqual({ value: 115, saved: false, applied: false });
    expect(scaler.current()).toBe(115);
    expect(storage.items.get(INTERFACE_SCALE_STORAGE_KEY)).toBe("115");
  });

  it("normalises before sending, so the program never sees an invalid value", async () => {
    const scaler = scalerOn(memoryStorage());
    await scaler.apply(130);
    await scaler.apply(82);
    expect(fake.argsOf("set_interface_scale")).toEqual([{ percent: 100 }, { percent: 100 }]);
  });

  it("sends one value at a time, in the order asked, and leaves the last in force", async () => {
    const storage = memoryStorage();
    const scaler = scalerOn(storage);
    const pending: (() => void)[] = [];
    let inFlight = 0;
    let most = 0;
    fake.handle("set_interface_scale", () => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      return new Promise<null>((resolve) => {
        pending.push(() => {
          inFlight -= 1;
          resolve(null);
        });
      });
    });
    const answers = [105, 110, 115, 120, 125].map((value) => scaler.apply(value));
    for (let answered = 0; answered < answers.length; answered += 1) {
      await settle();
      expect(pending).toHaveLength(1);
      pending.shift()?.();
    }
    const settled = await Promise.all(answers);
    expect(most).toBe(1);
    expect(fake.argsOf("set_interface_scale")).toEqual(
      [105, 110, 115, 120, 125].map((percent) => ({ percent })),
    );
    expect(settled.map((answer) => answer.value)).toEqual([105, 110, 115, 120, 125]);
    expect(scaler.current()).toBe(125);
    expect(storage.items.get(INTERFACE_SCALE_STORAGE_KEY)).toBe("125");
  });

  it("goes on with later values after one is refused", async () => {
    const scaler = scalerOn(memoryStorage());
    let refuse = true;
    fake.handle("set_interface_scale", () => {
      if (refuse) {
        refuse = false;
        // eslint-disable-next-line @typescript-eslint/only-throw-error
        throw "Unable to apply interface scale";
      }
      return null;
    });
    const first = scaler.apply(90);
    const second = scaler.apply(95);
    await expect(first).resolves.toMatchObject({ applied: false, value: 100 });
    await expect(second).resolves.toEqual({ value: 95, saved: true, applied: true });
  });
});
