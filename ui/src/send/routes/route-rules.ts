// What a route's state allows and what it shows: pure judgements over one
// route record, so the screen, the watch and the tests share them.
import { MAX_SUPPLY_SATS } from "../../payments/amounts";
import type { Route, RouteDirection } from "./route-model";
import { sameId } from "../../shared/uuid";
import { decimalSats, isDecimalText, isTxid, routeIdOf } from "./route-model";

const EARLY_STATES: readonly string[] = ["CREATED", "AUTHORIZED", "RESERVED", "FUNDING_PREPARING", "FUNDING_PREPARED"];

/** True when the route may be taken up again for signing. */
export function isResumable(route: Route): boolean {
  if (route.signingAttempted === true) {
    return false;
  }
  const { direction, state } = route;
  const bridgeDirection = direction === "MAINNET_TO_PRIVATE" || direction === "MIXED_TO_MAINNET";
  if (
    bridgeDirection &&
    state !== undefined &&
    EARLY_STATES.includes(state) &&
    (route.approvalState === undefined || route.approvalState === null || route.approvalState === "ISSUED")
  ) {
    return true;
  }
  if (direction === "MIXED_TO_MAINNET" && state === "BRIDGE_CONFIRMED") {
    return true;
  }
  return (
    (direction === "PRIVATE_TO_MAINNET" || direction === "MIXED_TO_MAINNET") && state === "RESERVE_WITHDRAWAL_PREPARED"
  );
}

function absentTxid(value: string | null | undefined): boolean {
  return value === undefined || value === null || value === "";
}

/** True for a route the user may cancel (an unsigned payment, or a failed preparation). */
export function isCancellable(route: Route): boolean {
  if (route.signingAttempted === true) {
    return false;
  }
  return (
    isResumable(route) ||
    (route.direction === "MAINNET_TO_PRIVATE" && route.state === "PRIVATE_CREDITED") ||
    isFailedPreparation(route)
  );
}

/** A private-to-mainnet route the service created but never got signed. */
export function isFailedPreparation(route: Route): boolean {
  return (
    route.direction === "PRIVATE_TO_MAINNET" &&
    route.state === "CREATED" &&
    absentTxid(route.fundingTxid) &&
    absentTxid(route.reserveWithdrawalTxid)
  );
}

/** True when the next signature of the route is the payout authorisation, not a funding PSBT. */
export function isContinuation(route: Route): boolean {
  return (
    route.direction !== "MAINNET_TO_PRIVATE" &&
    (route.state === "BRIDGE_CONFIRMED" || route.state === "RESERVE_WITHDRAWAL_PREPARED")
  );
}

/** The states in which a submitted route counts as handed over. */
export function targetStates(direction: string | undefined): readonly string[] {
  return direction === "MAINNET_TO_PRIVATE"
    ? ["FUNDING_BROADCAST", "FUNDING_CONFIRMING", "PRIVATE_CREDITED", "PRIVATE_TRANSFER_SUBMITTED", "COMPLETED"]
    : ["RESERVE_WITHDRAWAL_BROADCAST", "COMPLETED"];
}

/** How many times a submitted route is read back, 1500 ms apart. */
export function pollAttempts(direction: string | undefined): number {
  return direction === "MIXED_TO_MAINNET" ? 10 : 4;
}

export const POLL_INTERVAL_MS = 1500;

export type ProgressHeading = "privateSubmitted" | "payoutSubmitted" | "fundingInProgress" | "payoutPreparing";
export type ProgressBadge = "awaitingConfirmation" | "processingPrivately" | "awaitingFunding" | "awaitingPayout";
export type ProgressText = "fundingSubmitted" | "fundingProgressing" | "payoutBroadcast" | "payoutPending";

export interface RouteProgress {
  readonly routeId: string;
  readonly direction: RouteDirection;
  readonly heading: ProgressHeading;
  readonly badge: ProgressBadge;
  readonly text: ProgressText;
  /** The route's Bitcoin network as the service named it. */
  readonly network: string | undefined;
  readonly destination: string;
  readonly amountSats: bigint;
  readonly serviceFeeSats: bigint;
  readonly minerFeeSats: bigint;
  readonly totalDebitSats: bigint;
  readonly privateContributionSats: bigint;
  readonly mainnetContributionSats: bigint;
  /** The funding fee allowance of a mixed route, when it has one. */
  readonly fundingFeeAllowanceSats: bigint | undefined;
  readonly fundingTxid: string | undefined;
  readonly payoutTxid: string | undefined;
  readonly resumable: boolean;
}

