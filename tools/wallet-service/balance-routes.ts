// Balance routes of the development service: quotes across the private
// balance and the wallet's regtest outputs, the route records and their state
// machine, whose next states tests script, and the customer policy texts the
// desktop's core checks before it signs a payout.
import { createHash, randomUUID } from "node:crypto";

import type { Clock } from "./clock";
import { addressScript, DUST_SATS, estimateVbytes, NETWORK, type Utxo } from "./dev-network";
import { enabledTier, type FeePolicy, serviceFeeCapSats, serviceFeeSats } from "./fee-policy";
import { invalidRequest, ServiceRefusal } from "./http";
import type { Payments } from "./payments";
import { type PreparedPayout, RESERVE_ADDRESS } from "./reserve";
import { openSettlement, type RouteSettlement, type RouteSettlementState } from "./route-settlement";
import type { MarketState } from "./routes/public";
import type { WalletRecord } from "./store";

export { RESERVE_ADDRESS };

export const ROUTE_DIRECTIONS = ["MAINNET_TO_PRIVATE", "PRIVATE_TO_MAINNET", "MIXED_TO_MAINNET"] as const;
export type RouteDirection = (typeof ROUTE_DIRECTIONS)[number];

export type RouteState =
  | "CREATED"
  | "AUTHORIZED"
  | "RESERVED"
  | "FUNDING_PREPARING"
  | "FUNDING_PREPARED"
  | "FUNDING_SIGNED"
  | "FUNDING_BROADCAST"
  | "FUNDING_CONFIRMING"
  | "BRIDGE_CONFIRMED"
  | "PRIVATE_CREDITED"
  | "PRIVATE_TRANSFER_SUBMITTED"
  | "RESERVE_WITHDRAWAL_PREPARED"
  | "RESERVE_WITHDRAWAL_SIGNED"
  | "RESERVE_WITHDRAWAL_BROADCAST"
  | "COMPLETED"
  | "FAILED"
  | "CANCELLED"
  | "FROZEN";

/** The least the bridge funding output may carry. */
export const BRIDGE_MINIMUM_SATS = 294n;
const PRIVATE_ADDRESS = /^umbra1[02-9ac-hj-np-z]{6,90}$/;
const POSITIVE = /^[1-9]\d{0,15}$/;
/** The payout's fee rate the customer policy allows. */
const MAX_FEE_RATE_SAT_VB = 10;
/** How long a customer policy may wait for its signature; the core allows at most 15 minutes. */
const POLICY_SECONDS = 600;

export interface RouteQuote {
  readonly direction: RouteDirection;
  readonly destination: string;
  readonly amountSats: bigint;
  readonly serviceFeeSats: bigint;
  readonly minerFeeSats: bigint;
  readonly totalRequiredSats: bigint;
  readonly privateContributionSats: bigint;
  readonly mainnetContributionSats: bigint;
  readonly fundingFeeMaxSats: bigint;
  readonly feeBps: number;
  readonly tierId: string;
  readonly privateAvailableSats: bigint;
  readonly confirmedClientSats: bigint;
  readonly serviceFeeCapSats: bigint;
}

export interface RouteRecord {
  readonly id: string;
  readonly walletId: string;
  readonly direction: RouteDirection;
  state: RouteState;
  readonly destination: string;
  readonly amountSats: bigint;
  readonly serviceFeeSats: bigint;
  readonly minerFeeSats: bigint;
  readonly totalDebitSats: bigint;
  readonly privateContributionSats: bigint;
  readonly mainnetContributionSats: bigint;
  readonly fundingFeeMaxSats: bigint;
  readonly tierId: string;
  readonly prepareNonce: string;
  readonly idempotencyKey: string;
  readonly createdAt: number;
  updatedAt: number;
  /** The binding the route was last authorised with, exactly as issued. */
  authorizationBinding: Readonly<Record<string, unknown>>;
  /** The customer policy text awaiting the device's signature, while one does. */
  authorization: string | null;
  /** What the send authorisation presented with this route was issued for. */
  authorizedSubjects: string[];
  fundingTxid: string | null;
  reserveWithdrawalTxid: string | null;
  signingAttempted: boolean;
  approvalId: string | null;
  errorCode: string | null;
  /** States the route moves through, one per read; tests replace them. */
  plan: RouteState[];
  /** The reserve's payout to the destination, prepared with the customer policy that names it. */
  payout: PreparedPayout | undefined;
  /** What the route has moved in the private ledger. */
  readonly settlement: RouteSettlementState;
}

