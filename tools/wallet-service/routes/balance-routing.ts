// The balance-route endpoints: binding previews, the route's own send
// authorisation, creation, bridge preparation over the development network,
// re-authorisation, payout submission, continuation, cancellation and reads.
import { randomBytes, randomUUID } from "node:crypto";

import type { RouteRecord } from "../balance-routes";
import { BalanceRoutes, RESERVE_ADDRESS, routeJson, selectFunding } from "../balance-routes";
import type { Body } from "../body";
import type { Clock } from "../clock";
import type { ServerKey } from "../dev-keys";
import { addressScript, NETWORK } from "../dev-network";
import type { FeePolicy } from "../fee-policy";
import { invalidRequest, jsonResponse, ServiceRefusal } from "../http";
import { checkRouteAuthorization, paymentSession, requireCurrentPolicy } from "../payment-access";
import type { ApprovalRecord, Payments, SendChallenge } from "../payments";
import { CHALLENGE_MS } from "../payments";
import type { RouteDefinition } from "../router";
import { bindingHash, canonicalJson, encodeToken, TOKEN_LIFETIME_MS } from "../send-tokens";
import type { Sessions } from "../sessions";
import { verifyTextSignature } from "../signatures";
import type { Store, WalletRecord } from "../store";
import { requireSendFactor } from "./send-authorization";

const BRIDGE_APPROVAL_SECONDS = 1800;

/** The subject a route binding's challenge is for: the route once it exists, else its preparation. */
export function routeSubject(binding: Readonly<Record<string, unknown>>): string {
  return typeof binding.operationId === "string" ? binding.operationId : String(binding.prepareNonce);
}

function bindingExpiry(binding: Readonly<Record<string, unknown>>): number {
  return typeof binding.expiresAt === "string" ? Date.parse(binding.expiresAt) : Number.NaN;
}

function openChallenge(
  payments: Payments,
  clock: Clock,
  walletId: string,
  deviceId: string,
  binding: Readonly<Record<string, unknown>>,
): SendChallenge {
  const challenge: SendChallenge = {
    challengeId: randomUUID(),
    walletId,
    deviceId,
    kind: "balance_route",
    subject: routeSubject(binding),
    intent: undefined,
    binding,
    bindingHash: bindingHash(binding),
    expiresAt: clock.now() + CHALLENGE_MS,
    cancelled: false,
  };
  payments.challenges.set(challenge.challengeId, challenge);
  return challenge;
}

/**
 * Makes the binding of a send-authorisation preview of kind "BALANCE_ROUTE":
 * a binding this service issued for a route (new or resumed), unchanged.
 */
export function balanceRouteBinding(routes: BalanceRoutes, wallet: WalletRecord, value: unknown): Record<string, unknown> {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw invalidRequest("binding");
  }
  const binding = value as Record<string, unknown>;
  return binding.operationId === undefined
    ? { ...routes.issueNewBinding(wallet, stripIssued(binding, wallet.id)), ...binding }
    : routes.checkResumeBinding(wallet, binding);
}

/** A new route's binding as the service issued it, back to the proposal it was made from. */
function stripIssued(binding: Record<string, unknown>, walletId: string): Record<string, unknown> {
  if (binding.kind !== "balance_route" || binding.walletId !== walletId || binding.networkFeeSats !== binding.maxFeeSats) {
    throw invalidRequest("binding");
  }
  const proposal = { ...binding };
  delete proposal.kind;
  delete proposal.walletId;
  delete proposal.networkFeeSats;
  return proposal;
}

function requireState(route: RouteRecord, states: readonly string[]): void {
  if (!states.includes(route.state)) {
    throw new ServiceRefusal(409, "ROUTE_STATE_INVALID", `the balance route is ${route.state}`);
  }
}

