// @vitest-environment node
// The route steps of this interface against the development service: what one
// side proposes, the other must echo and accept.
import { describe, expect, it } from "vitest";

import { ApiRuntimeError } from "../../api/runtime-error";
import { phraseWallet, TEST_PHRASE } from "../../../../tools/wallet-service/send-support";
import { call, signIn, testService } from "../../../../tools/wallet-service/test-support";
import { fakeRecords, shownTerms } from "../../testing/route-fixtures";
import { routeQuote } from "../send-api";
import type { RouteTransport } from "./route-api";
import { routeApi } from "./route-api";
import type { RouteChainDeps } from "./route-chain";
import { BalanceRouteSession } from "./route-session";

const PRIVATE_RECIPIENT = "umbra1qqqqqqqqqqqqqqqqqqqq";

async function routeSetup() {
  const { service, clock } = testService({ sessionSeconds: 86_400 });
  const { walletId, token } = await signIn(service);
  const wallet = phraseWallet(TEST_PHRASE);
  await call(service, "POST", "/api/bitcoin/noncustodial/account", { token, body: wallet.account });
  service.network.fund(walletId, [50_000n, 30_000n]);
  const transport: RouteTransport = async (path, init) => {
    const reply = await call(service, init.method, `/api${path}`, { token, body: init.body });
    if (reply.status >= 300) {
      const code = typeof reply.json?.code === "string" ? reply.json.code : undefined;
      throw new ApiRuntimeError("REQUEST_REJECTED", String(reply.json?.error), { endpoint: path, status: reply.status, payload: reply.json }, code);
    }
    return reply.json ?? null;
  };
  const api = routeApi(transport);
  const records = fakeRecords();
  const signed: string[] = [];
  const deps: RouteChainDeps = {
    api,
    records,
    native: {
      authorizeSend: () => Promise.resolve("capability"),
      signApprovedBitcoin: (_envelope, psbt) => {
        signed.push("funding");
        return Promise.resolve(wallet.sign(psbt));
      },
      signCanonical: () => Promise.reject(new Error("not a payout")),
    },
    readRoute: (routeId) => api.read(routeId),
    now: () => new Date(clock.now()),
    randomUUID: () => crypto.randomUUID(),
    sha256Hex: () => Promise.resolve(""),
    sleep: () => Promise.resolve(),
  };
  const quote = async () =>
    routeQuote.parse(
      await transport("/balance-routing/preview", {
        method: "POST",
        body: JSON.stringify({ destination: PRIVATE_RECIPIENT, amountSats: "20000", tierId: "standard", jointFundingVersion: 1 }),
      }),
    );
  return { service, clock, records, signed, deps, quote };
}

describe("a mainnet-to-private route against the development service", () => {
  it("is reviewed, authorised, funded from the wallet's outputs, recorded and followed to completion", async () => {
    const { records, signed, deps, quote } = await routeSetup();
    const session = new BalanceRouteSession(deps);
    const q = await quote();
    expect(q.direction).toBe("MAINNET_TO_PRIVATE");
    await session.preview(q);
    const context = await session.open(String(q.policyVersion));
    const outcome = await session.confirm(context, { password: "pw", codes: {}, idempotencyKey: crypto.randomUUID(), tierId: "standard" });
    expect(outcome.ok).toBe(true);
    if (!outcome.ok) {
      return;
    }
    expect(records.recorded).toBe(outcome.signed.routeId);
    expect(signed).toEqual(["funding"]);
    const submitted = await session.submit(outcome.signed, shownTerms(outcome.signed.route, outcome.signed.context.binding));
    expect(submitted).toMatchObject({ kind: "submitted", status: "FUNDING_CONFIRMING" });
    if (submitted.kind === "submitted") {
      expect(submitted.txid).toMatch(/^[0-9a-f]{64}$/);
    }
  });

  it("refuses to authorise once the reviewed binding has less than 11 minutes left", async () => {
    const { clock, records, deps, quote } = await routeSetup();
    const session = new BalanceRouteSession(deps);
    const q = await quote();
    await session.preview(q);
    const context = await session.open(String(q.policyVersion));
    clock.advance(4 * 60_000 + 1);
    const outcome = await session.confirm(context, { password: "pw", codes: {}, idempotencyKey: "k", tierId: "standard" });
    expect(outcome.ok ? "" : (outcome.failure.error as Error).message).toBe("Transfer authorisation expired. Review the transfer again.");
    expect(records.recorded).toBeUndefined();
  });

  it("cancels the route it created when the funding cannot be signed, and closes its record", async () => {
    const { records, deps, quote } = await routeSetup();
    const session = new BalanceRouteSession({
      ...deps,
      native: { ...deps.native, signApprovedBitcoin: () => Promise.reject(new Error("SEND_PSBT_VALIDATION_FAILED")) },
    });
    const q = await quote();
    await session.preview(q);
    const context = await session.open(String(q.policyVersion));
    const outcome = await session.confirm(context, { password: "pw", codes: {}, idempotencyKey: "k", tierId: "standard" });
    expect(outcome).toMatchObject({ ok: false, failure: { renewIdentity: true } });
    expect(records.recorded).toBeUndefined();
  });
});