const PRIVATE_PROGRESS: readonly string[] = [
  "FUNDING_BROADCAST",
  "FUNDING_CONFIRMING",
  "BRIDGE_CONFIRMED",
  "PRIVATE_CREDITED",
  "PRIVATE_TRANSFER_SUBMITTED",
];
const PAYOUT_PROGRESS: readonly string[] = [
  "FUNDING_BROADCAST",
  "FUNDING_CONFIRMING",
  "BRIDGE_CONFIRMED",
  "RESERVE_WITHDRAWAL_PREPARED",
  "RESERVE_WITHDRAWAL_SIGNED",
  "RESERVE_WITHDRAWAL_BROADCAST",
];

function txidOrUndefined(value: string | null | undefined): string | undefined {
  return isTxid(value) ? value : undefined;
}

/**
 * The progress view of a route that is on its way, or undefined when the
 * route has none (or its figures are not well-formed).
 */
export function routeProgress(route: Route): RouteProgress | undefined {
  const routeId = routeIdOf(route);
  const amount = decimalSats(route.amountSats);
  const fee = decimalSats(route.serviceFeeSats);
  const miner = decimalSats(route.minerFeeSats);
  const total = decimalSats(route.totalDebitSats);
  if (
    routeId === undefined ||
    route.destination === undefined ||
    route.destination.trim() === "" ||
    amount === undefined ||
    amount <= 0n ||
    fee === undefined ||
    miner === undefined ||
    total === undefined
  ) {
    return undefined;
  }
  const state = route.state ?? "";
  const fundingPhase = state === "FUNDING_BROADCAST" || state === "FUNDING_CONFIRMING";
  const fundingTxid = txidOrUndefined(route.fundingTxid);
  const payoutTxid = txidOrUndefined(route.reserveWithdrawalTxid);
  const base = {
    routeId,
    network: route.network ?? undefined,
    destination: route.destination,
    amountSats: amount,
    serviceFeeSats: fee,
    minerFeeSats: miner,
    totalDebitSats: total,
    privateContributionSats: decimalSats(route.privateContributionSats) ?? 0n,
    mainnetContributionSats: decimalSats(route.mainnetContributionSats) ?? 0n,
    fundingFeeAllowanceSats:
      route.direction === "MIXED_TO_MAINNET" ? decimalSats(route.fundingFeeMaxSats) : undefined,
    fundingTxid,
    payoutTxid,
    resumable: isResumable(route),
  };
  if (route.direction === "MAINNET_TO_PRIVATE" && PRIVATE_PROGRESS.includes(state)) {
    return {
      ...base,
      direction: route.direction,
      heading: "privateSubmitted",
      badge: fundingPhase ? "awaitingConfirmation" : "processingPrivately",
      text: fundingPhase ? "fundingSubmitted" : "fundingProgressing",
    };
  }
  if ((route.direction === "PRIVATE_TO_MAINNET" || route.direction === "MIXED_TO_MAINNET") && PAYOUT_PROGRESS.includes(state)) {
    const payoutBroadcast = state === "RESERVE_WITHDRAWAL_BROADCAST" && payoutTxid !== undefined;
    return {
      ...base,
      direction: route.direction,
      heading: payoutBroadcast ? "payoutSubmitted" : fundingPhase ? "fundingInProgress" : "payoutPreparing",
      badge: payoutBroadcast ? "awaitingConfirmation" : fundingPhase ? "awaitingFunding" : "awaitingPayout",
      text: payoutBroadcast ? "payoutBroadcast" : "payoutPending",
    };
  }
  return undefined;
}

export interface RouteStatusDetails {
  readonly state: string;
  readonly destination: string;
  readonly amountSats: string;
  readonly totalDebitSats: string;
  /** The reserved private contribution, shown once the route is past authorisation. */
  readonly reservedPrivateSats: string | undefined;
  readonly resumable: boolean;
  readonly cancellable: boolean;
  /** Cancellation would return confirmed funding but not its network fee. */
  readonly fundingSpent: boolean;
}

