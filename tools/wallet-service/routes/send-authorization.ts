// The send authorisation: a challenge bound to the exact payment (the
// binding the desktop's core hashes), then, with the second factor when the
// wallet has an authenticator, a token signed with key C for that binding.
import { randomUUID } from "node:crypto";

import type { Body } from "../body";
import type { Clock } from "../clock";
import type { ServerKey } from "../dev-keys";
import type { FeePolicy } from "../fee-policy";
import { invalidRequest, jsonResponse, ServiceRefusal } from "../http";
import { paymentSession, requireCurrentPolicy } from "../payment-access";
import { CHALLENGE_MS, type Payments, type SendChallenge } from "../payments";
import type { RouteDefinition } from "../router";
import { bindingHash, canonicalJson, encodeToken, type SendKind, TOKEN_LIFETIME_MS } from "../send-tokens";
import type { Sessions } from "../sessions";
import type { Store, WalletRecord } from "../store";
import type { MarketState } from "./public";
import { noncustodialBinding } from "./noncustodial";
import { privateBinding } from "./transfers";

const KINDS: Readonly<Record<string, SendKind>> = {
  NONCUSTODIAL: "noncustodial",
  PRIVATE: "private",
  BALANCE_ROUTE: "balance_route",
};

/** Makes the binding of a balance route's preview (the route endpoints' own rules). */
export type RouteBindingMaker = (wallet: WalletRecord, binding: unknown) => Record<string, unknown>;

function expired(): ServiceRefusal {
  return new ServiceRefusal(409, "SEND_AUTH_CHALLENGE_EXPIRED", "authorization challenge is expired");
}

/**
 * The second factor of a wallet with an authenticator: a TOTP code or a
 * backup code (both may be sent; one good code is enough, and each is
 * spent when it is good). A wallet without one needs none.
 */
export function requireSendFactor(store: Store, wallet: WalletRecord, b: Body): "totp" | "backup" | "none" {
  if (wallet.totp === undefined) {
    return "none";
  }
  const totpCode = b.optionalText("totpCode", 16);
  const backupCode = b.optionalText("backupCode", 64);
  if (totpCode === undefined && backupCode === undefined) {
    throw new ServiceRefusal(403, "MFA_REQUIRED", "fresh authenticator factor required");
  }
  if (totpCode !== undefined && store.acceptFactor(wallet, { totpCode })) {
    return "totp";
  }
  if (backupCode !== undefined && store.acceptFactor(wallet, { backupCode })) {
    return "backup";
  }
  throw new ServiceRefusal(403, "TOTP_INVALID", "authenticator factor rejected");
}

export function sendAuthorizationRoutes(
  store: Store,
  sessions: Sessions,
  clock: Clock,
  keyC: ServerKey,
  payments: Payments,
  policy: FeePolicy,
  market: MarketState,
  routeBinding?: RouteBindingMaker,
): RouteDefinition[] {
  return [
    {
      method: "POST",
      pattern: "/bitcoin/send-authorization/preview",
      handler: ({ request, body }) => {
        const { wallet, device } = paymentSession(sessions, store, request);
        const b = body();
        const kind = KINDS[b.text("kind", 32)];
        requireCurrentPolicy(policy, b, "feePolicyVersion");
        let made: { subject: string; intent?: Record<string, unknown>; binding: Record<string, unknown> };
        if (kind === "noncustodial") {
          const approvalId = b.text("approvalId", 64);
          made = { subject: approvalId, binding: noncustodialBinding(payments.approval(approvalId, wallet.id), clock) };
        } else if (kind === "private") {
          const intent = b.raw("intent");
          const binding = privateBinding(wallet, intent, policy, market);
          made = { subject: String(binding.paymentIntentId), intent: intent as Record<string, unknown>, binding };
        } else if (kind === "balance_route" && routeBinding !== undefined) {
          const binding = routeBinding(wallet, b.raw("binding"));
          const subject = typeof binding.operationId === "string" ? binding.operationId : String(binding.prepareNonce);
          made = { subject, binding };
        } else {
          throw invalidRequest("kind");
        }
        const challenge: SendChallenge = {
          challengeId: randomUUID(),
          walletId: wallet.id,
          deviceId: device.id,
          kind,
          subject: made.subject,
          intent: made.intent,
          binding: made.binding,
          bindingHash: bindingHash(made.binding),
          expiresAt: clock.now() + CHALLENGE_MS,
          cancelled: false,
        };
        payments.challenges.set(challenge.challengeId, challenge);
        return jsonResponse(200, { binding: challenge.binding, challengeId: challenge.challengeId, bindingHash: challenge.bindingHash });
      },
    },
    {
      method: "POST",
      pattern: "/bitcoin/send-authorization",
      handler: ({ request, body }) => {
        const { wallet, device } = paymentSession(sessions, store, request);
        const b = body();
        const kind = KINDS[b.text("kind", 32)];
        const challenge = payments.challenges.get(b.text("challengeId", 64));
        if (
          kind === undefined ||
          challenge === undefined ||
          challenge.cancelled ||
          challenge.walletId !== wallet.id ||
          challenge.deviceId !== device.id ||
          challenge.kind !== kind
        ) {
          throw new ServiceRefusal(409, "SEND_AUTH_MISMATCH", "the authorization request does not match its challenge");
        }
        const matches =
          kind === "noncustodial"
            ? b.raw("approvalId") === challenge.subject
            : canonicalJson(b.raw("intent") ?? null) === canonicalJson(challenge.intent ?? null);
        if (!matches) {
          throw new ServiceRefusal(409, "SEND_AUTH_MISMATCH", "the authorization request does not match its challenge");
        }
        const issuedAt = clock.now();
        const bindingExpiry = bindingExpiryMs(challenge.binding.expiresAt);
        if (issuedAt >= challenge.expiresAt || bindingExpiry === undefined || issuedAt + TOKEN_LIFETIME_MS > bindingExpiry) {
          payments.challenges.delete(challenge.challengeId);
          throw expired();
        }
        const factorUsed = requireSendFactor(store, wallet, b);
        payments.challenges.delete(challenge.challengeId);
        const authorizationId = randomUUID();
        const token = {
          authorizationId,
          walletId: wallet.id,
          deviceId: device.id,
          kind,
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
        return jsonResponse(201, { authorizationId, authorization: encodeToken(token, keyC), factorUsed });
      },
    },
    {
      method: "POST",
      pattern: "/bitcoin/send-authorization/:id/cancel",
      handler: ({ request, params }) => {
        const { wallet } = sessions.require(request, "factor-required");
        // The desktop names the issued authorisation when it has one, else the open challenge.
        const issued = payments.authorizations.get(params.id ?? "");
        const challenge = payments.challenges.get(params.id ?? "");
        let cancelled = false;
        if (issued !== undefined && issued.challenge.walletId === wallet.id && !issued.used) {
          issued.cancelled = true;
          cancelled = true;
        }
        if (challenge !== undefined && challenge.walletId === wallet.id) {
          challenge.cancelled = true;
          payments.challenges.delete(challenge.challengeId);
          cancelled = true;
        }
        return jsonResponse(200, { cancelled });
      },
    },
  ];
}

/** A binding's expiry in Unix milliseconds: whole seconds as an integer, or an ISO time. */
function bindingExpiryMs(value: unknown): number | undefined {
  if (typeof value === "number" && Number.isSafeInteger(value) && value >= 0) {
    return value * 1000;
  }
  if (typeof value === "string") {
    const time = Date.parse(value);
    return Number.isNaN(time) ? undefined : time;
  }
  return undefined;
}
