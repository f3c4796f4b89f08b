import { describe, expect, it, vi } from "vitest";

import { type LockPorts, lockNow, removeActiveWallet } from "./lock-wallet";

function ports(lock: () => Promise<unknown>): LockPorts & { [K in keyof LockPorts]: ReturnType<typeof vi.fn> } {
  return {
    lock: vi.fn(lock),
    publicInfo: vi.fn(() => Promise.resolve({ wallet_id: "local-1" })),
    serverWallet: vi.fn(() => "server-1"),
    recordLocked: vi.fn(),
    resetSession: vi.fn(),
  };
}

describe("locking from Settings", () => {
  it.each([
    ["Lock Now", lockNow, "/wallet-setup"],
    ["Remove Local Wallet Data", removeActiveWallet, "/wallet-setup?remove=local-1"],
  ])("%s records the lock, ends the session and opens the set-up screen once the core locked", async (_name, run, path) => {
    const p = ports(() => Promise.resolve());
    const navigate = vi.fn();
    await expect(run(navigate, p)).resolves.toBe("locked");
    expect(p.recordLocked).toHaveBeenCalledWith("server-1");
    expect(p.resetSession).toHaveBeenCalledTimes(1);
    expect(navigate).toHaveBeenCalledWith(path);
  });

  it.each([
    ["Lock Now", lockNow],
    ["Remove Local Wallet Data", removeActiveWallet],
  ])("%s records nothing, keeps the session and stays when the core refuses the lock", async (_name, run) => {
    const p = ports(() => Promise.reject(new Error("security core unavailable")));
    const navigate = vi.fn();
    await expect(run(navigate, p)).resolves.toBe("lock-failed");
    expect(p.recordLocked).not.toHaveBeenCalled();
    expect(p.resetSession).not.toHaveBeenCalled();
    expect(navigate).not.toHaveBeenCalled();
  });
});