/** Ordinary progress after each submission; tests set their own on a route. */
export const DEFAULT_PLANS: Readonly<Record<string, readonly RouteState[]>> = {
  MAINNET_TO_PRIVATE: ["FUNDING_CONFIRMING", "BRIDGE_CONFIRMED", "PRIVATE_CREDITED", "COMPLETED"],
  MIXED_TO_MAINNET: ["FUNDING_CONFIRMING", "BRIDGE_CONFIRMED"],
  payout: ["RESERVE_WITHDRAWAL_BROADCAST", "COMPLETED"],
};

const UNSIGNED_STATES: readonly RouteState[] = [
  "CREATED",
  "AUTHORIZED",
  "RESERVED",
  "FUNDING_PREPARING",
  "FUNDING_PREPARED",
];

function sha256Hex(text: string | Uint8Array): string {
  return createHash("sha256").update(text).digest("hex");
}

function gbpRate(market: MarketState): bigint {
  const rate = market.rates.find((entry) => entry.currency === "GBP")?.rateMinorPerBtc;
  if (rate === undefined || !POSITIVE.test(rate)) {
    throw new ServiceRefusal(503, "SEND_FUNDS_UNAVAILABLE", "the GBP rate for the fee cap is unavailable");
  }
  return BigInt(rate);
}

export interface FundingSelection {
  readonly inputs: Utxo[];
  readonly minerFeeSats: bigint;
  readonly changeSats: bigint;
}

/**
 * Largest outputs first until `amount` and the fee of a two-output
 * transaction are covered with change worth an output of its own; the
 * quote and the bridge preparation select alike, so the fee the quote
 * names is the fee the funding transaction pays.
 */
export function selectFunding(available: readonly Utxo[], amount: bigint, feeRate: bigint): FundingSelection | undefined {
  const inputs: Utxo[] = [];
  let total = 0n;
  const sorted = [...available].sort((a, b) => (b.valueSats > a.valueSats ? 1 : b.valueSats < a.valueSats ? -1 : 0));
  for (const utxo of sorted) {
    inputs.push(utxo);
    total += utxo.valueSats;
    const fee = estimateVbytes(inputs.length, 2) * feeRate;
    if (total >= amount + fee + DUST_SATS) {
      return { inputs, minerFeeSats: fee, changeSats: total - amount - fee };
    }
  }
  return undefined;
}

export class BalanceRoutes {
  readonly routes = new Map<string, RouteRecord>();
  /** The payout's miner fee every route to Bitcoin is quoted. */
  payoutFeeSats = 300n;
  /** The plans new submissions follow, by direction and "payout"; tests and scenarios replace them. */
  plans: Record<string, readonly RouteState[]> = { ...DEFAULT_PLANS };

  constructor(
    private readonly clock: Clock,
    private readonly payments: Payments,
    private readonly policy: FeePolicy,
    private readonly market: MarketState,
    /** The route's movements in the private ledger, which its states and steps set off. */
    readonly settlement: RouteSettlement,
  ) {}

