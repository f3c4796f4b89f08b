// What every payment request needs: a signed-in wallet with its device, the
// current fee policy, and an issued send authorisation for exactly that payment.
import type { Body } from "./body";
import type { Clock } from "./clock";
import type { ServerKey } from "./dev-keys";
import type { FeePolicy } from "./fee-policy";
import { invalidRequest, ServiceRefusal, type ServiceRequest } from "./http";
import type { IssuedAuthorization, Payments } from "./payments";
import { decodeToken, type SendKind } from "./send-tokens";
import type { Sessions } from "./sessions";
import type { Store } from "./store";
import { requireActiveWallet } from "./wallet-access";

/** The signed-in wallet with its registered device; payments need both. */
export function paymentSession(sessions: Sessions, store: Store, request: ServiceRequest) {
  const signedIn = sessions.require(request, "factor-required");
  requireActiveWallet(signedIn.wallet);
  const device = store.device(signedIn.session.deviceId);
  if (device === undefined) {
    throw new ServiceRefusal(401, "DEVICE_UNKNOWN", "device is not registered");
  }
  return { ...signedIn, device };
}

/** The fee-policy version a request names (a number or its decimal text) must be the current one. */
export function requireCurrentPolicy(policy: FeePolicy, b: Body, name: string): void {
  const value = b.raw(name);
  const text = typeof value === "number" ? String(value) : value;
  if (typeof text !== "string" || !/^[1-9]\d{0,9}$/.test(text)) {
    throw invalidRequest(name);
  }
  if (text !== String(policy.version)) {
    throw new ServiceRefusal(409, "SEND_QUOTE_CHANGED", "ERR_TRANSFER_POLICY_CHANGED: the fee policy changed");
  }
}

export interface AuthorizationUse {
  readonly walletId: string;
  readonly kind: SendKind;
  /** The approval id or the intent's paymentIntentId the token must have been issued for. */
  readonly subject: string;
}

/**
 * The issued authorisation a submission presents, checked: the token is
 * this service's, unexpired, not cancelled nor used, for this wallet, kind
 * and payment. The caller marks it used once the submission is accepted.
 */
export function checkRouteAuthorization(
  payments: Payments,
  keyC: ServerKey,
  clock: Clock,
  text: string,
  walletId: string,
  subjects: readonly string[],
): IssuedAuthorization {
  const token = decodeToken(text, keyC);
  const issued = token === undefined ? undefined : payments.authorizations.get(token.authorizationId);
  const subject = issued?.challenge.subject;
  if (subject === undefined || !subjects.includes(subject)) {
    throw new ServiceRefusal(403, "SEND_AUTH_INVALID", "authorization is not valid for this balance route");
  }
  return checkAuthorization(payments, keyC, clock, text, { walletId, kind: "balance_route", subject });
}

export function checkAuthorization(
  payments: Payments,
  keyC: ServerKey,
  clock: Clock,
  text: string,
  use: AuthorizationUse,
): IssuedAuthorization {
  const token = decodeToken(text, keyC);
  const issued = token === undefined ? undefined : payments.authorizations.get(token.authorizationId);
  if (
    token === undefined ||
    issued === undefined ||
    issued.cancelled ||
    issued.used ||
    token.bindingHash !== issued.challenge.bindingHash ||
    token.kind !== use.kind ||
    token.walletId !== use.walletId ||
    issued.challenge.subject !== use.subject
  ) {
    throw new ServiceRefusal(403, "SEND_AUTH_INVALID", "authorization is not valid for this payment");
  }
  if (clock.now() >= token.expiresAtUnixMs) {
    throw new ServiceRefusal(403, "SEND_AUTH_EXPIRED", "authorization is expired");
  }
  return issued;
}