/** The lines of the "Verify the original payment" view for a route. */
export function routeStatusDetails(route: Route): RouteStatusDetails {
  const state = route.state ?? "";
  const contribution = decimalSats(route.privateContributionSats);
  return {
    state,
    destination: route.destination ?? "",
    amountSats: route.amountSats ?? "",
    totalDebitSats: route.totalDebitSats ?? "",
    reservedPrivateSats:
      contribution !== undefined && contribution > 0n && state !== "CREATED" && state !== "AUTHORIZED"
        ? contribution.toString()
        : undefined,
    resumable: isResumable(route),
    cancellable: isCancellable(route),
    fundingSpent: !absentTxid(route.fundingTxid),
  };
}

/** The record a route receipt is checked against. */
export interface RouteRecord {
  readonly walletId: string;
  readonly kind: string;
  readonly operationId: string;
}

export interface RouteWithdrawalReceipt {
  readonly walletId: string;
  readonly operationId: string;
  readonly network: string;
  readonly recipient: string;
  readonly amountSats: bigint;
  readonly serviceFeeSats: bigint;
  readonly networkFeeLimitSats: bigint;
  readonly totalDebitLimitSats: bigint;
  readonly txid: string;
  readonly confirmed: boolean;
}

const RECEIPT_NETWORKS: readonly string[] = ["mainnet", "signet", "regtest"];

function receiptAmount(value: unknown): bigint | undefined {
  if (!isDecimalText(value) || value.length > 16) {
    return undefined;
  }
  const amount = BigInt(value);
  return amount <= MAX_SUPPLY_SATS ? amount : undefined;
}

/**
 * The receipt of a route whose payout reached the network, or undefined
 * when the route does not match the record or its figures do not add up.
 */
export function routeWithdrawalReceipt(route: Route, record: RouteRecord): RouteWithdrawalReceipt | undefined {
  const routeId = routeIdOf(route);
  const { direction, state, network } = route;
  if (
    (direction !== "PRIVATE_TO_MAINNET" && direction !== "MIXED_TO_MAINNET") ||
    (state !== "RESERVE_WITHDRAWAL_BROADCAST" && state !== "COMPLETED") ||
    record.kind !== "balanceRoute" ||
    routeId === undefined ||
    !sameId(routeId, record.operationId) ||
    network === undefined ||
    !RECEIPT_NETWORKS.includes(network) ||
    route.destination === undefined ||
    route.destination.trim() === "" ||
    !isTxid(route.reserveWithdrawalTxid)
  ) {
    return undefined;
  }
  const amount = receiptAmount(route.amountSats);
  const fee = receiptAmount(route.serviceFeeSats);
  const miner = receiptAmount(route.minerFeeSats);
  const total = receiptAmount(route.totalDebitSats);
  if (amount === undefined || fee === undefined || miner === undefined || total === undefined || amount === 0n) {
    return undefined;
  }
  const mixed = direction === "MIXED_TO_MAINNET";
  const allowance = mixed ? receiptAmount(route.fundingFeeMaxSats) : 0n;
  if (allowance === undefined || amount + fee + miner + allowance !== total) {
    return undefined;
  }
  if (mixed) {
    const pc = receiptAmount(route.privateContributionSats);
    const mc = receiptAmount(route.mainnetContributionSats);
    if (pc === undefined || mc === undefined || pc + mc !== amount + fee + miner) {
      return undefined;
    }
  }
  if (!bindingMatchesRoute(route, record.walletId)) {
    return undefined;
  }
  return {
    walletId: record.walletId,
    operationId: routeId,
    network,
    recipient: route.destination,
    amountSats: amount,
    serviceFeeSats: fee,
    networkFeeLimitSats: miner + allowance,
    totalDebitLimitSats: total,
    txid: route.reserveWithdrawalTxid,
    confirmed: state === "COMPLETED",
  };
}

function bindingMatchesRoute(route: Route, walletId: string): boolean {
  const binding = route.authorizationBinding;
  if (binding === undefined || binding === null) {
    return true;
  }
  const pairs: readonly (readonly [string, unknown])[] = [
    ["kind", "balance_route"],
    ["walletId", walletId],
    ["routeDirection", route.direction],
    ["network", route.network],
    ["recipient", route.destination],
    ["amountSats", route.amountSats],
    ["serviceFeeSats", route.serviceFeeSats],
    ["maxFeeSats", route.minerFeeSats],
    ["totalDebitSats", route.totalDebitSats],
  ];
  const mixed: readonly (readonly [string, unknown])[] =
    route.direction === "MIXED_TO_MAINNET" ? [["fundingFeeMaxSats", route.fundingFeeMaxSats]] : [];
  return [...pairs, ...mixed].every(([member, value]) => binding[member] === value);
}

