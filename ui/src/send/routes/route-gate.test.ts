import { describe, expect, it } from "vitest";

import { chainDeps, fakeNative, fakeRecords, ROUTE_ID, sampleRoute, scriptedRoutes } from "../../testing/route-fixtures";
import { gatedRouteDeps } from "./route-gate";

const CLOSED = "Normal payments are unavailable. Verify the current wallet's server-approved access again.";

function gated() {
  const scripted = scriptedRoutes();
  const native = fakeNative();
  let open = true;
  const deps = gatedRouteDeps(chainDeps(scripted, fakeRecords(), native), () => {
    if (!open) {
      throw new Error(CLOSED);
    }
  });
  return { scripted, native, deps, close: () => (open = false) };
}

describe("the access gate around a route's steps", () => {
  it("sends nothing and signs nothing once access is lost", async () => {
    const { scripted, native, deps, close } = gated();
    close();
    await expect(deps.api.authorize({ destination: "d", amountSats: "1", idempotencyKey: "k", authorization: "a", prepareNonce: "n", tierId: "t" })).rejects.toThrow(CLOSED);
    await expect(deps.native.authorizeSend("{}", "password")).rejects.toThrow(CLOSED);
    expect(scripted.sent).toEqual([]);
    expect(native.calls).toEqual([]);
  });

  it("drops an answer that arrives after access was lost", async () => {
    const { scripted, deps, close } = gated();
    scripted.on(`POST /balance-routing/${ROUTE_ID}/continue`, () => {
      close();
      return sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED");
    });
    await expect(deps.api.continueRoute(ROUTE_ID)).rejects.toThrow(CLOSED);
  });

  it.each([
    ["a binding's review", "POST /balance-routing/authorization/preview", (deps: ReturnType<typeof gated>["deps"]) => deps.api.authorizationPreview({})],
    ["the dialog's authorisation preview", "POST /bitcoin/send-authorization/preview", (deps: ReturnType<typeof gated>["deps"]) => deps.api.sendAuthorizationPreview({}, "7")],
  ])("cancels the challenge of %s whose answer arrives after access was lost", async (_name, key, ask) => {
    const { scripted, deps, close } = gated();
    scripted.on(key, () => {
      close();
      return { binding: {}, challengeId: "challenge-late" };
    });
    scripted.on("POST /bitcoin/send-authorization/challenge-late/cancel", {});
    await expect(ask(deps)).rejects.toThrow(CLOSED);
    scripted.done();
  });

  it("still reads and cancels a route without access", async () => {
    const { scripted, deps, close } = gated();
    close();
    scripted.on(`POST /balance-routing/${ROUTE_ID}/cancel`, {});
    scripted.on(`GET /balance-routing/${ROUTE_ID}`, sampleRoute("MAINNET_TO_PRIVATE", "CANCELLED"));
    await deps.api.cancel(ROUTE_ID);
    expect((await deps.readRoute(ROUTE_ID)).state).toBe("CANCELLED");
    scripted.done();
  });
});
