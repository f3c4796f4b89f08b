// A timed auto-lock choice from Settings: the native core first, then the
// saved preference; when the save fails the core returns to its previous
// timed policy (never to "never", which needs the signed exchange).
import type { AutoLockPolicy } from "../../native/native-wallet";

export type TimedPolicy = Exclude<AutoLockPolicy, "never">;

export interface TimedChangePorts {
  readonly native: {
    status(): Promise<{ auto_lock_policy: AutoLockPolicy }>;
    setAutoLockPolicy(policy: AutoLockPolicy): Promise<unknown>;
  };
  readonly cancelSync: () => void;
  readonly save: (autoLock: TimedPolicy) => Promise<unknown>;
}

export interface TimedChangeContext {
  /** Settings is still open for the wallet the change began with. */
  readonly current: () => boolean;
  readonly show: (policy: AutoLockPolicy) => void;
}

/** "saved", "failed" (the caller shows the alert), or "stale" when Settings closed or the wallet changed. */
export async function changeTimedAutoLock(
  ports: TimedChangePorts,
  value: TimedPolicy,
  context: TimedChangeContext,
): Promise<"saved" | "failed" | "stale"> {
  ports.cancelSync();
  let previous: AutoLockPolicy | null = null;
  let nativeChanged = false;
  try {
    previous = (await ports.native.status()).auto_lock_policy;
    if (!context.current()) {
      return "stale";
    }
    await ports.native.setAutoLockPolicy(value);
    nativeChanged = true;
    if (!context.current()) {
      return "stale";
    }
    context.show(value);
    await ports.save(value);
    return "saved";
  } catch {
    if (!context.current()) {
      return "stale";
    }
    if (nativeChanged && previous !== null && previous !== "never") {
      await ports.native.setAutoLockPolicy(previous).catch(() => undefined);
    }
    try {
      const now = (await ports.native.status()).auto_lock_policy;
      if (context.current()) {
        context.show(now);
      }
    } catch {
      // The list keeps what it showed.
    }
    return "failed";
  }
}