export function balanceRoutingRoutes(
  store: Store,
  sessions: Sessions,
  clock: Clock,
  keyC: ServerKey,
  payments: Payments,
  policy: FeePolicy,
  routes: BalanceRoutes,
): RouteDefinition[] {
  const network = payments.network;

  function bridgePrepare(wallet: WalletRecord, route: RouteRecord, b: Body): Record<string, unknown> {
    requireState(route, ["AUTHORIZED", "RESERVED", "FUNDING_PREPARING", "FUNDING_PREPARED"]);
    if (b.text("tierId", 64) !== route.tierId || b.raw("jointFundingVersion") !== 1) {
      throw invalidRequest("tierId");
    }
    requireCurrentPolicy(policy, b, "policyVersion");
    const reserveSats = route.mainnetContributionSats > 0n ? route.mainnetContributionSats : route.amountSats + route.serviceFeeSats;
    const previous = route.approvalId === null ? undefined : payments.approvals.get(route.approvalId);
    if (previous?.state === "ISSUED") {
      payments.setApprovalState(previous, "CANCELLED");
    }
    const reserved = payments.reservedOutpoints(wallet.id);
    const available = network.unspent(wallet.id).filter((utxo) => !reserved.has(`${utxo.txid}:${String(utxo.vout)}`));
    const selection = selectFunding(available, reserveSats, network.feeRateSatPerVb);
    const allowance = route.direction === "MIXED_TO_MAINNET" ? route.fundingFeeMaxSats : route.minerFeeSats;
    if (selection === undefined || selection.minerFeeSats > allowance) {
      throw new ServiceRefusal(409, "SEND_INSUFFICIENT_FUNDS", "insufficient spendable funds to cover the bridge funding and its fee");
    }
    // The funding now waits for the wallet's signature: the private share beside it is held.
    routes.settlement.hold(route);
    const script = addressScript(RESERVE_ADDRESS);
    if (script === undefined) {
      throw new Error("the reserve address is not a regtest address");
    }
    const changeKey = network.takeChangeKey(wallet.id);
    const change = { ...changeKey, valueSats: selection.changeSats };
    const built = network.buildPsbt(wallet.id, selection.inputs, script, reserveSats, change);
    const approvalId = randomUUID();
    const expiresAt = Math.floor(clock.now() / 1000) + BRIDGE_APPROVAL_SECONDS;
    const debit = reserveSats + selection.minerFeeSats;
    const payload = {
      approvalVersion: 1,
      approvalId,
      walletId: wallet.id,
      network: NETWORK,
      expiresAt,
      psbtSha256: built.psbtSha256,
      inputs: selection.inputs.map((utxo) => ({
        txid: utxo.txid,
        vout: utxo.vout,
        amountSats: Number(utxo.valueSats),
        scriptPubkey: Buffer.from(utxo.key.script).toString("hex"),
        path: utxo.key.path,
      })),
      outputs: [{ role: "reserve_funding", address: RESERVE_ADDRESS, amountSats: Number(reserveSats) }],
      change: {
        address: change.address,
        amountSats: Number(change.valueSats),
        path: change.path,
        scriptPubkey: Buffer.from(change.script).toString("hex"),
      },
      minerFeeSats: Number(selection.minerFeeSats),
      policyVersion: policy.version,
      maximum: 0,
      nonce: randomBytes(16).toString("hex"),
      serviceFeeSats: 0,
      totalDebitSats: Number(debit),
      tierId: route.tierId,
    };
    const payloadBytes = Buffer.from(JSON.stringify(payload), "utf8");
    const envelope = { payloadBase64: payloadBytes.toString("base64"), signatureBase64: keyC.sign(payloadBytes) };
    const now = clock.now();
    const approval: ApprovalRecord = {
      approvalId,
      walletId: wallet.id,
      network: NETWORK,
      recipient: RESERVE_ADDRESS,
      recipientAmountSats: reserveSats,
      minerFeeSats: selection.minerFeeSats,
      changeSats: selection.changeSats,
      totalDebitSats: debit,
      maximum: false,
      tierId: route.tierId,
      policyVersion: policy.version,
      createdAt: now,
      updatedAt: now,
      expiresAt,
      state: "ISSUED",
      txid: null,
      psbt: built.psbt,
      psbtSha256: built.psbtSha256,
      envelope,
      payload,
      inputs: selection.inputs,
      change,
      preparedTxid: built.txid,
      signedPsbt: undefined,
      route: {
        routeId: route.id,
        subjects: [...route.authorizedSubjects],
        submitted: (txid: string) => {
          // The funding output (the transaction's first) is the reserve's from now on.
          network.reserve.receive(txid, 0, reserveSats);
          routes.settlement.funded(route, reserveSats);
          route.signingAttempted = true;
          route.fundingTxid = txid;
          routes.setState(route, "FUNDING_BROADCAST");
          route.plan = [...(routes.plans[route.direction] ?? [])];
        },
      },
    };
    payments.approvals.set(approvalId, approval);
    route.approvalId = approvalId;
    routes.setState(route, "FUNDING_PREPARED");
    return { approvalId, psbt: built.psbt, envelope };
  }

  const read = (request: Parameters<typeof paymentSession>[2], id: string, advance = false) => {
    const { wallet } = sessions.require(request, "factor-required");
    return { wallet, route: routes.route(id, wallet.id, advance) };
  };

  const answer = (route: RouteRecord, status = 200) => {
    const approval = route.approvalId === null ? undefined : payments.approvals.get(route.approvalId);
    return jsonResponse(status, { ...routeJson(route), approvalState: approval?.state ?? null });
  };

  return [
    {
      method: "POST",
      pattern: "/balance-routing/authorization/preview",
      handler: ({ request, body }) => {
        const { wallet, device } = paymentSession(sessions, store, request);
        const value = body().raw("binding");
        const resumed = typeof value === "object" && value !== null && "operationId" in value;
        const binding = resumed ? routes.checkResumeBinding(wallet, value) : routes.issueNewBinding(wallet, value);
        const challenge = openChallenge(payments, clock, wallet.id, device.id, binding);
        return jsonResponse(200, { binding, challengeId: challenge.challengeId, bindingHash: challenge.bindingHash });
      },
    },
    {
      method: "POST",
      pattern: "/balance-routing/authorization",
      handler: ({ request, body }) => {
        const { wallet, device } = paymentSession(sessions, store, request);
        const b = body();
        const challenge = payments.challenges.get(b.text("challengeId", 64));
        if (
          challenge === undefined ||
          challenge.cancelled ||
          challenge.kind !== "balance_route" ||
          challenge.walletId !== wallet.id ||
          challenge.deviceId !== device.id ||
          canonicalJson(b.raw("binding") ?? null) !== canonicalJson(challenge.binding)
        ) {
          throw new ServiceRefusal(409, "SEND_AUTH_MISMATCH", "the authorization request does not match its challenge");
        }
        const issuedAt = clock.now();
        const expiry = bindingExpiry(challenge.binding);
        if (issuedAt >= challenge.expiresAt || Number.isNaN(expiry) || issuedAt + TOKEN_LIFETIME_MS > expiry) {
          payments.challenges.delete(challenge.challengeId);
          throw new ServiceRefusal(409, "SEND_AUTH_CHALLENGE_EXPIRED", "authorization challenge is expired");
        }
        requireSendFactor(store, wallet, b);
        payments.challenges.delete(challenge.challengeId);
        const authorizationId = randomUUID();
        const token = {
          authorizationId,
          walletId: wallet.id,
          deviceId: device.id,
          kind: "balance_route" as const,
          bindingHash: challenge.bindingHash,
          issuedAtUnixMs: issuedAt,
          expiresAtUnixMs: issuedAt + TOKEN_LIFETIME_MS,
          requiresTotp: wallet.totp !== undefined,
        };
        payments.authorizations.set(authorizationId, {
          authorizationId,
          challenge,
          expiresAt: token.expiresAtUnixMs,
          cancelled: false,
          used: false,
        });
        return jsonResponse(201, { authorizationId, authorization: encodeToken(token, keyC) });
      },
    },
    {
      method: "POST",
      pattern: "/balance-routing/authorize",
      handler: ({ request, body }) => {
        const { wallet, device } = paymentSession(sessions, store, request);
        const b = body();
        const prepareNonce = b.text("prepareNonce", 64);
        const issued = checkRouteAuthorization(payments, keyC, clock, b.text("authorization"), wallet.id, [prepareNonce]);
        const binding = issued.challenge.binding;
        if (
          b.text("destination", 128) !== binding.recipient ||
          b.text("amountSats", 20) !== binding.amountSats ||
          b.text("tierId", 64) !== binding.tierId ||
          b.raw("jointFundingVersion") !== 1
        ) {
          throw new ServiceRefusal(409, "SEND_AUTH_MISMATCH", "the route request does not match its authorization");
        }
        const route = routes.create(wallet, binding, b.text("idempotencyKey", 128), prepareNonce, device.publicKey);
        return answer(route, 201);
      },
    },
    {
      method: "GET",
      pattern: "/balance-routing/active",
      handler: ({ request }) => {
        const { wallet } = sessions.require(request, "factor-required");
        if (request.query.get("direction") !== "JOINT_FUNDING") {
          throw invalidRequest("direction");
        }
        const route = routes.active(wallet.id);
        return route === undefined ? jsonResponse(200, null) : answer(route);
      },
    },
    {
      method: "GET",
      pattern: "/balance-routing/:routeId",
      handler: ({ request, params }) => answer(read(request, params.routeId ?? "", true).route),
    },
    {
      method: "POST",
      pattern: "/balance-routing/:routeId/bridge-prepare",
      handler: ({ request, params, body }) => {
        const { wallet } = paymentSession(sessions, store, request);
        const route = routes.route(params.routeId ?? "", wallet.id);
        if (route.direction === "PRIVATE_TO_MAINNET") {
          throw new ServiceRefusal(409, "ROUTE_STATE_INVALID", "a private-to-mainnet route has no bridge funding");
        }
        return jsonResponse(200, bridgePrepare(wallet, route, body()));
      },
    },
    {
      method: "POST",
      pattern: "/balance-routing/:routeId/reauthorize",
      handler: ({ request, params, body }) => {
        const { wallet } = paymentSession(sessions, store, request);
        const route = routes.route(params.routeId ?? "", wallet.id);
        const b = body();
        const issued = checkRouteAuthorization(payments, keyC, clock, b.text("authorization"), wallet.id, [route.id]);
        if (canonicalJson(b.raw("binding") ?? null) !== canonicalJson(issued.challenge.binding)) {
          throw new ServiceRefusal(409, "SEND_AUTH_MISMATCH", "the binding is not the authorised one");
        }
        if (route.signingAttempted) {
          throw new ServiceRefusal(409, "ROUTE_STATE_INVALID", "the balance route was already signed");
        }
        route.authorizationBinding = issued.challenge.binding;
        route.authorizedSubjects = [...new Set([...route.authorizedSubjects, route.id])];
        return jsonResponse(200, { routeId: route.id, state: route.state });
      },
    },
    {
      method: "POST",
      pattern: "/balance-routing/:routeId/submit",
      handler: ({ request, params, body }) => {
        const { wallet, device } = paymentSession(sessions, store, request);
        const route = routes.route(params.routeId ?? "", wallet.id);
        const b = body();
        requireState(route, ["RESERVE_WITHDRAWAL_PREPARED"]);
        const policyText = route.authorization;
        const issued = checkRouteAuthorization(payments, keyC, clock, b.text("sendAuthorization"), wallet.id, route.authorizedSubjects);
        if (policyText === null || !verifyTextSignature(device.publicKey, policyText, b.text("customerSignature", 256))) {
          throw new ServiceRefusal(400, "SEND_SIGNATURE_INVALID", "the customer signature is not valid");
        }
        // Held since the route first waited for a signature; taken here only for a route a test moved on.
        routes.settlement.hold(route);
        // The customer signed the policy that names this payout: the reserve signs and pays it now.
        routes.payOut(route);
        issued.used = true;
        route.signingAttempted = true;
        route.authorization = null;
        routes.setState(route, "RESERVE_WITHDRAWAL_SIGNED");
        route.plan = [...(routes.plans.payout ?? [])];
        return answer(route);
      },
    },
    {
      method: "POST",
      pattern: "/balance-routing/:routeId/continue",
      handler: ({ request, params }) => {
        const { wallet, device } = paymentSession(sessions, store, request);
        const route = routes.route(params.routeId ?? "", wallet.id);
        if (route.direction !== "MIXED_TO_MAINNET") {
          throw new ServiceRefusal(409, "ROUTE_STATE_INVALID", "only a mixed route continues after its bridge");
        }
        if (route.state === "BRIDGE_CONFIRMED") {
          route.signingAttempted = false;
          route.authorization = routes.customerPolicy(route, device.publicKey);
          routes.setState(route, "RESERVE_WITHDRAWAL_PREPARED");
        }
        requireState(route, ["RESERVE_WITHDRAWAL_PREPARED"]);
        return answer(route);
      },
    },
    {
      method: "POST",
      pattern: "/balance-routing/:routeId/cancel",
      handler: ({ request, params }) => {
        // Cancelling stays possible after access is lost: only the session is needed.
        const { route } = read(request, params.routeId ?? "");
        if (BalanceRoutes.cancellable(route)) {
          const approval = route.approvalId === null ? undefined : payments.approvals.get(route.approvalId);
          if (approval?.state === "ISSUED") {
            payments.setApprovalState(approval, "CANCELLED");
          }
          route.authorization = null;
          route.plan = [];
          routes.setState(route, "CANCELLED");
        }
        return answer(route);
      },
    },
  ];
}
