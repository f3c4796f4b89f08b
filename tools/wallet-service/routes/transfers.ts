// Private transfers inside the service's ledger: the route quote and the
// transfer preview with the fee, the binding
// of an intent the desktop will sign, the submission with the intent's
// signature checked as the desktop's core makes it, and the status.
import { createHash } from "node:crypto";

import type { Clock } from "../clock";
import type { ServerKey } from "../dev-keys";
import { enabledTier, type FeePolicy, serviceFeeCapSats, serviceFeeSats } from "../fee-policy";
import { invalidRequest, jsonResponse, ServiceRefusal } from "../http";
import { checkAuthorization, paymentSession } from "../payment-access";
import type { Payments, TransferRecord } from "../payments";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import { verifyTextSignature } from "../signatures";
import type { Store, WalletRecord } from "../store";
import type { MarketState } from "./public";

const INTENT_NETWORK = "ombrevale-test";
const PRIVATE_ADDRESS = /^umbra1[02-9ac-hj-np-z]{6,90}$/;
const POSITIVE = /^[1-9]\d{0,15}$/;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const LINE_BREAK = /[\n\r\v\f\u0085\u2028\u2029]/;
const SATS_PER_BTC = 100_000_000;
/** The revision of the fee-exemption rules every quote names; no wallet here is exempt. */
const FEE_EXEMPTION_REVISION = "1";

/** A private transfer intent as the desktop signs it (camelCase members). */
export interface TransferIntent {
  readonly protocolVersion: number;
  readonly network: string;
  readonly senderWalletId: string;
  readonly recipient: string;
  readonly amountSats: string;
  readonly feeBps: number;
  readonly tierId: string;
  readonly completionDelaySeconds: number;
  readonly timingText: string;
  readonly internalFeeEnabled: boolean;
  readonly serviceFeeSats: string;
  readonly feeRateGbpMinorPerBtc: string;
  readonly feeExemptionRevision?: string;
  readonly feeExempt?: boolean;
  readonly feePolicyVersion: string;
  readonly paymentIntentId: string;
  readonly nonce: string;
  readonly issuedAt: string;
  readonly expiresAt: string;
}

/** Reads an intent, refusing any member of the wrong type. */
export function readIntent(value: unknown): TransferIntent {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw invalidRequest("intent");
  }
  const v = value as Record<string, unknown>;
  const texts = [
    "network", "senderWalletId", "recipient", "amountSats", "tierId", "timingText", "serviceFeeSats",
    "feeRateGbpMinorPerBtc", "paymentIntentId", "nonce", "issuedAt", "expiresAt",
  ];
  for (const name of texts) {
    if (typeof v[name] !== "string") {
      throw invalidRequest(`intent.${name}`);
    }
  }
  for (const name of ["protocolVersion", "feeBps", "completionDelaySeconds"]) {
    if (!Number.isSafeInteger(v[name]) || (v[name] as number) < 0) {
      throw invalidRequest(`intent.${name}`);
    }
  }
  if (typeof v.internalFeeEnabled !== "boolean") {
    throw invalidRequest("intent.internalFeeEnabled");
  }
  const version = typeof v.feePolicyVersion === "number" ? String(v.feePolicyVersion) : v.feePolicyVersion;
  if (typeof version !== "string") {
    throw invalidRequest("intent.feePolicyVersion");
  }
  const revision = v.feeExemptionRevision ?? undefined;
  const exempt = v.feeExempt ?? undefined;
  if ((revision !== undefined && typeof revision !== "string") || (exempt !== undefined && typeof exempt !== "boolean")) {
    throw invalidRequest("intent.feeExempt");
  }
  return { ...(v as unknown as TransferIntent), feePolicyVersion: version, feeExemptionRevision: revision, feeExempt: exempt };
}

/**
 * The intent's canonical text, line for line as the desktop's core builds
 * and signs it; undefined for an intent the core would refuse to sign.
 */