/** The receipt of a completed private credit, in the shape of the Send screen's receipt. */
export interface PrivateCreditReceipt {
  readonly direction: RouteDirection;
  readonly amountSats: bigint;
  readonly recipient: string;
  readonly serviceFeeSats: bigint;
  readonly networkFeeSats: bigint;
  readonly totalDebitSats: bigint;
  readonly feePercent: null;
  readonly status: "COMPLETED";
  readonly reference: string;
  readonly txid: string | undefined;
  readonly authorisedMaximum: true;
  readonly privateContributionSats: bigint;
  readonly mainnetContributionSats: bigint;
}

const AMOUNT_NAMES = [
  ["amountSats", "recipient amount"],
  ["serviceFeeSats", "service fee"],
  ["minerFeeSats", "network fee"],
  ["totalDebitSats", "authorised debit"],
] as const;

/** The receipt of a completed route; throws the text that says why none can be shown. */
export function completedRouteReceipt(route: Route, expectedRouteId: string): PrivateCreditReceipt {
  const routeId = routeIdOf(route);
  if (routeId === undefined || !sameId(routeId, expectedRouteId)) {
    throw new Error("The original payment identity does not match. No success receipt can be shown.");
  }
  if (route.state !== "COMPLETED") {
    throw new Error("Payment delivery is not yet verified. No success receipt can be shown.");
  }
  const amounts: bigint[] = [];
  for (const [member, name] of AMOUNT_NAMES) {
    const value = decimalSats(route[member]);
    if (value === undefined) {
      throw new Error(`The completed payment returned invalid ${name}. Check Activity before retrying.`);
    }
    amounts.push(value);
  }
  const [amount = 0n, fee = 0n, miner = 0n, total = 0n] = amounts;
  if (amount <= 0n) {
    throw new Error("The completed payment has no recipient amount.");
  }
  const direction = route.direction as RouteDirection;
  const txid = direction === "MAINNET_TO_PRIVATE" ? route.fundingTxid : (route.reserveWithdrawalTxid ?? route.fundingTxid);
  return {
    direction,
    amountSats: amount,
    recipient: route.destination ?? "",
    serviceFeeSats: fee,
    networkFeeSats: miner,
    totalDebitSats: total,
    feePercent: null,
    status: "COMPLETED",
    reference: routeId,
    txid: txid ?? undefined,
    authorisedMaximum: true,
    privateContributionSats: decimalSats(route.privateContributionSats) ?? 0n,
    mainnetContributionSats: decimalSats(route.mainnetContributionSats) ?? 0n,
  };
}

/** The figures of a route preview's funding sentence. */
export type FundingSplit =
  | { readonly kind: "mainnetOnly" }
  | {
      readonly kind: "split";
      readonly privateSats: bigint;
      readonly mainnetSats: bigint;
      readonly fundingFeeMaxSats: bigint;
      readonly privateFundedSats: bigint;
      readonly mainnetFundedSats: bigint;
      /** The payout's network fee of a mixed route; undefined for a private credit. */
      readonly payoutFeeSats: bigint | undefined;
    }
  | { readonly kind: "none" };

export interface SplitTerms {
  readonly direction: string | undefined;
  readonly amountSats: string | undefined;
  readonly minerFeeSats: string | undefined;
  readonly privateContributionSats: string | undefined;
  readonly mainnetContributionSats: string | undefined;
  readonly fundingFeeMaxSats: string | undefined;
}

/** Which funding sentence a route preview shows. */
export function fundingSplit(terms: SplitTerms): FundingSplit {
  const pc = decimalSats(terms.privateContributionSats ?? "0");
  const amount = decimalSats(terms.amountSats);
  if (pc === undefined || amount === undefined) {
    return { kind: "none" };
  }
  if (pc === 0n) {
    return terms.direction === "MAINNET_TO_PRIVATE" ? { kind: "mainnetOnly" } : { kind: "none" };
  }
  const privateFunded = pc < amount ? pc : amount;
  return {
    kind: "split",
    privateSats: pc,
    mainnetSats: decimalSats(terms.mainnetContributionSats) ?? 0n,
    fundingFeeMaxSats: decimalSats(terms.fundingFeeMaxSats) ?? 0n,
    privateFundedSats: privateFunded,
    mainnetFundedSats: amount - privateFunded,
    payoutFeeSats: terms.direction === "MIXED_TO_MAINNET" ? (decimalSats(terms.minerFeeSats) ?? 0n) : undefined,
  };
}
