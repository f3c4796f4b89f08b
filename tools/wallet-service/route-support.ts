// Balance routes driven as the desktop drives them, for the service's tests:
// a signed-in wallet with a registered regtest account, its outputs and its
// private balance, and each step of a route through the endpoints.
import { createHash } from "node:crypto";

import { expect } from "vitest";

import { proposeBinding, type RouteQuoteTerms } from "../../ui/src/send/routes/bindings";
import { phraseWallet, TEST_PHRASE } from "./send-support";
import { call, newTestWallet, signIn, signText, testService } from "./test-support";

export const PRIVATE_RECIPIENT = "umbra1qqqqqqqqqqqqqqqqqqqq";
export const BITCOIN_RECIPIENT = "bcrt1q6rz28mcfaxtmd6v789l9rrlrusdprr9pz3cppk";

export interface BridgeFunding {
  readonly approvalId: string;
  readonly psbt: string;
  readonly envelope: { payloadBase64: string; signatureBase64: string };
}

/** A signed-in wallet with a registered regtest account, its outputs and private balance as given. */
export async function routeWallet(outputs: bigint[], privateSats = 0n) {
  const { service, clock } = testService({ sessionSeconds: 86_400 });
  const testWallet = newTestWallet();
  const { walletId, token } = await signIn(service, testWallet);
  const wallet = phraseWallet(TEST_PHRASE);
  expect((await call(service, "POST", "/api/bitcoin/noncustodial/account", { token, body: wallet.account })).status).toBe(200);
  service.network.fund(walletId, outputs);
  const record = service.store.wallet(walletId);
  if (record !== undefined) {
    record.balances = { ...record.balances, privateSats };
  }
  const post = (path: string, body: unknown) => call(service, "POST", `/api/${path}`, { token, body: body as Record<string, unknown> });
  const get = (path: string) => call(service, "GET", `/api/${path}`, { token });

  /** Quote, proposed binding, both previews and the issued authorisation, as the desktop asks for them. */
  async function authorised(destination: string, amountSats: string) {
    const quote = (await post("balance-routing/preview", { destination, amountSats, tierId: "standard", jointFundingVersion: 1 })).json ?? {};
    // The binding the interface proposes from the quote, with a fixed nonce.
    const proposed = proposeBinding({
      quote: quote as unknown as RouteQuoteTerms,
      policyVersion: String(quote.policyVersion),
      now: new Date(clock.now()),
      randomUUID: () => "2f6c1c1e-0d0a-4c55-9b3a-222222222222",
    });
    const reviewed = (await post("balance-routing/authorization/preview", { binding: proposed })).json ?? {};
    const preview = (
      await post("bitcoin/send-authorization/preview", {
        kind: "BALANCE_ROUTE",
        binding: reviewed.binding,
        feePolicyVersion: String(quote.policyVersion),
      })
    ).json ?? {};
    const issued = await post("balance-routing/authorization", { binding: preview.binding, challengeId: preview.challengeId });
    return { quote, proposed, reviewed, preview, authorization: String(issued.json?.authorization) };
  }

  async function create(destination: string, amountSats: string) {
    const steps = await authorised(destination, amountSats);
    const route = await post("balance-routing/authorize", {
      destination,
      amountSats,
      idempotencyKey: "idem-1",
      authorization: steps.authorization,
      prepareNonce: steps.proposed.prepareNonce,
      tierId: "standard",
      jointFundingVersion: 1,
    });
    expect(route.status).toBe(201);
    return { ...steps, route: route.json ?? {} };
  }

  /** The route's bridge funding PSBT, prepared under the policy version of the binding. */
  async function prepareBridge(routeId: string, binding: Record<string, unknown>): Promise<BridgeFunding> {
    const reply = await post(`balance-routing/${routeId}/bridge-prepare`, {
      tierId: "standard",
      policyVersion: binding.policyVersion,
      jointFundingVersion: 1,
    });
    return reply.json as unknown as BridgeFunding;
  }

  /** Prepares, signs and submits the route's bridge funding. */
  async function fundBridge(routeId: string, binding: Record<string, unknown>, authorization: string): Promise<BridgeFunding> {
    const bridge = await prepareBridge(routeId, binding);
    const submitted = await post("bitcoin/noncustodial/submit", {
      approvalId: bridge.approvalId,
      psbt: wallet.sign(bridge.psbt),
      envelope: bridge.envelope,
      authorization,
    });
    expect(submitted.status).toBe(200);
    return bridge;
  }

  /** Reads the route (one step of its plan each time) until it is in `state`. */
  async function readUntil(routeId: string, state: string): Promise<Record<string, unknown>> {
    for (let read = 0; read < 10; read += 1) {
      const route = (await get(`balance-routing/${routeId}`)).json ?? {};
      if (route.state === state) {
        return route;
      }
    }
    throw new Error(`the route never reached ${state}`);
  }

  /** A mixed route's continuation after its bridge: the customer policy and the send authorisation of its resume binding. */
  async function continuePayout(routeId: string): Promise<{ policy: string; token: string }> {
    const continued = (await post(`balance-routing/${routeId}/continue`, {})).json ?? {};
    const policy = String(continued.authorization);
    const resume = {
      ...(continued.authorizationBinding as Record<string, unknown>),
      operationId: routeId,
      expiresAt: new Date(clock.now() + 15 * 60_000).toISOString(),
      customerPolicySha256: createHash("sha256").update(policy, "utf8").digest("hex"),
    };
    const answered = (await post("balance-routing/authorization/preview", { binding: resume })).json ?? {};
    const token = String((await post("balance-routing/authorization", { binding: resume, challengeId: answered.challengeId })).json?.authorization);
    expect((await post(`balance-routing/${routeId}/reauthorize`, { authorization: token, binding: resume })).status).toBe(200);
    return { policy, token };
  }

  /** Signs the customer policy with the device key and submits the payout. */
  const submitPayout = (routeId: string, policy: string, token: string) =>
    post(`balance-routing/${routeId}/submit`, { customerSignature: signText(testWallet.device, policy), sendAuthorization: token });

  /**
   * A route created and signed through every step its direction has, read
   * until completed; answers the route and what its funding took from the
   * wallet's outputs.
   */
  async function complete(destination: string, amountSats: string) {
    const { route, preview, authorization } = await create(destination, amountSats);
    const routeId = String(route.id);
    const binding = preview.binding as Record<string, unknown>;
    let fundingDebitSats = 0n;
    if (route.direction === "PRIVATE_TO_MAINNET") {
      expect((await submitPayout(routeId, String(route.authorization), authorization)).status).toBe(200);
    } else {
      const bridge = await fundBridge(routeId, binding, authorization);
      fundingDebitSats = service.payments.approvals.get(bridge.approvalId)?.totalDebitSats ?? 0n;
    }
    if (route.direction === "MIXED_TO_MAINNET") {
      await readUntil(routeId, "BRIDGE_CONFIRMED");
      const { policy, token } = await continuePayout(routeId);
      expect((await submitPayout(routeId, policy, token)).status).toBe(200);
    }
    return { route: await readUntil(routeId, "COMPLETED"), fundingDebitSats };
  }

  /** The balances the Overview reads. */
  async function balances(): Promise<{ privateSats: bigint; bitcoinSats: bigint }> {
    const summary = (await get("wallet/summary")).json ?? {};
    return { privateSats: BigInt(String(summary.availableSats)), bitcoinSats: BigInt(String(summary.confirmedDepositSats)) };
  }

  return {
    service,
    clock,
    walletId,
    testWallet,
    wallet,
    post,
    get,
    authorised,
    create,
    prepareBridge,
    fundBridge,
    readUntil,
    continuePayout,
    submitPayout,
    complete,
    balances,
  };
}

/** The route's entry in the wallet's activity. */
export async function routeActivity(get: (path: string) => Promise<{ json?: Record<string, unknown> }>, routeId: string) {
  const items = ((await get("activity?pageSize=100")).json?.items ?? []) as Record<string, unknown>[];
  return items.find((item) => item.id === `balance-route:${routeId}`);
}