export function intentText(t: TransferIntent): string | undefined {
  const positive = (text: string) => /^[1-9]\d*$/.test(text);
  if (
    t.protocolVersion !== 1 ||
    t.network !== INTENT_NETWORK ||
    t.feeBps > 10_000 ||
    Buffer.byteLength(t.tierId) < 1 ||
    Buffer.byteLength(t.tierId) > 120 ||
    t.completionDelaySeconds > 2_592_000 ||
    Buffer.byteLength(t.timingText) < 1 ||
    Buffer.byteLength(t.timingText) > 120 ||
    !positive(t.feePolicyVersion) ||
    !positive(t.amountSats) ||
    !/^(0|[1-9]\d*)$/.test(t.serviceFeeSats) ||
    !positive(t.feeRateGbpMinorPerBtc) ||
    (t.feeExemptionRevision === undefined) !== (t.feeExempt === undefined) ||
    (t.feeExemptionRevision !== undefined && !positive(t.feeExemptionRevision)) ||
    [t.senderWalletId, t.recipient, t.tierId, t.timingText, t.paymentIntentId, t.nonce, t.issuedAt, t.expiresAt].some((text) =>
      LINE_BREAK.test(text),
    )
  ) {
    return undefined;
  }
  const flag = (value: boolean) => (value ? "true" : "false");
  const lines = [
    `protocol=${String(t.protocolVersion)}`,
    `network=${t.network}`,
    `sender=${t.senderWalletId}`,
    `recipient=${t.recipient}`,
    `amount_sats=${t.amountSats}`,
    `fee_bps=${String(t.feeBps)}`,
  ];
  if (t.feeExemptionRevision !== undefined && t.feeExempt !== undefined) {
    lines.push(`fee_exemption_revision=${t.feeExemptionRevision}`, `fee_exempt=${flag(t.feeExempt)}`);
  }
  lines.push(
    `service_fee_sats=${t.serviceFeeSats}`,
    `fee_rate_gbp_minor_per_btc=${t.feeRateGbpMinorPerBtc}`,
    `tier_id=${t.tierId}`,
    `completion_delay_seconds=${String(t.completionDelaySeconds)}`,
    `timing_text=${t.timingText}`,
    `internal_fee_enabled=${flag(t.internalFeeEnabled)}`,
    `fee_policy_version=${t.feePolicyVersion}`,
    `payment_intent=${t.paymentIntentId}`,
    `nonce=${t.nonce}`,
    `issued_at=${t.issuedAt}`,
    `expires_at=${t.expiresAt}`,
  );
  return lines.join("\n");
}

interface Quote {
  readonly amountSats: bigint;
  readonly feeBps: number;
  readonly serviceFeeSats: bigint;
  readonly totalSats: bigint;
  readonly completionDelaySeconds: number;
  readonly feeRateGbpMinorPerBtc: string;
}

function gbpRate(market: MarketState): string {
  const rate = market.rates.find((entry) => entry.currency === "GBP")?.rateMinorPerBtc;
  if (rate === undefined || !POSITIVE.test(rate)) {
    throw new ServiceRefusal(503, "SEND_FUNDS_UNAVAILABLE", "the GBP rate for the fee cap is unavailable");
  }
  return rate;
}

/** The service's own terms for a private transfer of `amount` in `tierId`. */
function quote(policy: FeePolicy, market: MarketState, tierId: string, amountText: unknown): Quote {
  if (typeof amountText !== "string" || !POSITIVE.test(amountText)) {
    throw invalidRequest("amountSats");
  }
  const tier = enabledTier(policy, tierId);
  if (tier === undefined) {
    throw invalidRequest("tierId");
  }
  const rate = gbpRate(market);
  const amountSats = BigInt(amountText);
  const feeBps = policy.internalFeeEnabled ? tier.feeBps : 0;
  const fee = serviceFeeSats(policy, amountSats, feeBps, serviceFeeCapSats(policy, BigInt(rate)));
  return {
    amountSats,
    feeBps,
    serviceFeeSats: fee,
    totalSats: amountSats + fee,
    completionDelaySeconds: tier.completionDelaySeconds,
    feeRateGbpMinorPerBtc: rate,
  };
}

function requirePrivateRecipient(recipient: unknown): string {
  if (typeof recipient !== "string" || !PRIVATE_ADDRESS.test(recipient)) {
    throw new ServiceRefusal(400, "INVALID_OMBREVALE_RECIPIENT", "Internal Ombrevale address is not valid.");
  }
  return recipient;
}

function requireFunds(wallet: WalletRecord, total: bigint): void {
  if (wallet.balances.privateSats < total) {
    throw new ServiceRefusal(409, "SEND_INSUFFICIENT_FUNDS", "insufficient private balance");
  }
}

/**
 * The binding of a private transfer intent, after checking that the intent
 * carries exactly the service's own terms for it.
 */