  /**
   * The route quote for a payment that the private balance alone cannot
   * make, or undefined for a plain private transfer.
   */
  quote(wallet: WalletRecord, destination: string, tierId: string, amountValue: unknown): RouteQuote | undefined {
    if (typeof amountValue !== "string" || !POSITIVE.test(amountValue)) {
      throw invalidRequest("amountSats");
    }
    const tier = enabledTier(this.policy, tierId);
    if (tier === undefined) {
      throw invalidRequest("tierId");
    }
    const amount = BigInt(amountValue);
    const feeBps = this.policy.internalFeeEnabled ? tier.feeBps : 0;
    const cap = serviceFeeCapSats(this.policy, gbpRate(this.market));
    const fee = (basis: bigint) => serviceFeeSats(this.policy, basis, feeBps, cap);
    const priv = wallet.balances.privateSats;
    const conf = this.payments.network.balance(wallet.id);
    const base = { destination, amountSats: amount, feeBps, tierId, privateAvailableSats: priv, confirmedClientSats: conf, serviceFeeCapSats: cap };
    if (PRIVATE_ADDRESS.test(destination)) {
      if (priv >= amount + fee(amount)) {
        return undefined;
      }
      return this.#mainnetToPrivate(wallet, base, fee);
    }
    if (addressScript(destination) === undefined) {
      throw new ServiceRefusal(400, "INVALID_BITCOIN_DESTINATION", "Bitcoin address is not valid for the selected network.");
    }
    const serviceFee = fee(amount);
    const miner = this.payoutFeeSats;
    // A quote promises a payout: the reserve must be able to make it.
    if (!this.payments.network.reserve.canPay(amount, miner)) {
      throw new ServiceRefusal(409, "SEND_RESERVE_UNAVAILABLE", "Reserve backing cannot produce a relayable withdrawal");
    }
    if (priv >= amount + serviceFee + miner) {
      return {
        ...base,
        direction: "PRIVATE_TO_MAINNET",
        serviceFeeSats: serviceFee,
        minerFeeSats: miner,
        totalRequiredSats: amount + serviceFee + miner,
        privateContributionSats: amount + serviceFee + miner,
        mainnetContributionSats: 0n,
        fundingFeeMaxSats: 0n,
      };
    }
    return this.#mixed(wallet, base, fee, miner);
  }