export function privateBinding(wallet: WalletRecord, value: unknown, policy: FeePolicy, market?: MarketState): Record<string, unknown> {
  const intent = readIntent(value);
  if (intent.senderWalletId !== wallet.id || !UUID.test(intent.paymentIntentId)) {
    throw invalidRequest("intent");
  }
  requirePrivateRecipient(intent.recipient);
  const text = intentText(intent);
  if (text === undefined) {
    throw invalidRequest("intent");
  }
  if (market !== undefined) {
    const terms = quote(policy, market, intent.tierId, intent.amountSats);
    if (
      intent.feeBps !== terms.feeBps ||
      intent.serviceFeeSats !== terms.serviceFeeSats.toString() ||
      intent.feePolicyVersion !== String(policy.version) ||
      intent.internalFeeEnabled !== policy.internalFeeEnabled ||
      intent.completionDelaySeconds !== terms.completionDelaySeconds
    ) {
      throw new ServiceRefusal(409, "SEND_QUOTE_CHANGED", "the intent's terms are not the current quote");
    }
    requireFunds(wallet, terms.totalSats);
  }
  return {
    kind: "private",
    walletId: intent.senderWalletId,
    network: intent.network,
    recipient: intent.recipient,
    amountSats: intent.amountSats,
    feeBps: intent.feeBps,
    serviceFeeSats: intent.serviceFeeSats,
    networkFeeSats: "0",
    totalDebitSats: (BigInt(intent.amountSats) + BigInt(intent.serviceFeeSats)).toString(),
    feeExemptionRevision: intent.feeExemptionRevision,
    feeExempt: intent.feeExempt,
    tierId: intent.tierId,
    completionDelaySeconds: intent.completionDelaySeconds,
    timingText: intent.timingText,
    internalFeeEnabled: intent.internalFeeEnabled,
    policyVersion: intent.feePolicyVersion,
    paymentIntentId: intent.paymentIntentId,
    nonce: intent.nonce,
    issuedAt: intent.issuedAt,
    intentDigest: createHash("sha256").update(text, "utf8").digest("hex"),
    expiresAt: intent.expiresAt,
  };
}

const btc = (sats: bigint) => Number(sats) / SATS_PER_BTC;

export function transferRoutes(
  store: Store,
  sessions: Sessions,
  clock: Clock,
  keyC: ServerKey,
  payments: Payments,
  policy: FeePolicy,
  market: MarketState,
  routeQuote?: (wallet: WalletRecord, destination: string, tierId: string, amount: unknown) => Record<string, unknown> | undefined,
  onAccepted: (transfer: TransferRecord, sender: WalletRecord) => void = () => undefined,
): RouteDefinition[] {
  return [
    {
      // The route quote the interface checks before every payment. Only
      // payments that stay in the private ledger are quoted here; routes to
      // and from Bitcoin are not part of the development service.
      method: "POST",
      pattern: "/balance-routing/preview",
      handler: ({ request, body }) => {
        const { wallet } = paymentSession(sessions, store, request);
        const b = body();
        const destination = b.text("destination", 128);
        const routed = routeQuote?.(wallet, destination, b.text("tierId", 64), b.raw("amountSats"));
        if (routed !== undefined) {
          return jsonResponse(200, routed);
        }
        if (!PRIVATE_ADDRESS.test(destination)) {
          throw new ServiceRefusal(409, "SEND_RESERVE_UNAVAILABLE", "Reserve backing cannot produce a relayable withdrawal");
        }
        const tierId = b.text("tierId", 64);
        const terms = quote(policy, market, tierId, b.raw("amountSats"));
        requireFunds(wallet, terms.totalSats);
        const privateSats = wallet.balances.privateSats;
        const confirmedSats = wallet.balances.confirmedDepositSats;
        return jsonResponse(200, {
          direction: "PRIVATE_TO_PRIVATE",
          network: INTENT_NETWORK,
          destination,
          amountSats: terms.amountSats.toString(),
          serviceFeeSats: terms.serviceFeeSats.toString(),
          minerFeeSats: "0",
          totalRequiredSats: terms.totalSats.toString(),
          privateAvailableSats: privateSats.toString(),
          confirmedClientSats: confirmedSats.toString(),
          combinedAvailableSats: (privateSats + confirmedSats).toString(),
          privateContributionSats: terms.totalSats.toString(),
          mainnetContributionSats: "0",
          fundingFeeMaxSats: "0",
          bridgeFundingMinimumSats: "0",
          privateFeeBasisSats: terms.amountSats.toString(),
          mainnetRecipientSats: "0",
          serviceFeeCapSats: serviceFeeCapSats(policy, BigInt(terms.feeRateGbpMinorPerBtc)).toString(),
          feeBps: terms.feeBps,
          feeExemptionRevision: FEE_EXEMPTION_REVISION,
          feeExempt: false,
          jointFundingVersion: 1,
          sufficient: true,
          requiresRouting: false,
          signerAvailable: true,
          tierId,
          policyVersion: policy.version,
        });
      },
    },
    {
      method: "POST",
      pattern: "/transfers/preview",
      handler: ({ request, body }) => {
        const { wallet } = paymentSession(sessions, store, request);
        const b = body();
        if (b.raw("transferType") !== "private") {
          throw invalidRequest("transferType");
        }
        requirePrivateRecipient(b.raw("recipient"));
        const tierId = b.text("tierId", 64);
        const terms = quote(policy, market, tierId, b.raw("amountSats"));
        if (b.raw("feeBps") !== terms.feeBps) {
          throw new ServiceRefusal(409, "SEND_QUOTE_CHANGED", "the fee tier's rate changed");
        }
        requireFunds(wallet, terms.totalSats);
        return jsonResponse(200, {
          transferType: "private",
          amount: btc(terms.amountSats),
          amountSats: terms.amountSats.toString(),
          recipientAmount: btc(terms.amountSats),
          serviceFee: btc(terms.serviceFeeSats),
          serviceFeeSats: terms.serviceFeeSats.toString(),
          minerFee: 0,
          minerFeeSats: "0",
          totalDeducted: btc(terms.totalSats),
          totalDeductedSats: terms.totalSats.toString(),
          feePercent: terms.feeBps / 100,
          feeBps: terms.feeBps,
          selectedTierId: tierId,
          completionDelaySeconds: terms.completionDelaySeconds,
          internalFeeEnabled: policy.internalFeeEnabled,
          feeRateGbpMinorPerBtc: terms.feeRateGbpMinorPerBtc,
          feeExemptionRevision: FEE_EXEMPTION_REVISION,
          feeExempt: false,
        });
      },
    },
    {
      method: "POST",
      pattern: "/transfers",
      handler: ({ request, body }) => {
        const { wallet } = paymentSession(sessions, store, request);
        const b = body();
        const intent = readIntent(b.raw("intent"));
        const signature = b.text("signature", 200);
        const existing = payments.transfer(intent.paymentIntentId, wallet.id);
        if (existing?.signature === signature) {
          return jsonResponse(200, { status: existing.status, paymentIntentId: existing.paymentIntentId });
        }
        if (existing !== undefined) {
          throw new ServiceRefusal(409, "TRANSFER_EXISTS", "a transfer with this payment intent exists");
        }
        const text = intentText(intent);
        if (text === undefined || !verifyTextSignature(wallet.transactionPublicKey, text, signature)) {
          throw new ServiceRefusal(400, "TRANSFER_SIGNATURE_INVALID", "the intent's signature is not valid");
        }
        const authorization = checkAuthorization(payments, keyC, clock, b.text("authorization", 4096), {
          walletId: wallet.id,
          kind: "private",
          subject: intent.paymentIntentId,
        });
        const binding = privateBinding(wallet, intent, policy);
        if (binding.intentDigest !== authorization.challenge.binding.intentDigest) {
          throw new ServiceRefusal(403, "SEND_AUTH_INVALID", "authorization is not valid for this payment");
        }
        if (Date.parse(intent.expiresAt) <= clock.now()) {
          throw new ServiceRefusal(409, "TRANSFER_EXPIRED", "the transfer intent has expired");
        }
        const amountSats = BigInt(intent.amountSats);
        const fee = BigInt(intent.serviceFeeSats);
        requireFunds(wallet, amountSats + fee);
        wallet.balances.privateSats -= amountSats + fee;
        authorization.used = true;
        const transfer: TransferRecord = {
          paymentIntentId: intent.paymentIntentId,
          walletId: wallet.id,
          recipient: intent.recipient,
          amountSats,
          serviceFeeSats: fee,
          createdAt: clock.now(),
          status: "queued",
          signature,
        };
        payments.transfers.set(transfer.paymentIntentId, transfer);
        onAccepted(transfer, wallet);
        return jsonResponse(201, { status: transfer.status, paymentIntentId: transfer.paymentIntentId });
      },
    },
    {
      method: "GET",
      pattern: "/transfers/:paymentIntentId/status",
      handler: ({ request, params }) => {
        const { wallet } = paymentSession(sessions, store, request);
        const id = params.paymentIntentId ?? "";
        const transfer = payments.transfer(id, wallet.id);
        return jsonResponse(200, { paymentIntentId: id, status: transfer?.status ?? "not_found", walletId: wallet.id });
      },
    },
  ];
}