  #available(walletId: string): Utxo[] {
    const reserved = this.payments.reservedOutpoints(walletId);
    return this.payments.network.unspent(walletId).filter((utxo) => !reserved.has(`${utxo.txid}:${String(utxo.vout)}`));
  }

  #fundingFee(walletId: string, reserveSats: bigint): bigint {
    const selection = selectFunding(this.#available(walletId), reserveSats, this.payments.network.feeRateSatPerVb);
    if (selection === undefined) {
      throw new ServiceRefusal(409, "SEND_INSUFFICIENT_FUNDS", "insufficient spendable funds to cover this payment and all fees");
    }
    return selection.minerFeeSats;
  }

  #mainnetToPrivate(
    wallet: WalletRecord,
    base: Omit<RouteQuote, "direction" | "serviceFeeSats" | "minerFeeSats" | "totalRequiredSats" | "privateContributionSats" | "mainnetContributionSats" | "fundingFeeMaxSats">,
    fee: (basis: bigint) => bigint,
  ): RouteQuote {
    const amount = base.amountSats;
    const priv = wallet.balances.privateSats;
    // The private share and its fee settle together: the fee is charged on the private-funded amount only.
    let pc = 0n;
    let serviceFee = 0n;
    for (let round = 0; round < 8; round += 1) {
      serviceFee = fee(pc < amount ? pc : amount);
      const wanted = amount + serviceFee - BRIDGE_MINIMUM_SATS;
      const next = priv < wanted ? priv : wanted;
      if (next === pc) {
        break;
      }
      pc = next < 0n ? 0n : next;
    }
    const reserve = pc > 0n ? amount + serviceFee - pc : amount + serviceFee;
    const miner = this.#fundingFee(wallet.id, reserve);
    return {
      ...base,
      direction: "MAINNET_TO_PRIVATE",
      serviceFeeSats: serviceFee,
      minerFeeSats: miner,
      totalRequiredSats: amount + serviceFee + miner,
      privateContributionSats: pc,
      mainnetContributionSats: pc > 0n ? reserve : 0n,
      fundingFeeMaxSats: miner,
    };
  }

  #mixed(
    wallet: WalletRecord,
    base: Omit<RouteQuote, "direction" | "serviceFeeSats" | "minerFeeSats" | "totalRequiredSats" | "privateContributionSats" | "mainnetContributionSats" | "fundingFeeMaxSats">,
    fee: (basis: bigint) => bigint,
    miner: bigint,
  ): RouteQuote {
    const amount = base.amountSats;
    const priv = wallet.balances.privateSats;
    if (priv <= 0n) {
      throw new ServiceRefusal(409, "SEND_INSUFFICIENT_FUNDS", "insufficient private balance");
    }
    let pc = priv;
    let serviceFee = fee(pc < amount ? pc : amount);
    for (let round = 0; round < 8; round += 1) {
      const wanted = amount + serviceFee + miner - BRIDGE_MINIMUM_SATS;
      pc = priv < wanted ? priv : wanted;
      const next = fee(pc < amount ? pc : amount);
      if (next === serviceFee) {
        break;
      }
      serviceFee = next;
    }
    const mc = amount + serviceFee + miner - pc;
    const fundingFee = this.#fundingFee(wallet.id, mc);
    return {
      ...base,
      direction: "MIXED_TO_MAINNET",
      serviceFeeSats: serviceFee,
      minerFeeSats: miner,
      totalRequiredSats: pc + mc + fundingFee,
      privateContributionSats: pc,
      mainnetContributionSats: mc,
      fundingFeeMaxSats: fundingFee,
    };
  }

  /** The quote as the service's JSON. */
  static quoteJson(quote: RouteQuote, policyVersion: number): Record<string, unknown> {
    const basis = quote.direction === "MIXED_TO_MAINNET" || quote.direction === "MAINNET_TO_PRIVATE"
      ? (quote.privateContributionSats < quote.amountSats ? quote.privateContributionSats : quote.amountSats)
      : quote.amountSats;
    return {
      direction: quote.direction,
      network: NETWORK,
      destination: quote.destination,
      amountSats: quote.amountSats.toString(),
      serviceFeeSats: quote.serviceFeeSats.toString(),
      minerFeeSats: quote.minerFeeSats.toString(),
      totalRequiredSats: quote.totalRequiredSats.toString(),
      privateAvailableSats: quote.privateAvailableSats.toString(),
      confirmedClientSats: quote.confirmedClientSats.toString(),
      combinedAvailableSats: (quote.privateAvailableSats + quote.confirmedClientSats).toString(),
      privateContributionSats: quote.privateContributionSats.toString(),
      mainnetContributionSats: quote.mainnetContributionSats.toString(),
      fundingFeeMaxSats: quote.fundingFeeMaxSats.toString(),
      bridgeFundingMinimumSats: BRIDGE_MINIMUM_SATS.toString(),
      privateFeeBasisSats: basis.toString(),
      mainnetRecipientSats: (quote.amountSats - basis).toString(),
      serviceFeeCapSats: quote.serviceFeeCapSats.toString(),
      feeBps: quote.feeBps,
      feeExemptionRevision: "1",
      feeExempt: false,
      jointFundingVersion: 1,
      sufficient: true,
      requiresRouting: true,
      signerAvailable: true,
      tierId: quote.tierId,
      policyVersion,
    };
  }

  /**
   * Checks a proposed binding against the service's own quote for it now and
   * answers the binding issued for it: the proposal's members kept exactly,
   * with the kind, the wallet and the network fee the core reads added.
   */
  issueNewBinding(wallet: WalletRecord, proposed: unknown): Record<string, unknown> {
    const binding = bindingRecord(proposed);
    const direction = binding.routeDirection;
    if (typeof direction !== "string" || !(ROUTE_DIRECTIONS as readonly string[]).includes(direction)) {
      throw invalidRequest("binding");
    }
    if (binding.kind !== undefined || binding.walletId !== undefined || typeof binding.prepareNonce !== "string") {
      throw invalidRequest("binding");
    }
    const quote = this.quote(wallet, String(binding.recipient), String(binding.tierId), binding.amountSats);
    const expected: Record<string, unknown> = {
      routeDirection: quote?.direction,
      network: NETWORK,
      recipient: quote?.destination,
      amountSats: quote?.amountSats.toString(),
      serviceFeeSats: quote?.serviceFeeSats.toString(),
      maxFeeSats: quote?.minerFeeSats.toString(),
      totalDebitSats: quote?.totalRequiredSats.toString(),
      policyVersion: String(this.policy.version),
    };
    const split = quote !== undefined && (quote.direction === "MIXED_TO_MAINNET" || quote.privateContributionSats > 0n);
    if (split) {
      expected.privateContributionSats = quote.privateContributionSats.toString();
      expected.mainnetContributionSats = quote.mainnetContributionSats.toString();
      expected.fundingFeeMaxSats = quote.fundingFeeMaxSats.toString();
      expected.withdrawalMinerFeeSats = quote.direction === "MIXED_TO_MAINNET" ? quote.minerFeeSats.toString() : "0";
    }
    for (const [member, value] of Object.entries(expected)) {
      if (binding[member] !== value) {
        throw new ServiceRefusal(409, "SEND_QUOTE_CHANGED", `the binding's ${member} is not the current quote`);
      }
    }
    requireExpiry(binding.expiresAt, this.clock.now());
    return { ...binding, kind: "balance_route", walletId: wallet.id, networkFeeSats: binding.maxFeeSats };
  }

  /** A resume binding, checked against the route it names; answered as it came. */
  checkResumeBinding(wallet: WalletRecord, proposed: unknown): Record<string, unknown> {
    const binding = bindingRecord(proposed);
    const route = this.route(String(binding.operationId), wallet.id);
    const saved = route.authorizationBinding;
    for (const [member, value] of Object.entries(saved)) {
      if (["expiresAt", "operationId", "customerPolicySha256"].includes(member)) {
        continue;
      }
      if (canonical(binding[member]) !== canonical(value)) {
        throw new ServiceRefusal(409, "ROUTE_BINDING_CHANGED", `the binding's ${member} is not the route's`);
      }
    }
    const extra = Object.keys(binding).filter(
      (member) => !(member in saved) && member !== "operationId" && member !== "customerPolicySha256",
    );
    if (extra.length > 0 || binding.kind !== "balance_route" || binding.walletId !== wallet.id) {
      throw invalidRequest("binding");
    }
    if (binding.customerPolicySha256 !== undefined && binding.customerPolicySha256 !== sha256Hex(route.authorization ?? "")) {
      throw new ServiceRefusal(409, "ROUTE_BINDING_CHANGED", "the binding names another customer policy");
    }
    requireExpiry(binding.expiresAt, this.clock.now());
    return binding;
  }

  /** The route of this wallet, brought forward by one scripted step when `advance`. */
  route(id: string, walletId: string, advance = false): RouteRecord {
    const route = this.routes.get(id);
    if (route === undefined || route.walletId !== walletId) {
      throw new ServiceRefusal(404, "ROUTE_NOT_FOUND", "no such balance route");
    }
    if (advance) {
      const next = route.plan.shift();
      if (next !== undefined) {
        this.setState(route, next);
      }
    }
    return route;
  }

  setState(route: RouteRecord, state: RouteState): void {
    route.state = state;
    route.updatedAt = this.clock.now();
    if (state === "BRIDGE_CONFIRMED" && route.direction === "MIXED_TO_MAINNET") {
      // The funding is settled; the payout still waits for its own signature.
      route.signingAttempted = false;
    }
    if (state === "RESERVE_WITHDRAWAL_BROADCAST" && route.reserveWithdrawalTxid === null) {
      route.reserveWithdrawalTxid = this.payOut(route);
    }
    if (state === "CANCELLED" || state === "FAILED") {
      this.payments.network.reserve.release(route.id);
    }
    this.settlement.follow(route);
  }

  /**
   * Makes the route's payout from the reserve (signed with the reserve's
   * key) and answers its transaction id; a route that reached its payout
   * without one (a test's script) gets one prepared now.
   */
  payOut(route: RouteRecord): string {
    route.payout ??= this.#preparePayout(route);
    const txid = this.payments.network.reserve.payOut(route.payout);
    this.settlement.paidOut(route);
    return txid;
  }

  #preparePayout(route: RouteRecord): PreparedPayout {
    const script = addressScript(route.destination);
    if (script === undefined) {
      throw new ServiceRefusal(400, "INVALID_BITCOIN_DESTINATION", "Bitcoin address is not valid for the selected network.");
    }
    return this.payments.network.reserve.preparePayout(route.id, route.destination, script, route.amountSats, route.minerFeeSats);
  }

  /** The wallet's route still under way, newest first. */
  active(walletId: string): RouteRecord | undefined {
    return [...this.routes.values()]
      .filter((route) => route.walletId === walletId && !["COMPLETED", "CANCELLED", "FAILED"].includes(route.state))
      .sort((a, b) => b.createdAt - a.createdAt)[0];
  }

  create(
    wallet: WalletRecord,
    binding: Readonly<Record<string, unknown>>,
    idempotencyKey: string,
    subject: string,
    devicePublicKey: string,
  ): RouteRecord {
    const existing = [...this.routes.values()].find(
      (route) => route.walletId === wallet.id && route.idempotencyKey === idempotencyKey,
    );
    if (existing !== undefined) {
      if (existing.prepareNonce !== binding.prepareNonce) {
        throw new ServiceRefusal(409, "IDEMPOTENCY_KEY_REUSED", "the idempotency key names another route");
      }
      return existing;
    }
    const amount = (member: string) => {
      const value = binding[member];
      return typeof value === "string" && /^\d{1,16}$/.test(value) ? BigInt(value) : 0n;
    };
    const direction = binding.routeDirection as RouteDirection;
    const miner = amount("maxFeeSats");
    const now = this.clock.now();
    const route: RouteRecord = {
      id: randomUUID(),
      walletId: wallet.id,
      direction,
      state: direction === "PRIVATE_TO_MAINNET" ? "RESERVE_WITHDRAWAL_PREPARED" : "AUTHORIZED",
      destination: String(binding.recipient),
      amountSats: amount("amountSats"),
      serviceFeeSats: amount("serviceFeeSats"),
      minerFeeSats: miner,
      totalDebitSats: amount("totalDebitSats"),
      privateContributionSats:
        direction === "PRIVATE_TO_MAINNET" ? amount("totalDebitSats") : amount("privateContributionSats"),
      mainnetContributionSats: amount("mainnetContributionSats"),
      fundingFeeMaxSats: amount("fundingFeeMaxSats"),
      tierId: String(binding.tierId),
      prepareNonce: String(binding.prepareNonce),
      idempotencyKey,
      createdAt: now,
      updatedAt: now,
      authorizationBinding: binding,
      authorization: null,
      authorizedSubjects: [subject],
      fundingTxid: null,
      reserveWithdrawalTxid: null,
      signingAttempted: false,
      approvalId: null,
      errorCode: null,
      plan: [],
      payout: undefined,
      settlement: openSettlement(),
    };
    if (direction === "PRIVATE_TO_MAINNET") {
      route.authorization = this.customerPolicy(route, devicePublicKey);
      // The payout now waits for the wallet's signature: the private balance that pays it is held.
      try {
        this.settlement.hold(route);
      } catch (error) {
        this.payments.network.reserve.release(route.id);
        throw error;
      }
    }
    this.routes.set(route.id, route);
    return route;
  }

  /**
   * The canonical customer policy of a route's payout, for the device key to
   * sign: it names the payout transaction, prepared now from the reserve.
   */
  customerPolicy(route: RouteRecord, devicePublicKey: string): string {
    route.payout = this.#preparePayout(route);
    const outputs = [{ address: route.destination, amountSats: route.amountSats.toString() }];
    const policy = {
      version: 1,
      kind: "customer",
      operationId: route.id,
      walletId: route.walletId,
      recipient: route.destination,
      network: NETWORK,
      amountSats: route.amountSats.toString(),
      maxFeeSats: route.minerFeeSats.toString(),
      maxFeeRateSatVb: MAX_FEE_RATE_SAT_VB,
      customerPublicKey: Buffer.from(devicePublicKey, "base64").toString("hex"),
      psbtHash: route.payout.psbtSha256,
      outputsPolicyHash: sha256Hex(JSON.stringify(outputs)),
      changePolicyHash: sha256Hex("change:reserve"),
      expiresAt: Math.floor(this.clock.now() / 1000) + POLICY_SECONDS,
    };
    return JSON.stringify(policy);
  }

  /** True while the route was never signed and may still be called off. */
  static cancellable(route: RouteRecord): boolean {
    return (
      !route.signingAttempted &&
      (UNSIGNED_STATES.includes(route.state) ||
        route.state === "BRIDGE_CONFIRMED" ||
        route.state === "RESERVE_WITHDRAWAL_PREPARED" ||
        (route.direction === "MAINNET_TO_PRIVATE" && route.state === "PRIVATE_CREDITED"))
    );
  }
}

function bindingRecord(value: unknown): Record<string, unknown> {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw invalidRequest("binding");
  }
  return { ...(value as Record<string, unknown>) };
}

function canonical(value: unknown): string {
  return JSON.stringify(value ?? null, (_key, member: unknown) =>
    member !== null && typeof member === "object" && !Array.isArray(member)
      ? Object.fromEntries(Object.entries(member as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : member,
  );
}

/** A binding's expiry must be an ISO time in the next 15 minutes. */
function requireExpiry(value: unknown, now: number): void {
  const time = typeof value === "string" ? Date.parse(value) : Number.NaN;
  if (Number.isNaN(time) || time <= now || time > now + 15 * 60_000) {
    throw invalidRequest("expiresAt");
  }
}

/** The route as the service's JSON. */
export function routeJson(route: RouteRecord): Record<string, unknown> {
  return {
    id: route.id,
    routeId: route.id,
    direction: route.direction,
    state: route.state,
    network: NETWORK,
    destination: route.destination,
    amountSats: route.amountSats.toString(),
    serviceFeeSats: route.serviceFeeSats.toString(),
    minerFeeSats: route.minerFeeSats.toString(),
    totalDebitSats: route.totalDebitSats.toString(),
    privateContributionSats: route.privateContributionSats.toString(),
    mainnetContributionSats: route.mainnetContributionSats.toString(),
    fundingFeeMaxSats: route.fundingFeeMaxSats.toString(),
    fundingTxid: route.fundingTxid,
    reserveWithdrawalTxid: route.reserveWithdrawalTxid,
    authorization: route.authorization,
    authorizationBinding: route.authorizationBinding,
    signingAttempted: route.signingAttempted,
    approvalState: route.approvalId === null ? null : "ISSUED",
    errorCode: route.errorCode,
    createdAt: new Date(route.createdAt).toISOString(),
    updatedAt: new Date(route.updatedAt).toISOString(),
  };
}
