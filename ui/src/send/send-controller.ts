// The Send screen's controller: a plain state machine the screen subscribes
// to. It owns the form, the funds check, the preview, the authorisation
// dialog, native signing, submission and the original-payment checks. Every
// await is followed by a generation check, so an edit, a security event or
// `dispose()` turns a late answer into nothing.
import { accountRegistration } from "../api/account-registration";
import type { BitcoinOperationalStatus } from "../api/client/bitcoin-status";
import { ApiRuntimeError } from "../api/runtime-error";
import { btcTextToSats, satsToBtcText } from "../payments/amounts";
import { bitcoinDestination, isValidPrivateAddress } from "../payments/address-rules";
import type { PublicBitcoinAccount } from "../native/native-wallet";
import type { DesktopSession } from "../session/service-session";
import { ListenerSet } from "../shared/listener-set";
import { sameId } from "../shared/uuid";
import type { TimerHandle, Timers } from "../shared/timers";
import { isBitcoinNetwork } from "../payments/networks";
import type { HoldCancels, ServiceHold } from "./cancels/pending-cancels";
import type { ApprovalEconomics, ApprovalPayload } from "./checks/approval";
import { approvalStillMatches, recipientOutput } from "./checks/approval";
import type { DialogMessage } from "./checks/dialog-text";
import { dialogMessage } from "./checks/dialog-text";
import { fundsCheckText, namesNoVerifiedOutputs } from "./checks/funds-text";
import { isPlainPrivate } from "./checks/quote-check";
import type { Receipt } from "./checks/receipt";
import { originalBitcoinReceipt, settledForReceipt } from "./checks/receipt";
import { decimalSats } from "./checks/sats";
import type { ShortageKind } from "./checks/shortage";
import { shortageKind } from "./checks/shortage";
import type { OfferedTier } from "./fee-policy";
import { internalFeeEnabled, offeredTiers, POLICY_MAX_AGE_MS, POLICY_REFRESH_MS, selectedTier } from "./fee-policy";
import type { PaymentRequests } from "./payment-requests";
import type { PaymentIdentity } from "./records/identity";
import { sameIdentity } from "./records/identity";
import type { StatusAnswer } from "./records/judgement";
import { acceptanceFailure, JUDGEMENT_TEXTS, judgeStatus } from "./records/judgement";
import { checkPresentation } from "./records/presentation";
import type { OriginalPaymentStore } from "./records/store";
import type { AuthorizationPreviewRequest, BitcoinSubmission, FeePolicyReply, PaymentPresentation, PreparedApproval, RouteQuote, TransferSubmission } from "./send-api";
import { checkedApproval, decodedApproval, economicsOf, englishTierName, englishTierWindow, policyVersionOf } from "./send-rules";
import { SEND_TEXTS as T } from "./send-messages";
import type { ResumedRoute } from "./routes/existing-routes";
import { ResumeRefused } from "./routes/existing-routes";
import type { SecondFactorCodes } from "./routes/route-api";
import type { ReviewedRoute, RouteContext, RouteDialogFailure, SignedRoute } from "./routes/route-chain";
import { PayoutRefused, STILL_SETTLING } from "./routes/route-chain";
import type { PayoutTerms } from "./routes/payout-signature";
import { payoutTerms } from "./routes/payout-signature";
import { ROUTE_TEXTS_EN } from "./routes/route-texts-en";
import type { Route } from "./routes/route-model";
import { displayMinerFeeSats, namesRoute, routeIdOf, routeSchema } from "./routes/route-model";
import type { FundingSplit, RouteWithdrawalReceipt } from "./routes/route-rules";
import { completedRouteReceipt, fundingSplit, routeWithdrawalReceipt } from "./routes/route-rules";
import { bindingText, isShownRoute, routeFeeBps, routeSplit } from "./routes/route-terms";
import type { RouteSessionPort } from "./routes/route-session";
import type { RouteWatchPorts, WatchedRecord } from "./routes/route-watch";
import { routeStatusAnswer } from "./routes/route-records";
import { RouteWatch } from "./routes/route-watch";
import { previewFailure, RecipientError } from "./preview/preview-failure";
import type { PaymentRequest } from "./preview/quote-review";
import { expectedNetwork, quoteReason, requireQuote, requireResumedRoute } from "./preview/quote-review";
import { privatePreview } from "./preview/private-preview";
import { quotePercent, routeQuotePercent, routeQuoteRate } from "./preview/fee-percent";
import type { DirectContext, DirectSigningPorts } from "./authorisation/direct-signing";
import { signDirect } from "./authorisation/direct-signing";
import { isEntryMistake } from "./authorisation/entry-mistake";
import type { PrivateIntent } from "./authorisation/private-intent";
import { bindingMatchesIntent, privateIntent } from "./authorisation/private-intent";
import { failureText } from "../shared/outside-text";
import { returnedToPrivate } from "./cancels/route-returned";
import { ltrIsolate } from "../i18n/bidi";

export const FUNDS_CHECK_DELAY_MS = 450;
export const FUNDS_CHECK_REPEAT_MS = 30_000;
export const SECURITY_POLL_MS = 750;
export const APPROVALS_POLL_MS = 5_000;
export const SUBMIT_LOADING_MS = 2_500;
export const APPROVAL_POLL_MS = 3_000;
export const PRESENTATION_POLL_MS = 120_000;
const WATCHED_APPROVAL_STATES: ReadonlySet<string> = new Set(["SIGNED", "BROADCASTING", "BROADCAST", "CONFLICTED"]);

export type TransferType = "private" | "bitcoin";
export type FundingSource = "private-first" | "mainnet-only";
export type Phase = "compose" | "preview" | "success";

export interface SendForm {
  readonly transferType: TransferType;
  readonly amount: string;
  readonly recipient: string;
  readonly feeTierId: string | undefined;
}

export interface FundsRecord {
  readonly fingerprint: string;
  readonly state: "checking" | "client-check" | "ready" | "blocked";
  readonly quote?: RouteQuote;
  readonly message?: string;
  readonly fundsNoticeKind?: ShortageKind;
}

export interface FundsNotice {
  readonly kind: ShortageKind;
  readonly requested: string | null;
  readonly available: string | null;
  readonly fingerprint: string;
}

/** What a route's preview shows besides the common figures. */
export interface RoutePreviewFacts {
  readonly direction: string;
  readonly split: FundingSplit;
  /** The original payment taken up again, not a new route. */
  readonly resumed: boolean;
}

export interface PreparedPreview {
  readonly kind: "private" | "bitcoinClient" | "balanceRoute";
  readonly recipient: string;
  readonly amountSats: string;
  readonly serviceFeeSats: string;
  readonly minerFeeSats: string;
  readonly totalDeductedSats: string;
  readonly changeSats: string | null;
  readonly feeBps: number;
  readonly feePercent: number;
  readonly tierName: string;
  readonly selectedTierId: string;
  readonly estimatedWindow: string;
  readonly completionDelaySeconds: number;
  readonly timingText: string;
  readonly internalFeeEnabled: boolean;
  readonly feeRateGbpMinorPerBtc: string;
  readonly feePolicyVersion: string;
  readonly feeExemptionRevision?: string;
  readonly feeExempt?: boolean;
  readonly network: string;
  readonly approvalExpiresAt: number | null;
  readonly route?: RoutePreviewFacts;
}

export interface CurrentApproval {
  readonly approval: PreparedApproval;
  readonly payload: ApprovalPayload;
  readonly state: string;
  readonly txid: string | null;
  readonly expiresAtMs: number;
  /** The server wallet it was prepared for: only that wallet's session cancels or reads it. */
  readonly walletId: string;
}

export type AuthenticatorState = "loading" | "on" | "off" | "unknown";

export interface DialogState {
  readonly kind: "private" | "bitcoinClient" | "balanceRoute";
  /** The route's payout this signature authorises, when it is not the funding's. */
  readonly payout?: PayoutTerms;
  readonly authenticator: AuthenticatorState;
  readonly busy: boolean;
  readonly error: DialogMessage | null;
}

/** The dialog's payout member for `route`: present only when its next signature is the payout's. */
function optionalPayout(route: RouteContext): { readonly payout?: PayoutTerms } {
  const payout = payoutTerms(route);
  return payout === undefined ? {} : { payout };
}

export type { Receipt } from "./checks/receipt";

export interface SendSnapshot {
  readonly phase: Phase;
  readonly form: SendForm;
  readonly maxFlag: boolean;
  readonly fundingSource: FundingSource;
  readonly recipientError: string | null;
  readonly funds: FundsRecord | null;
  readonly fundsNotice: FundsNotice | null;
  readonly policy: FeePolicyReply | null;
  readonly policyFetchedAt: number | null;
  readonly bitcoinStatus: BitcoinOperationalStatus | null;
  readonly watchOnly: boolean | null;
  readonly preview: PreparedPreview | null;
  readonly approval: CurrentApproval | null;
  readonly dialog: DialogState | null;
  readonly previewBusy: boolean;
  readonly maxBusy: boolean;
  readonly submitting: boolean;
  readonly loading: boolean;
  readonly checking: boolean;
  readonly openingCheck: boolean;
  readonly record: PaymentIdentity | null;
  readonly recordError: string | null;
  /** Stores of this wallet that cannot be read; the user may set them aside. */
  readonly unreadableStores: boolean;
  readonly statusMessage: string | null;
  readonly receipt: Receipt | null;
  /** The verified receipt of a Bitcoin payment reopened from Activity. */
  readonly urlReceipt: Receipt | null;
  /** The last answer for a route that is the original payment. */
  readonly route: Route | null;
  /** The verified receipt of a route whose Bitcoin payout reached the network. */
  readonly routeReceipt: RouteWithdrawalReceipt | null;
  /** The original route is being taken up again: its preview replaces the status views. */
  readonly resuming: boolean;
  /** A resume or cancel of the original route is running. */
  readonly routeBusy: boolean;
  /** A cancel of an approval or route of this wallet has not been answered yet: its funds may still show as reserved. */
  readonly holdReleasing: boolean;
  /** The original route the user just called off, with what its kept terms say went back to the private balance. */
  readonly routeCancelled: { readonly returnedSats: string | null } | null;
}

/** The native commands the Send screen uses. */
export interface SendNative {
  isWatchOnly(): Promise<boolean>;
  publicBitcoinAccount(network: string): Promise<PublicBitcoinAccount>;
  authorizeSend(binding: string, password: string): Promise<string>;
  signAuthorizedTransaction(intent: PrivateIntent, binding: string, capability: string, authorization: string): Promise<string>;
  signAuthorizedApprovedBitcoin(
    envelope: { payloadBase64: string; signatureBase64: string },
    psbt: string,
    binding: string,
    capability: string,
    authorization: string,
  ): Promise<string>;
  securityState(): Promise<string>;
  /** Resolves to the unsubscribe function. */
  onSecurityChange(handler: () => void): Promise<() => void>;
}

export interface SendEnvironment {
  readonly requests: PaymentRequests;
  readonly native: SendNative;
  readonly session: () => Promise<DesktopSession>;
  readonly readWithSession: <R>(task: (session: DesktopSession) => Promise<R>) => Promise<R>;
  readonly desktop: boolean;
  readonly isNormalAccessCurrent: () => boolean;
  readonly storage: OriginalPaymentStore;
  readonly timers: Timers;
  readonly now: () => number;
  readonly randomUUID: () => string;
  readonly refreshQueries: () => void;
  readonly toast: (title: string, description: string) => void;
  readonly navigate: (path: string) => void;
  /**
   * The cancels of a server wallet's holds (approvals, challenges, routes
   * never signed), sent with that wallet's session as it is when they go
   * out, and kept until the service answers them.
   */
  readonly cancels: (walletId: string) => HoldCancels;
  /**
   * The balance routes of the signed-in wallet, whose authorising, signing
   * and submitting calls pass `gate`; without it a payment that needs a
   * route stops at its preview.
   */
  readonly routes?: (session: DesktopSession, gate: () => void) => RouteSessionPort;
}

export interface SendOptions {
  /** The signed-in wallet's server id, or null. */
  readonly walletId: string | null;
  readonly recoveryOnly: boolean;
  readonly query: { readonly payment?: string; readonly kind?: string };
}

export type { PrivateIntent } from "./authorisation/private-intent";

type AuthContext =
  | { readonly kind: "private"; readonly session: DesktopSession; readonly intent: PrivateIntent }
  | { readonly kind: "bitcoinClient"; readonly session: DesktopSession; readonly approval: CurrentApproval }
  | { readonly kind: "balanceRoute"; readonly session: DesktopSession; readonly route: RouteContext };

interface SignedResult {
  readonly kind: "private" | "bitcoinClient" | "balanceRoute";
  readonly walletId: string;
  readonly operationId: string;
  readonly direction: string;
  /** The exact submission; a retry sends these same bytes. */
  readonly bitcoin?: BitcoinSubmission;
  readonly transfer?: TransferSubmission;
  readonly route?: SignedRoute;
  readonly preview: PreparedPreview;
}

/** The send-authorisation challenge the service opened, with the wallet whose session opened it. */
interface HeldChallenge {
  readonly challengeId: string;
  readonly binding: string;
  readonly walletId: string;
}

interface PaymentIdentityIds {
  readonly paymentIntentId: string;
  readonly nonce: string;
  readonly idempotencyKey: string;
}

const EMPTY_FORM: SendForm = { transferType: "private", amount: "", recipient: "", feeTierId: undefined };

function initialSnapshot(): SendSnapshot {
  return {
    phase: "compose",
    form: EMPTY_FORM,
    maxFlag: false,
    fundingSource: "private-first",
    recipientError: null,
    funds: null,
    fundsNotice: null,
    policy: null,
    policyFetchedAt: null,
    bitcoinStatus: null,
    watchOnly: null,
    preview: null,
    approval: null,
    dialog: null,
    previewBusy: false,
    maxBusy: false,
    submitting: false,
    loading: false,
    checking: false,
    openingCheck: false,
    record: null,
    recordError: null,
    unreadableStores: false,
    statusMessage: null,
    receipt: null,
    urlReceipt: null,
    route: null,
    routeReceipt: null,
    resuming: false,
    routeBusy: false,
    holdReleasing: false,
    routeCancelled: null,
  };
}

/** Whether the desktop can sign a Bitcoin send on the service's configured network. */
export function clientSigningAvailable(status: BitcoinOperationalStatus | null, desktop: boolean): boolean {
  if (!desktop || status === null) {
    return false;
  }
  const network = status.configuredNetwork;
  const sendOn = status.nonCustodialSendEnabled === true;
  return (
    status.available &&
    status.chain === network &&
    status.chainCurrent &&
    (status.nonCustodialEnabled === true || (network === "mainnet" && sendOn)) &&
    (network === "regtest" || network === "signet" || (network === "mainnet" && sendOn))
  );
}

/** Whether the Bitcoin choice of the form is enabled. */
export function bitcoinChoiceEnabled(status: BitcoinOperationalStatus | null, desktop: boolean): boolean {
  return (
    clientSigningAvailable(status, desktop) ||
    (desktop && status !== null && status.available && status.chain === status.configuredNetwork && status.chainCurrent)
  );
}

export class SendController {
  readonly #env: SendEnvironment;
  readonly #options: SendOptions;
  readonly #listeners = new ListenerSet();
  #state: SendSnapshot = initialSnapshot();
  #disposed = false;
  #generation = 0;
  #destinationGeneration = 0;
  #authGeneration = 0;
  #securityChanged = false;
  #identity: PaymentIdentityIds;
  #termsKey: string | null = null;
  #context: AuthContext | null = null;
  #authPreview: HeldChallenge | null = null;
  #signed: SignedResult | null = null;
  #lastStatus: StatusAnswer | null = null;
  #presentation: PaymentPresentation | null = null;
  #fundsTimer: TimerHandle | undefined;
  #fundsRun = 0;
  #stops: Array<() => void> = [];
  #recordFromUrl = false;
  #routes: RouteSessionPort | null = null;
  #resumed: ResumedRoute | null = null;
  /** Set when a mistyped password or code cancelled the authorisation; the route context it had, if any. */
  #mistyped: { readonly route: RouteContext | null } | null = null;
  #inputBlocked = false;

  constructor(env: SendEnvironment, options: SendOptions) {
    this.#env = env;
    this.#options = options;
    this.#identity = this.#newIdentity();
  }

  readonly subscribe = (listener: () => void): (() => void) => this.#listeners.add(listener);
  readonly snapshot = (): SendSnapshot => this.#state;

  get walletId(): string | null {
    return this.#options.walletId;
  }

  get recoveryOnly(): boolean {
    return this.#options.recoveryOnly;
  }

  get tiers(): readonly OfferedTier[] {
    return offeredTiers(this.#state.policy ?? undefined);
  }

  get selectedTier(): OfferedTier | undefined {
    return selectedTier(this.tiers, this.#state.form.feeTierId);
  }

  /** The selected tier's fee percent as the form shows it (see `tierPercent`); undefined without a tier. */
  get selectedTierPercent(): number | undefined {
    const tier = this.selectedTier;
    return tier === undefined ? undefined : this.tierPercent(tier);
  }

  /**
   * The fee percent the form shows for an offered tier: for the selected
   * one, once the funds check holds a quote for the form as it is, the
   * percent that quote's preview shows (what it charges); else the tier's
   * own rate.
   */
  tierPercent(offered: OfferedTier): number {
    const funds = this.#state.funds;
    if (offered.id !== this.selectedTier?.id || funds?.state !== "ready" || funds.quote === undefined || funds.fingerprint !== this.fingerprint()) {
      return offered.feePercent;
    }
    return quotePercent(funds.quote, offered.feeBps);
  }

  get clientSigning(): boolean {
    return clientSigningAvailable(this.#state.bitcoinStatus, this.#env.desktop);
  }

  /** The payment identity the next private transfer carries (tests read it). */
  get paymentIdentity(): PaymentIdentityIds {
    return this.#identity;
  }

  #set(patch: Partial<SendSnapshot>): void {
    if (this.#disposed) {
      return;
    }
    this.#state = { ...this.#state, ...patch };
    this.#listeners.notify();
  }

  #newIdentity(): PaymentIdentityIds {
    return { paymentIntentId: this.#env.randomUUID(), nonce: this.#env.randomUUID(), idempotencyKey: this.#env.randomUUID() };
  }

  // ------------------------------------------------------------ lifecycle

  /** Reads the original payment, the local wallet, the status and the policy, and starts the polls. */
  start(): void {
    const walletId = this.#options.walletId;
    if (walletId !== null) {
      try {
        const query = new URLSearchParams();
        for (const [name, value] of Object.entries(this.#options.query)) {
          if (value !== undefined) {
            query.set(name, value);
          }
        }
        const record = this.#env.storage.selectFromUrl(walletId, query);
        this.#recordFromUrl = record !== null && this.#options.query.payment !== undefined;
        this.#set({ record });
      } catch (error) {
        this.#set({ recordError: failureText(error), unreadableStores: this.#env.storage.unreadableStores(walletId).length > 0 });
      }
    }
    const generation = this.#generation;
    void this.#env.requests.bitcoinStatus().then(
      (bitcoinStatus) => {
        if (generation === this.#generation) {
          this.#set({ bitcoinStatus });
          this.#scheduleFundsCheck();
        }
      },
      () => undefined,
    );
    void this.#env.native.isWatchOnly().then(
      (watchOnly) => generation === this.#generation && this.#set({ watchOnly }),
      () => generation === this.#generation && this.#set({ watchOnly: false }),
    );
    if (walletId !== null) {
      // Cancels an earlier visit left unanswered go again as the screen opens; beside the funds
      // it is said while one of a hold of funds is still unanswered.
      const cancels = this.#env.cancels(walletId);
      const releasing = () => {
        if (cancels.releasing() !== this.#state.holdReleasing) {
          this.#set({ holdReleasing: cancels.releasing() });
        }
      };
      this.#stops.push(cancels.subscribe(releasing));
      releasing();
      void cancels.flush();
      void this.#fetchPolicy();
      this.#every(POLICY_REFRESH_MS, () => void this.#fetchPolicy());
      this.#every(FUNDS_CHECK_REPEAT_MS, () => {
        if (cancels.releasing()) {
          void cancels.retryUnanswered();
        }
        if (this.#state.phase === "compose") {
          this.#scheduleFundsCheck(true);
        }
      });
    }
    if (this.#env.desktop) {
      let unsubscribe: (() => void) | undefined;
      void this.#env.native
        .onSecurityChange(() => this.securityEvent())
        .then((stop) => {
          if (this.#disposed) {
            stop();
          } else {
            unsubscribe = stop;
          }
        });
      this.#stops.push(() => unsubscribe?.());
      this.#every(SECURITY_POLL_MS, () => void this.#pollSecurity());
    }
    const record = this.#state.record;
    if (record !== null && record.kind === "bitcoinClient" && !this.#recordFromUrl && !this.#options.recoveryOnly) {
      void this.#openingCheck(record);
    }
    if (record !== null && record.kind === "bitcoinClient" && this.#recordFromUrl) {
      this.#set({ openingCheck: true });
      void this.#urlReceiptCheck(record);
      this.#every(APPROVALS_POLL_MS, () => void this.#urlReceiptCheck(record));
    }
    if (walletId !== null) {
      this.#every(APPROVAL_POLL_MS, () => void this.#pollApproval());
      if (!this.#options.recoveryOnly) {
        void this.#watchPresentation();
        this.#every(PRESENTATION_POLL_MS, () => void this.#watchPresentation());
      }
      if (this.#env.routes !== undefined) {
        const watch = new RouteWatch(this.#watchPorts(walletId));
        watch.start();
        this.#stops.push(() => watch.dispose());
      }
    }
  }

  // ------------------------------------------------------------ balance routes

  /** The wallet's route session, made once from its desktop session. */
  #routesFor(session: DesktopSession): RouteSessionPort {
    const make = this.#env.routes;
    if (make === undefined) {
      throw new Error(T.authorisationExpired);
    }
    this.#routes ??= make(session, () => this.#accessGate());
    return this.#routes;
  }

  async #routeSession(): Promise<RouteSessionPort> {
    return this.#routes ?? this.#routesFor(await this.#env.session());
  }

  #watchPorts(walletId: string): RouteWatchPorts {
    const routeIdentity = (operationId: string): PaymentIdentity => ({ walletId, kind: "balanceRoute", operationId });
    return {
      timers: this.#env.timers,
      busy: () => {
        const s = this.#state;
        return this.#disposed || this.#context !== null || s.dialog !== null || s.submitting || s.checking || s.routeBusy || s.resuming;
      },
      readRecord: (): WatchedRecord => {
        const record = this.#env.storage.readRecord(walletId);
        if (record === null) {
          return { kind: "none" };
        }
        return record.kind === "balanceRoute" ? { kind: "route", routeId: record.operationId } : { kind: "other" };
      },
      readRoute: async (routeId) => (await this.#routeSession()).read(routeId),
      readActive: async () => (await this.#routeSession()).active(),
      inHistory: (routeId) => this.#env.storage.readHistory(walletId).some((entry) => sameIdentity(entry, routeIdentity(routeId))),
      released: async (routeId) => {
        const identity = routeIdentity(routeId);
        const presentation = await this.#env.readWithSession(async (session) => {
          if (session.walletId !== walletId) {
            throw new Error("Original payment belongs to another wallet.");
          }
          return this.#env.requests.presentation(session.accessToken, identity);
        });
        const checked = checkPresentation(identity, presentation);
        return checked.ok && checked.released;
      },
      recordToHistory: (route) => {
        const routeId = routeIdOf(route);
        if (routeId !== undefined) {
          this.#env.storage.appendToHistory(routeIdentity(routeId));
        }
      },
      adopt: (route, message) => {
        const routeId = routeIdOf(route);
        if (routeId === undefined) {
          return;
        }
        const identity = routeIdentity(routeId);
        this.#env.storage.writeRecord(identity);
        this.#set({ record: identity, route, statusMessage: message });
      },
      finish: (routeId, route) => {
        if (this.#shownRoute(routeId)) {
          this.#routeFinished(routeIdentity(routeId), route);
        }
      },
      show: (route) => {
        const routeId = routeIdOf(route);
        if (routeId !== undefined && this.#shownRoute(routeId)) {
          this.#set({ route });
        }
      },
      fail: (message) => {
        if (this.#state.record?.kind === "balanceRoute") {
          this.#set({ statusMessage: message });
        }
      },
    };
  }

  #shownRoute(routeId: string): boolean {
    const record = this.#state.record;
    return record !== null && record.kind === "balanceRoute" && sameId(record.operationId, routeId);
  }

  /**
   * A recorded route that completed, was cancelled or is gone: a completed
   * route's receipt when its figures hold, the record moved to the history,
   * and the record cleared when the judgement closes it. A receipt that
   * cannot be built leaves the route recorded with the reason.
   */
  #routeFinished(identity: PaymentIdentity, route: Route | null): void {
    try {
      if (route === null) {
        throw new Error("Unable to check the original payment.");
      }
      const answer = routeStatusAnswer(route);
      const judgement = judgeStatus(identity, answer);
      if (route.state === "CANCELLED") {
        this.#env.storage.moveToHistory(identity, answer);
        this.#closedWithoutCompletion(judgement.state ?? "CANCELLED");
        return;
      }
      if (route.direction === "MAINNET_TO_PRIVATE") {
        const receipt = privateCreditReceipt(route, identity.operationId);
        this.#env.storage.moveToHistory(identity, answer);
        this.#succeed(receipt);
        return;
      }
      const receipt = routeWithdrawalReceipt(route, identity);
      if (receipt === undefined) {
        throw new Error("Payment delivery is not yet verified. No success receipt can be shown.");
      }
      this.#env.storage.moveToHistory(identity, answer);
      this.#succeed(null, receipt);
    } catch (error) {
      this.#set({ route, statusMessage: failureText(error) });
    }
  }

  /** "Review and resume original payment" (or continue): the recorded route's preview, checked by the service. */
  async resumeOriginal(): Promise<void> {
    await this.#onRecordedRoute(
      async (record, generation, routes, walletId) => {
        // The route is checked on this network before anything is asked for it.
        const network = (this.#state.bitcoinStatus ?? (await this.#bitcoinStatusFresh(generation))).configuredNetwork;
        // The route's figures, binding, network and signed terms are checked there before it is shown.
        const resumed = await this.#gated(generation, () => routes.resume(record.operationId, walletId, network)).catch(
          (error: unknown) => {
            throw generation === this.#generation ? this.#refusedResume(error) : error;
          },
        );
        const route = resumed.operation;
        const amount = decimalSats(route.amountSats);
        this.#resumed = resumed;
        this.#destinationGeneration += 1;
        this.#set({
          resuming: true,
          route,
          form: {
            ...this.#state.form,
            transferType: route.direction === "MAINNET_TO_PRIVATE" ? "private" : "bitcoin",
            recipient: route.destination ?? "",
            amount: amount === undefined ? "" : satsToBtcText(amount),
          },
          preview: resumedPreview(resumed),
          phase: "preview",
        });
      },
      ["Original payment cannot yet be resumed", "Check the original operation again."],
    );
  }

  /**
   * A route refused when taken up again, its terms not the ones it was
   * signed under (or none kept): any resumed preview is left and the
   * record's view says what the user can do. Answers the error to show;
   * any other error as it is.
   */
  #refusedResume(error: unknown): unknown {
    if (!(error instanceof ResumeRefused)) {
      return error;
    }
    const text = error.unreviewed ? ROUTE_TEXTS_EN.resumeTermsUnkept : ROUTE_TEXTS_EN.resumeTermsChanged;
    this.#resumed = null;
    this.#destinationGeneration += 1;
    this.#set({ resuming: false, preview: null, phase: "compose", statusMessage: text });
    return new Error(text);
  }

  /** "Back to original payment": leaves the resumed preview. */
  backToOriginal(): void {
    if (this.#state.dialog !== null || this.#state.submitting) {
      return;
    }
    this.#resumed = null;
    this.#destinationGeneration += 1;
    this.#set({ resuming: false, preview: null, phase: "compose" });
    void this.#cancelAuthorization();
  }

  /**
   * "Cancel original unsigned payment": closes the record only once the service reads the route back cancelled,
   * then says what went back to the private balance by the terms kept for the route (read before the record
   * closes, which forgets them), or in general words when they cannot tell.
   */
  async cancelOriginalRoute(): Promise<void> {
    await this.#onRecordedRoute(
      async (record, generation, routes, walletId) => {
        const returned = returnedToPrivate(this.#env.storage.signedTerms.read(walletId, record.operationId), this.#state.route);
        await this.#gated(generation, () => routes.cancel(record.operationId));
        this.#resetAfterRecord();
        this.#set({ routeCancelled: { returnedSats: returned === undefined ? null : returned.toString() } });
      },
      ["Original payment remains pending", "Check the original payment before retrying."],
    );
  }

  /**
   * Runs `action` on the recorded route, one action at a time and never while a payment is being submitted,
   * checked or authorised; a failure of the current generation becomes a toast with `failure`'s title and, when
   * the error has no text, its fallback text.
   */
  async #onRecordedRoute(
    action: (record: PaymentIdentity, generation: number, routes: RouteSessionPort, walletId: string) => Promise<void>,
    failure: readonly [title: string, fallback: string],
  ): Promise<void> {
    const s = this.#state;
    const record = s.record;
    if (record?.kind !== "balanceRoute" || this.#options.recoveryOnly || s.routeBusy || s.submitting || s.checking || s.dialog !== null) {
      return;
    }
    const generation = this.#generation;
    this.#set({ routeBusy: true });
    try {
      this.#gate(generation);
      const session = await this.#walletSession();
      await action(record, generation, this.#routesFor(session), session.walletId);
    } catch (error) {
      if (generation === this.#generation) {
        const text = failureText(error);
        this.#env.toast(failure[0], text === "" ? failure[1] : text);
      }
    } finally {
      if (generation === this.#generation) {
        this.#set({ routeBusy: false });
      }
    }
  }

  /** A Bitcoin payment reopened from Activity shows its receipt once the service's account of it is verified. */
  async #urlReceiptCheck(record: PaymentIdentity): Promise<void> {
    if (this.#state.urlReceipt !== null) {
      return;
    }
    const generation = this.#generation;
    try {
      const [status, approvals] = await this.#env.readWithSession(async (session) => {
        if (!sameId(session.walletId, record.walletId)) {
          throw new Error("The active wallet changed.");
        }
        return Promise.all([
          this.#env.requests.approval(session.accessToken, record.operationId),
          this.#env.requests.approvals(session.accessToken),
        ]);
      });
      this.#statusGate(generation);
      const receipt = originalBitcoinReceipt(record, status, approvals);
      if (receipt.ok) {
        this.#lastStatus = status;
        this.#set({ urlReceipt: receipt.value });
      }
    } catch {
      // Not verified yet: the status view stays and the next tick asks again.
    } finally {
      if (generation === this.#generation) {
        this.#set({ openingCheck: false });
      }
    }
  }

  /** The current approval's own state while the network may still move it. */
  async #pollApproval(): Promise<void> {
    const approval = this.#state.approval;
    if (approval === null || !WATCHED_APPROVAL_STATES.has(approval.state)) {
      return;
    }
    const generation = this.#generation;
    try {
      const answer = await this.#env.readWithSession(async (session) => {
        if (session.walletId !== approval.walletId) {
          throw new Error("The active wallet changed.");
        }
        return this.#env.requests.approval(session.accessToken, approval.approval.approvalId);
      });
      const current = this.#state.approval;
      if (generation !== this.#generation || current?.approval.approvalId !== approval.approval.approvalId || answer.state === undefined) {
        return;
      }
      this.#updateApproval(answer.state, answer.txid ?? current.txid);
      if ((answer.state === "BROADCAST" || answer.state === "CONFIRMED") && answer.state !== approval.state) {
        this.#env.refreshQueries();
      }
    } catch {
      // The next tick asks again.
    }
  }

  /** An original payment the service no longer shows on Send is released from it. */
  async #watchPresentation(): Promise<void> {
    const s = this.#state;
    const record = s.record;
    if (record === null || s.submitting || s.checking || s.previewBusy || s.dialog !== null) {
      return;
    }
    const generation = this.#generation;
    try {
      const presentation = await this.#env.readWithSession(async (session) => {
        if (!sameId(session.walletId, record.walletId)) {
          throw new Error("The active wallet changed.");
        }
        return this.#env.requests.presentation(session.accessToken, record);
      });
      this.#statusGate(generation);
      const current = this.#state.record;
      if (current === null || !sameIdentity(current, record)) {
        return;
      }
      this.#presentation = presentation;
      const checked = checkPresentation(record, presentation);
      if (!checked.ok || !checked.released) {
        return;
      }
      if (checked.reason === "EXTERNAL_THREE_HOURS" && this.#recordFromUrl) {
        return;
      }
      this.#env.storage.releaseByPresentation(record, presentation);
      this.#resetAfterRecord();
      this.#env.navigate("/send");
    } catch {
      // A failed read keeps the record; the next tick asks again.
    }
  }

  /**
   * Sets the wallet's unreadable payment stores aside (kept under quarantine
   * keys for support) so Send can be used again; only after the user confirmed.
   */
  setAsideUnreadableStores(): void {
    const walletId = this.#options.walletId;
    if (walletId === null || !this.#state.unreadableStores) {
      return;
    }
    try {
      this.#env.storage.quarantineUnreadable(walletId);
      const record = this.#env.storage.readRecord(walletId);
      this.#set({ record, recordError: null, unreadableStores: false });
    } catch (error) {
      this.#set({ recordError: failureText(error), unreadableStores: this.#env.storage.unreadableStores(walletId).length > 0 });
    }
  }

  /** Cancels what the service holds for this screen and stops every timer. */
  dispose(): void {
    if (this.#disposed) {
      return;
    }
    void this.#cancelEverything();
    this.#disposed = true;
    this.#generation += 1;
    this.#clearFundsTimer();
    for (const stop of this.#stops) {
      stop();
    }
    this.#stops = [];
    this.#listeners.clear();
  }

  #every(ms: number, callback: () => void): void {
    const handle = this.#env.timers.setInterval(callback, ms);
    this.#stops.push(() => this.#env.timers.clearInterval(handle));
  }

  // ------------------------------------------------------------ gates

  /** The normal-access gate around every payment request and native call. */
  #gate(generation: number): void {
    if (
      this.#disposed ||
      generation !== this.#generation ||
      this.#securityChanged ||
      this.#options.recoveryOnly ||
      (this.#env.desktop && !this.#env.isNormalAccessCurrent())
    ) {
      throw new Error(T.normalAccess);
    }
  }

  /** The gate inside a route's steps, which outlive no security event, lock or loss of access. */
  #accessGate(): void {
    if (this.#disposed || this.#securityChanged || this.#options.recoveryOnly || (this.#env.desktop && !this.#env.isNormalAccessCurrent())) {
      throw new Error(T.normalAccess);
    }
  }

  /** Status reads and cancels pass in recovery-only mode too; they still stop on a security event. */
  #statusGate(generation: number): void {
    if (this.#disposed || generation !== this.#generation || this.#securityChanged) {
      throw new Error(T.normalAccess);
    }
  }

  async #gated<R>(generation: number, work: () => Promise<R>): Promise<R> {
    this.#gate(generation);
    const result = await work();
    this.#gate(generation);
    return result;
  }

  #checkDestination(destination: number): void {
    if (destination !== this.#destinationGeneration) {
      throw new Error(T.destinationChanged);
    }
  }

  async #walletSession(): Promise<DesktopSession> {
    const session = await this.#env.session();
    if (session.walletId !== this.#options.walletId || !session.mfaComplete) {
      throw new ApiRuntimeError("AUTHENTICATION_FAILED", T.sessionNeedsVerification, { endpoint: "" }, "SESSION_INVALID");
    }
    return session;
  }

  // ------------------------------------------------------------ cancelling

  /** Drops the authorisation and cancels its challenge at the service. */
  #cancelAuthorization(): Promise<void> {
    const preview = this.#authPreview;
    this.#authPreview = null;
    this.#context = null;
    this.#signed = null;
    this.#authGeneration += 1;
    if (preview === null) {
      return Promise.resolve();
    }
    return this.#cancelChallenge(preview);
  }

  /** Also cancels the current unsigned approval. */
  #cancelEverything(): Promise<void> {
    const pending: Array<Promise<void>> = [this.#cancelAuthorization()];
    this.#routes?.drop();
    const approval = this.#state.approval;
    if (approval !== null) {
      this.#set({ approval: null });
      // Signed and handed to the service, the approval is the original payment's (its record
      // stands until the service's answer is checked): calling it off could undo what was signed.
      if (approval.state === "ISSUED" && !this.#recordOwns(approval)) {
        pending.push(this.#cancelHold(approval.walletId, { kind: "approval", id: approval.approval.approvalId }));
      }
    }
    return Promise.all(pending).then(() => undefined);
  }

  /** Whether the original-payment record is the payment that signed `approval`. */
  #recordOwns(approval: CurrentApproval): boolean {
    const record = this.#state.record;
    return (
      record !== null &&
      record.kind === "bitcoinClient" &&
      sameId(record.walletId, approval.walletId) &&
      sameId(record.operationId, approval.approval.approvalId)
    );
  }

  #cancelChallenge(held: HeldChallenge): Promise<void> {
    return this.#cancelHold(held.walletId, { kind: "challenge", id: held.challengeId });
  }

  /** Cancels a hold of `walletId` at the service; one left unanswered is kept and sent again later, never shown. */
  #cancelHold(walletId: string, hold: ServiceHold): Promise<void> {
    return this.#env.cancels(walletId).cancel(hold).catch(() => undefined);
  }

  // ------------------------------------------------------------ form

  /** A user's edit: new destination generation, back to compose, everything outstanding cancelled. */
  edit(patch: Partial<SendForm>): void {
    if (this.#state.submitting) {
      return;
    }
    this.#destinationGeneration += 1;
    this.#set({
      form: { ...this.#state.form, ...patch },
      maxFlag: false,
      preview: null,
      phase: this.#state.phase === "success" ? "success" : "compose",
      recipientError: null,
      dialog: null,
      routeCancelled: null,
    });
    void this.#cancelEverything();
    this.#scheduleFundsCheck();
  }

  setFundingSource(fundingSource: FundingSource): void {
    if (this.#state.submitting || fundingSource === this.#state.fundingSource) {
      return;
    }
    this.#destinationGeneration += 1;
    this.#set({ fundingSource, maxFlag: false, preview: null, phase: "compose", dialog: null, routeCancelled: null });
    void this.#cancelEverything();
    this.#scheduleFundsCheck();
  }

  /** A recipient picked from the contacts: only in compose with nothing in progress. */
  pickRecipient(address: string): void {
    const s = this.#state;
    if (s.phase !== "compose" || s.previewBusy || s.maxBusy || s.submitting || s.dialog !== null) {
      return;
    }
    this.edit({ recipient: address });
  }

  /** Back from the preview to the form. */
  backToEdit(): void {
    if (this.#state.dialog !== null || this.#state.submitting) {
      return;
    }
    this.#destinationGeneration += 1;
    this.#set({ phase: "compose", preview: null });
    void this.#cancelEverything();
  }

  closeFundsNotice(): void {
    this.#set({ fundsNotice: null });
  }

  /** Reopens the funds notice of the current blocked check. */
  showFundsNotice(): void {
    const funds = this.#state.funds;
    if (funds?.fundsNoticeKind !== undefined && funds.fingerprint === this.fingerprint()) {
      this.#set({ fundsNotice: this.#notice(funds.fundsNoticeKind, null) });
    }
  }

  // ------------------------------------------------------------ fee policy

  async #fetchPolicy(): Promise<void> {
    const generation = this.#generation;
    try {
      const session = await this.#env.session();
      const policy = await this.#env.requests.feePolicy(session.accessToken);
      if (generation !== this.#generation) {
        return;
      }
      const previous = this.#state.policy;
      this.#set({ policy, policyFetchedAt: this.#env.now() });
      this.#afterPolicyFetch(previous, policy);
      this.#scheduleFundsCheck();
    } catch {
      if (generation === this.#generation) {
        this.#set({ policy: null, policyFetchedAt: null });
      }
    }
  }

  /**
   * A new policy version cancels what was reviewed, but never under an open
   * dialog or a running submission, and never a signed result whose
   * original-payment record still stands: "retry same operation" needs it.
   */
  #afterPolicyFetch(previous: FeePolicyReply | null, next: FeePolicyReply): void {
    const s = this.#state;
    if (s.dialog !== null || s.submitting || this.#holdsSignedRecord()) {
      return;
    }
    if (previous !== null && String(previous.version) !== String(next.version) && (s.preview !== null || s.approval !== null)) {
      this.#destinationGeneration += 1;
      this.#set({ preview: null, phase: s.phase === "preview" ? "compose" : s.phase });
      void this.#cancelEverything();
    }
  }

  // ------------------------------------------------------------ funds check

  /** The compact JSON that names what a funds check was for. */
  fingerprint(): string {
    const s = this.#state;
    return JSON.stringify({
      walletId: this.#options.walletId,
      type: s.form.transferType,
      recipient: s.form.recipient.trim(),
      amount: s.form.amount,
      tierId: this.selectedTier?.id ?? null,
      policyVersion: s.policy === null ? null : String(s.policy.version),
      externalFundingSource: s.form.transferType === "bitcoin" ? s.fundingSource : null,
    });
  }

  retryFundsCheck(): void {
    this.#scheduleFundsCheck(true);
  }

  /** The screen's own field rules refuse what is typed: no funds check runs for it until it is corrected. */
  setInputBlocked(blocked: boolean): void {
    if (blocked !== this.#inputBlocked) {
      this.#inputBlocked = blocked;
      this.#scheduleFundsCheck();
    }
  }

  #clearFundsTimer(): void {
    if (this.#fundsTimer !== undefined) {
      this.#env.timers.clearTimeout(this.#fundsTimer);
      this.#fundsTimer = undefined;
    }
  }

  #recipientValid(): boolean {
    const s = this.#state;
    const recipient = s.form.recipient.trim();
    if (s.form.transferType === "private") {
      return isValidPrivateAddress(recipient);
    }
    const network = s.bitcoinStatus?.configuredNetwork;
    return network !== undefined && bitcoinDestination(recipient, network).ok;
  }

  #scheduleFundsCheck(force = false): void {
    const s = this.#state;
    const fingerprint = this.fingerprint();
    if (!force && s.funds !== null && s.funds.fingerprint === fingerprint && s.funds.state !== "checking") {
      return;
    }
    this.#clearFundsTimer();
    const run = ++this.#fundsRun;
    const sats = btcTextToSats(s.form.amount);
    if (
      this.#options.walletId === null ||
      s.policy === null ||
      s.form.recipient.trim() === "" ||
      sats === undefined ||
      sats <= 0n ||
      this.#inputBlocked ||
      !this.#recipientValid()
    ) {
      this.#set({ funds: null });
      return;
    }
    if (s.form.transferType === "bitcoin" && s.fundingSource === "mainnet-only") {
      this.#set({ funds: { fingerprint, state: "client-check" } });
      return;
    }
    this.#set({ funds: { fingerprint, state: "checking" } });
    this.#fundsTimer = this.#env.timers.setTimeout(() => {
      this.#fundsTimer = undefined;
      void this.#runFundsCheck(run, fingerprint, sats);
    }, FUNDS_CHECK_DELAY_MS);
  }

  async #runFundsCheck(run: number, fingerprint: string, sats: bigint): Promise<void> {
    const generation = this.#generation;
    const current = () => run === this.#fundsRun && generation === this.#generation && fingerprint === this.fingerprint();
    try {
      const session = await this.#walletSession();
      if (this.#state.form.transferType === "bitcoin") {
        const summary = await this.#env.requests.walletSummary(session.accessToken);
        if (!current()) {
          return;
        }
        if (summary.availableSats === "0") {
          this.#set({ funds: { fingerprint, state: "client-check" } });
          return;
        }
      }
      const quote = await this.#gated(generation, () =>
        this.#env.requests.routePreview(session.accessToken, this.#routeRequest(sats)),
      );
      if (!current()) {
        return;
      }
      const reason = this.#quoteReason(quote, sats);
      if (reason === undefined) {
        this.#set({ funds: { fingerprint, state: "ready", quote } });
      } else {
        this.#blockFunds(fingerprint, reason, shortageKind(undefined, reason));
      }
    } catch (error) {
      if (!current()) {
        return;
      }
      const message = failureText(error);
      const code = error instanceof ApiRuntimeError ? error.code : undefined;
      const text = namesNoVerifiedOutputs(error) ? T.noVerifiedOutputs : fundsCheckText(error);
      this.#blockFunds(fingerprint, text, shortageKind(code, message));
    }
  }

  /** The normalised recipient: lower case for a private address, the canonical form of a Bitcoin one. */
  #normalisedRecipient(): string {
    const s = this.#state;
    const typed = s.form.recipient.trim();
    if (s.form.transferType === "private") {
      return typed.toLowerCase();
    }
    const network = s.bitcoinStatus?.configuredNetwork ?? "";
    const destination = bitcoinDestination(typed, network);
    return destination.ok ? destination.value.canonicalAddress : typed;
  }

  #routeRequest(sats: bigint): { destination: string; amountSats: bigint; tierId: string } {
    return { destination: this.#normalisedRecipient(), amountSats: sats, tierId: this.selectedTier?.id ?? "" };
  }

  /**
   * What the form asks a quote for: the normalised recipient, the amount,
   * the selected tier and its fee rate, and the network the quote must name
   * (the private network for a plain private transfer, else the configured
   * Bitcoin network).
   */
  #paymentRequest(quote: RouteQuote, sats: bigint): PaymentRequest {
    const tier = this.selectedTier;
    return {
      recipient: this.#normalisedRecipient(),
      amountSats: sats,
      tierId: tier?.id ?? "",
      network: expectedNetwork(this.#state.form.transferType, quote, this.#state.bitcoinStatus?.configuredNetwork),
      ...(tier === undefined ? {} : { feeBps: tier.feeBps }),
    };
  }

  /** What a resumed route must still answer: the form's recipient and amount, the preview's tier, the configured network. */
  #resumedRequest(preview: PreparedPreview): PaymentRequest {
    return {
      recipient: this.#state.form.recipient.trim(),
      amountSats: btcTextToSats(this.#state.form.amount) ?? -1n,
      tierId: preview.selectedTierId,
      network: this.#state.bitcoinStatus?.configuredNetwork,
    };
  }

  /** The quote's own arithmetic, then that it answers the request the user made. */
  #quoteReason(quote: RouteQuote, sats: bigint): string | undefined {
    return quoteReason(quote, this.#paymentRequest(quote, sats));
  }

  /** `fromPreparation`: the shortage is the failing preview's (or Max's) own, which then still counts as running. */
  #blockFunds(fingerprint: string, message: string, kind: ShortageKind | undefined, fromPreparation = false): void {
    this.#set({ funds: { fingerprint, state: "blocked", message, fundsNoticeKind: kind } });
    if (kind !== undefined) {
      this.#openNotice(kind, fingerprint, fromPreparation);
    }
  }

  #notice(kind: ShortageKind, available: string | null): FundsNotice {
    const sats = btcTextToSats(this.#state.form.amount);
    return {
      kind,
      requested: sats === undefined ? null : sats.toString(),
      available: kind === "none" ? "0" : available,
      fingerprint: this.fingerprint(),
    };
  }

  #openNotice(kind: ShortageKind, fingerprint: string, fromPreparation: boolean): void {
    const s = this.#state;
    if (
      s.phase !== "compose" ||
      s.record !== null ||
      s.dialog !== null ||
      ((s.previewBusy || s.maxBusy) && !fromPreparation) ||
      (this.#env.desktop && !this.#env.isNormalAccessCurrent()) ||
      s.fundsNotice?.fingerprint === fingerprint
    ) {
      return;
    }
    this.#set({ fundsNotice: this.#notice(kind, null) });
    if (kind === "insufficient" && s.form.transferType === "bitcoin") {
      void this.#noticeBalance(fingerprint);
    }
  }

  /** A shortage of the wallet's own outputs shows the spendable amount the service reports now. */
  async #noticeBalance(fingerprint: string): Promise<void> {
    const generation = this.#generation;
    try {
      const session = await this.#walletSession();
      if (this.#env.desktop && !this.#env.isNormalAccessCurrent()) {
        return;
      }
      const balance = await this.#env.requests.bitcoinBalance(session.accessToken);
      const notice = this.#state.fundsNotice;
      const available = decimalSats(balance.availableSats);
      if (generation === this.#generation && notice?.fingerprint === fingerprint && notice.available === null && available !== undefined) {
        this.#set({ fundsNotice: { ...notice, available: available.toString() } });
      }
    } catch {
      // The notice says the amount was not verified.
    }
  }

  // ------------------------------------------------------------ preview

  /** Whether "Preview Transfer" may be pressed. */
  canPreview(): boolean {
    const s = this.#state;
    return (
      !s.previewBusy &&
      !s.maxBusy &&
      !s.submitting &&
      s.record === null &&
      s.funds !== null &&
      s.funds.fingerprint === this.fingerprint() &&
      (s.funds.state === "ready" || s.funds.state === "client-check")
    );
  }

  /** Prepares the preview of the form's payment. */
  async preview(): Promise<void> {
    if (this.#state.previewBusy || this.#state.record !== null || this.#options.recoveryOnly) {
      return;
    }
    const generation = this.#generation;
    this.#set({ previewBusy: true, recipientError: null, routeCancelled: null });
    let destination = this.#destinationGeneration;
    try {
      const s = this.#state;
      const typed = s.form.recipient.trim();
      let recipient: string;
      if (s.form.transferType === "private") {
        if (!isValidPrivateAddress(typed)) {
          throw new RecipientError(T.privateAddressInvalid);
        }
        recipient = typed.toLowerCase();
      } else {
        if (!["mainnet", "signet", "regtest"].some((network) => bitcoinDestination(typed, network).ok)) {
          throw new RecipientError(T.bitcoinAddressInvalid);
        }
        recipient = typed;
      }
      // The screen's own rewrite is no edit: it keeps the Max flag and the generation.
      this.#set({ form: { ...this.#state.form, recipient } });
      destination = this.#destinationGeneration;
      this.#gate(generation);
      this.#policyVersionOrFail();
      if (s.form.transferType === "bitcoin") {
        await this.#previewBitcoin(generation, destination, recipient);
      } else {
        await this.#previewPrivate(generation, destination, recipient);
      }
    } catch (error) {
      this.#preparationFailed(error, generation, destination, "Preview Failed");
    } finally {
      if (generation === this.#generation) {
        this.#set({ previewBusy: false });
      }
    }
  }

  #policyVersionOrFail(): string {
    const s = this.#state;
    if (s.policy === null || s.policyFetchedAt === null || this.#env.now() - s.policyFetchedAt > POLICY_MAX_AGE_MS) {
      throw new Error(T.policyUnavailable);
    }
    return String(s.policy.version);
  }

  /** A failed preview or Max: silent when the screen or the destination moved on (then nothing stays outstanding). */
  #preparationFailed(error: unknown, generation: number, destination: number, title: string): void {
    if (generation !== this.#generation) {
      return;
    }
    if (destination !== this.#destinationGeneration) {
      void this.#cancelEverything();
      return;
    }
    this.#previewFailed(error, title);
  }

  #previewFailed(error: unknown, title: string): void {
    const failure = previewFailure(error);
    const fingerprint = this.fingerprint();
    switch (failure.kind) {
      case "recipient":
        this.#set({ recipientError: failure.message });
        return;
      case "shortage":
        this.#blockFunds(fingerprint, failure.message, failure.shortage, true);
        return;
      case "toast":
        if (failure.recipientMessage !== undefined) {
          this.#set({ recipientError: failure.recipientMessage });
        }
        if (failure.blocksFunds) {
          this.#set({ funds: { fingerprint, state: "blocked", message: failure.text } });
        }
        this.#env.toast(title, failure.text);
    }
  }

  async #previewPrivate(generation: number, destination: number, recipient: string): Promise<void> {
    const s = this.#state;
    const sats = btcTextToSats(s.form.amount);
    const tier = this.selectedTier;
    if (sats === undefined || sats <= 0n || tier === undefined) {
      throw new Error(T.previewRejected);
    }
    const session = await this.#walletSession();
    this.#checkDestination(destination);
    const quote = await this.#gated(generation, () =>
      this.#env.requests.routePreview(session.accessToken, { destination: recipient, amountSats: sats, tierId: tier.id }),
    );
    this.#checkDestination(destination);
    requireQuote(quote, this.#paymentRequest(quote, sats));
    if (!isPlainPrivate(quote)) {
      await this.#previewRoute(generation, destination, session, quote);
      return;
    }
    const version = policyVersionOf("PRIVATE_TO_PRIVATE", quote.policyVersion);
    const transfer = await this.#gated(generation, () =>
      this.#env.requests.transferPreview(session.accessToken, {
        transferType: "private",
        amountSats: sats,
        feeBps: tier.feeBps,
        recipient,
        tierId: tier.id,
      }),
    );
    this.#checkDestination(destination);
    const preview = privatePreview({
      transfer,
      quote,
      recipient,
      version,
      tier,
      internalFeeEnabled: internalFeeEnabled(s.policy ?? undefined),
    });
    this.#keepTerms(preview, quote);
    this.#set({ preview, phase: "preview" });
  }

  /** A new preview whose terms differ from the last one's renews the identity and drops what was reviewed. */
  #keepTerms(preview: PreparedPreview, quote: RouteQuote): void {
    const key = JSON.stringify({
      transferType: "private",
      routeDirection: quote.direction,
      sourceBalance: "private",
      destinationType: "ombrevale-private",
      recipient: preview.recipient,
      amountSats: preview.amountSats,
      serviceFeeSats: preview.serviceFeeSats,
      minerFeeSats: preview.minerFeeSats,
      totalDeductedSats: preview.totalDeductedSats,
      tierId: preview.selectedTierId,
      policyVersion: preview.feePolicyVersion,
      feeBps: preview.feeBps,
      feeExemptionRevision: preview.feeExemptionRevision,
      feeExempt: preview.feeExempt,
    });
    if (this.#termsKey !== null && this.#termsKey !== key) {
      void this.#cancelAuthorization();
      this.#identity = this.#newIdentity();
    }
    this.#termsKey = key;
  }

  /** A quote that needs a route: the service's binding for it, reviewed, becomes the preview. */
  async #previewRoute(generation: number, destination: number, session: DesktopSession, quote: RouteQuote): Promise<void> {
    const routes = this.#routesFor(session);
    this.#checkDestination(destination);
    await this.#gated(generation, () => routes.preview(quote));
    // A review made for an older destination is never shown.
    this.#checkDestination(destination);
    const reviewed = routes.reviewed;
    if (reviewed === undefined) {
      throw new Error(T.authorisationExpired);
    }
    const preview = routePreview(reviewed, this.selectedTier);
    this.#keepRouteTerms(preview, reviewed);
    this.#set({ preview, phase: "preview" });
  }

  /** A route whose reviewed terms differ from the last ones gets a new payment identity. */
  #keepRouteTerms(preview: PreparedPreview, reviewed: ReviewedRoute): void {
    const q = reviewed.quote;
    const key = JSON.stringify({
      transferType: this.#state.form.transferType,
      routeDirection: q.direction,
      recipient: q.destination,
      amountSats: q.amountSats,
      serviceFeeSats: q.serviceFeeSats,
      minerFeeSats: q.minerFeeSats,
      totalDeductedSats: q.totalRequiredSats,
      privateContributionSats: q.privateContributionSats,
      mainnetContributionSats: q.mainnetContributionSats,
      fundingFeeMaxSats: q.fundingFeeMaxSats,
      tierId: q.tierId,
      policyVersion: preview.feePolicyVersion,
      feeExemptionRevision: q.feeExemptionRevision,
      feeExempt: q.feeExempt,
    });
    if (this.#termsKey !== null && this.#termsKey !== key) {
      void this.#cancelAuthorization();
      this.#identity = this.#newIdentity();
    }
    this.#termsKey = key;
  }

  async #bitcoinStatusFresh(generation: number): Promise<BitcoinOperationalStatus> {
    const status = await this.#gated(generation, () => this.#env.requests.bitcoinStatus());
    this.#set({ bitcoinStatus: status });
    return status;
  }

  async #previewBitcoin(generation: number, destination: number, typed: string): Promise<void> {
    const status = await this.#bitcoinStatusFresh(generation);
    this.#checkDestination(destination);
    const canonical = bitcoinDestination(typed, status.configuredNetwork);
    if (!canonical.ok) {
      throw new RecipientError(T.bitcoinAddressInvalid);
    }
    const recipient = canonical.value.canonicalAddress;
    this.#set({ form: { ...this.#state.form, recipient } });
    const sats = btcTextToSats(this.#state.form.amount);
    if (sats === undefined || sats <= 0n) {
      throw new Error(T.previewRejected);
    }
    const session = await this.#walletSession();
    const summary = await this.#gated(generation, () => this.#env.requests.walletSummary(session.accessToken));
    this.#checkDestination(destination);
    const privateSats = decimalSats(summary.availableSats);
    if (privateSats === undefined) {
      throw new Error(summary.availableSats === undefined ? "current wallet summary is unavailable" : "wallet summary contains an invalid private balance");
    }
    const mainnetOnly = this.#state.fundingSource === "mainnet-only";
    if (mainnetOnly && !this.clientSigning) {
      throw new Error(T.clientSigningUnavailable);
    }
    if (!mainnetOnly && privateSats > 0n) {
      const quote = await this.#gated(generation, () =>
        this.#env.requests.routePreview(session.accessToken, { destination: recipient, amountSats: sats, tierId: this.selectedTier?.id ?? "" }),
      );
      this.#checkDestination(destination);
      if (quote.direction !== "MIXED_TO_MAINNET" && quote.direction !== "PRIVATE_TO_MAINNET") {
        throw new Error("balance route preview returned an invalid external route");
      }
      // Checked like every quote before anything is bound to it.
      requireQuote(quote, this.#paymentRequest(quote, sats));
      await this.#cancelEverything();
      await this.#previewRoute(generation, destination, session, quote);
      return;
    }
    const approval = this.#reusableApproval(recipient, sats, status.configuredNetwork) ??
      (await this.#prepareApproval(generation, destination, recipient, this.#state.maxFlag ? null : sats));
    this.#checkDestination(destination);
    const economics = economicsOf(approval.payload);
    if (this.#state.maxFlag) {
      this.#set({ form: { ...this.#state.form, amount: satsToBtcText(economics.recipientSats) } });
    }
    const version = policyVersionOf("MAINNET_TO_MAINNET", approval.payload.policyVersion);
    this.#set({ preview: bitcoinPreview(approval, economics, version, recipient, status.configuredNetwork), phase: "preview" });
  }

  #reusableApproval(recipient: string, sats: bigint, network: string): CurrentApproval | null {
    const current = this.#state.approval;
    return current !== null && approvalStillMatches(current.payload, network, recipient, sats, this.#env.now()) ? current : null;
  }

  /** Registers the account, prepares an approval and checks it against the request; `sats` null asks for the maximum. */
  async #prepareApproval(generation: number, destination: number, recipient: string, sats: bigint | null): Promise<CurrentApproval> {
    if (!this.clientSigning) {
      throw new Error(T.clientSigningUnavailable);
    }
    const network = this.#state.bitcoinStatus?.configuredNetwork;
    if (!isBitcoinNetwork(network)) {
      throw new Error(T.clientSigningUnavailable);
    }
    const tierId = this.selectedTier?.id ?? "";
    const policyVersion = this.#policyVersionOrFail();
    const session = await this.#walletSession();
    const account = await this.#gated(generation, () => this.#env.native.publicBitcoinAccount(network));
    if (account.network !== network) {
      throw new Error("Native Bitcoin account network mismatch.");
    }
    await this.#gated(generation, () =>
      this.#env.requests.registerAccount(session.accessToken, accountRegistration(account)),
    );
    // An approval or route called off a moment ago still holds its outputs until its cancel is answered.
    await this.#env.cancels(session.walletId).settled();
    this.#checkDestination(destination);
    const terms = { recipient, tierId, policyVersion };
    const prepared = await this.#env.requests.prepareApproval(
      session.accessToken,
      sats === null ? { ...terms, maximum: true } : { ...terms, amountSats: sats },
    );
    // From here the service holds an approval: every failure, an edit included, cancels it, and
    // until it is signed it stays kept for the next visit to cancel, should the page go first.
    this.#env.cancels(session.walletId).keep({ kind: "approval", id: prepared.approvalId });
    try {
      this.#gate(generation);
      this.#checkDestination(destination);
      const payload = decodedApproval(prepared);
      checkedApproval(payload, { network, walletId: session.walletId, recipient, amount: sats ?? "maximum" });
      if (payload.tierId !== undefined && payload.tierId !== tierId) {
        throw new Error(T.approvalMismatch);
      }
      const current: CurrentApproval = {
        approval: prepared,
        payload,
        state: "ISSUED",
        txid: null,
        expiresAtMs: payload.expiresAt * 1000,
        walletId: session.walletId,
      };
      this.#set({ approval: current });
      return current;
    } catch (error) {
      await this.#cancelHold(session.walletId, { kind: "approval", id: prepared.approvalId });
      throw error;
    }
  }

  /** Max: the service's maximum from the wallet's own outputs, then the preview. */
  async max(): Promise<void> {
    const s = this.#state;
    if (s.maxBusy || s.previewBusy || s.record !== null || this.#options.recoveryOnly || s.form.transferType !== "bitcoin") {
      return;
    }
    const generation = this.#generation;
    const destination = this.#destinationGeneration;
    this.#set({ maxBusy: true, routeCancelled: null });
    try {
      const status = await this.#bitcoinStatusFresh(generation);
      if (!clientSigningAvailable(status, this.#env.desktop)) {
        throw new Error(T.clientSigningUnavailable);
      }
      const typed = this.#state.form.recipient.trim();
      if (typed === "") {
        throw new Error(T.maxNeedsRecipient);
      }
      const canonical = bitcoinDestination(typed, status.configuredNetwork);
      if (!canonical.ok) {
        throw new RecipientError(T.bitcoinAddressInvalid);
      }
      const session = await this.#walletSession();
      const summary = await this.#gated(generation, () => this.#env.requests.walletSummary(session.accessToken));
      if (this.#state.fundingSource !== "mainnet-only" && (decimalSats(summary.availableSats) ?? 0n) > 0n) {
        throw new Error(T.maxWithPrivateBalance);
      }
      this.#checkDestination(destination);
      await this.#cancelEverything();
      const approval = await this.#prepareApproval(generation, destination, canonical.value.canonicalAddress, null);
      const amount = recipientOutput(approval.payload)?.amountSats ?? 0;
      if (amount <= 0) {
        throw new Error("The server could not calculate the maximum amount.");
      }
      // The screen's own writes: no edit, so the approval just prepared stays.
      this.#set({
        form: { ...this.#state.form, recipient: canonical.value.canonicalAddress, amount: satsToBtcText(BigInt(amount)) },
        maxFlag: true,
      });
      this.#set({ maxBusy: false });
      await this.preview();
    } catch (error) {
      this.#preparationFailed(error, generation, destination, "Maximum Unavailable");
    } finally {
      if (generation === this.#generation) {
        this.#set({ maxBusy: false });
      }
    }
  }

  // ------------------------------------------------------------ authorisation dialog

  /** "Authorise & Sign Transfer": the service's challenge for exactly this payment, then the dialog. */
  async openDialog(): Promise<void> {
    const s = this.#state;
    if (this.#options.recoveryOnly || s.preview === null || s.dialog !== null || s.submitting) {
      return;
    }
    const generation = this.#generation;
    const destination = this.#destinationGeneration;
    this.#mistyped = null;
    try {
      const session = await this.#prepareAuthorisation(generation, destination, null);
      const context = this.#context;
      if (context === null) {
        throw new Error(T.authorisationExpired);
      }
      const payout = context.kind === "balanceRoute" ? optionalPayout(context.route) : {};
      this.#set({ dialog: { kind: context.kind, ...payout, authenticator: "loading", busy: false, error: null } });
      void this.#loadAuthenticator(generation, session);
    } catch (error) {
      if (generation !== this.#generation || destination !== this.#destinationGeneration) {
        return;
      }
      this.#context = null;
      const text = failureText(this.#refusedResume(error));
      this.#env.toast("Authorisation Unavailable", text === "" ? "The transfer could not be prepared safely." : text);
      const route = this.#state.preview?.route;
      if (route !== undefined && !route.resumed && route.direction !== "MAINNET_TO_PRIVATE") {
        // A payout route is reviewed again from the start.
        this.#routes?.drop();
        this.#set({ preview: null, phase: "compose" });
      }
    }
  }

  /**
   * The opening steps: any earlier authorisation cancelled, then the
   * service's challenge for the previewed payment, which becomes the held
   * preview and the context. `previous` is the route context a mistyped
   * entry lost, so a continued or resumed route is opened as what it was.
   */
  async #prepareAuthorisation(generation: number, destination: number, previous: RouteContext | null): Promise<DesktopSession> {
    this.#gate(generation);
    await this.#cancelAuthorization();
    const authGeneration = this.#authGeneration;
    const session = await this.#walletSession();
    const preview = this.#state.preview;
    if (preview === null) {
      throw new Error(T.authorisationExpired);
    }
    if (preview.kind === "balanceRoute") {
      await this.#openRouteDialog(generation, authGeneration, destination, session, preview, previous);
      return session;
    }
    let context: AuthContext;
    let body: AuthorizationPreviewRequest;
    if (preview.kind === "bitcoinClient") {
      const approval = this.#state.approval;
      if (approval === null || !this.clientSigning) {
        throw new Error(T.clientSigningUnavailable);
      }
      if (approval.expiresAtMs <= this.#env.now()) {
        throw new Error("The Bitcoin approval expired. Return and preview again.");
      }
      const sats = btcTextToSats(this.#state.form.amount);
      const network = approval.payload.network;
      if (sats === undefined || !approvalStillMatches(approval.payload, network, this.#state.form.recipient, sats, Number.NEGATIVE_INFINITY)) {
        await this.#cancelEverything();
        throw new Error(T.approvalNoLongerMatches);
      }
      context = { kind: "bitcoinClient", session, approval };
      body = { kind: "NONCUSTODIAL", approvalId: approval.approval.approvalId, feePolicyVersion: preview.feePolicyVersion };
    } else {
      const intent = privateIntent({
        senderWalletId: session.walletId,
        recipient: this.#state.form.recipient,
        terms: preview,
        paymentIntentId: this.#identity.paymentIntentId,
        nonce: this.#identity.nonce,
        nowMs: this.#env.now(),
      });
      context = { kind: "private", session, intent };
      body = { kind: "PRIVATE", intent, feePolicyVersion: preview.feePolicyVersion };
    }
    const answer = await this.#gated(generation, () => this.#env.requests.authorizationPreview(session.accessToken, body));
    const held: HeldChallenge = { challengeId: answer.challengeId, binding: JSON.stringify(answer.binding), walletId: session.walletId };
    if (authGeneration !== this.#authGeneration || destination !== this.#destinationGeneration) {
      await this.#cancelChallenge(held);
      throw new Error(T.destinationChanged);
    }
    this.#authPreview = held;
    if (context.kind === "private" && !bindingMatchesIntent(answer.binding, context.intent, preview)) {
      await this.#cancelAuthorization();
      throw new Error(T.transferNoLongerMatches);
    }
    this.#context = context;
    return session;
  }

  /** The challenge of a new, resumed or continued route; it becomes the held preview and the context. */
  async #openRouteDialog(
    generation: number,
    authGeneration: number,
    destination: number,
    session: DesktopSession,
    preview: PreparedPreview,
    previous: RouteContext | null,
  ): Promise<void> {
    const routes = this.#routesFor(session);
    const resumed = this.#state.resuming ? this.#resumed : existingRoute(previous);
    const route = await this.#gated(generation, () =>
      resumed === null ? routes.open(preview.feePolicyVersion) : routes.openResumed(resumed, session.walletId),
    );
    const held = heldRouteChallenge(route, session);
    if (authGeneration !== this.#authGeneration || destination !== this.#destinationGeneration) {
      await this.#cancelChallenge(held);
      throw new Error(T.destinationChanged);
    }
    if (route.operation !== undefined) {
      // The route read again must still be the one the form and its preview show.
      try {
        requireResumedRoute(route.operation, route.binding, this.#resumedRequest(preview));
        if (!isShownRoute(route.operation, route.binding, preview)) {
          throw new Error(T.quoteMismatch);
        }
      } catch (error) {
        await this.#cancelChallenge(held);
        throw error;
      }
    }
    this.#authPreview = held;
    this.#context = { kind: "balanceRoute", session, route };
  }

  async #loadAuthenticator(generation: number, session: DesktopSession): Promise<void> {
    let authenticator: AuthenticatorState;
    try {
      authenticator = (await this.#env.requests.totpStatus(session.accessToken)) ? "on" : "off";
    } catch {
      authenticator = "unknown";
    }
    const dialog = this.#state.dialog;
    if (generation === this.#generation && dialog !== null) {
      this.#set({ dialog: { ...dialog, authenticator } });
    }
  }

  /** Closing the dialog while nothing is signed cancels the challenge; never while its step runs. */
  closeDialog(): void {
    const dialog = this.#state.dialog;
    if (dialog === null || dialog.busy) {
      return;
    }
    this.#mistyped = null;
    this.#set({ dialog: null });
    if (this.#signed === null) {
      void this.#cancelAuthorization();
    }
  }

  /**
   * The confirm step. The caller has already emptied its fields; the password
   * is dropped as soon as `authorize_send` has been called. After a mistyped
   * password or code cancelled the authorisation, it is prepared afresh (the
   * opening steps) before the step goes on.
   */
  async confirm(password: string, totpCode: string, backupCode: string): Promise<void> {
    const dialog = this.#state.dialog;
    if (dialog === null || dialog.busy) {
      return;
    }
    if (password === "") {
      this.#set({ dialog: { ...dialog, error: { key: "txPasswordRequired" } } });
      return;
    }
    const generation = this.#generation;
    const destination = this.#destinationGeneration;
    let authGeneration = this.#authGeneration;
    this.#set({ dialog: { ...dialog, busy: true, error: null } });
    let secret: string | null = password;
    const mistyped = this.#mistyped;
    this.#mistyped = null;
    let context: AuthContext | null = null;
    try {
      this.#gate(generation);
      const known = dialog.authenticator === "on" || dialog.authenticator === "off";
      if (this.#context === null && mistyped !== null && known) {
        await this.#prepareAuthorisation(generation, destination, mistyped.route);
        authGeneration = this.#authGeneration;
      }
      context = this.#context;
      const held = this.#authPreview;
      if (context === null || held === null) {
        throw new Error(T.authorisationExpired);
      }
      if (!known) {
        throw new Error(T.authenticatorUnknown);
      }
      const codes = {
        ...(totpCode.trim() === "" ? {} : { totpCode: totpCode.trim() }),
        ...(backupCode.trim() === "" ? {} : { backupCode: backupCode.trim() }),
      };
      const preview = this.#state.preview;
      if (preview === null) {
        throw new Error(T.authorisationExpired);
      }
      const using = heldInUse(context);
      if (using !== undefined) {
        // A cancel of this approval or route still out (a kept one from an earlier visit) must not go again now.
        this.#env.cancels(context.session.walletId).signing(using);
      }
      let signed: SignedResult;
      if (context.kind === "balanceRoute") {
        // The route's steps call `authorize_send` before their first await.
        const pending = this.#signRoute(context, preview, secret, codes);
        secret = null;
        signed = await pending;
        this.#gate(generation);
      } else {
        const pending = signDirect(this.#directPorts(generation, context.session), directContext(context), held, secret, codes);
        secret = null;
        const direct = await pending;
        signed = {
          ...direct,
          walletId: context.session.walletId,
          direction: direct.kind === "bitcoinClient" ? "MAINNET_TO_MAINNET" : "PRIVATE_TO_PRIVATE",
          preview,
        };
      }
      if (authGeneration !== this.#authGeneration) {
        throw new Error(T.authorisationExpired);
      }
      this.#signed = signed;
      const owned = heldFor(signed);
      if (owned !== undefined) {
        // Signed: from now on the original payment owns its approval or route; no later visit cancels it.
        this.#env.cancels(signed.walletId).release(owned);
      }
      this.#context = null;
      this.#set({ dialog: null, preview: null });
      await this.#submit();
    } catch (error) {
      secret = null;
      if (generation !== this.#generation) {
        return;
      }
      if (error instanceof ResumeRefused) {
        // Prepared afresh after a typo, the route was refused: nothing is left to confirm.
        this.#set({ dialog: null });
        this.#env.toast("Authorisation Unavailable", failureText(this.#refusedResume(error)));
        void this.#cancelAuthorization();
        return;
      }
      const current = this.#state.dialog;
      if (current !== null) {
        this.#set({ dialog: { ...current, busy: false, error: dialogMessage(error) } });
        // A typo is corrected in this dialog: its next submit prepares a fresh authorisation.
        if (context !== null && isEntryMistake(error)) {
          this.#mistyped = { route: context.kind === "balanceRoute" ? context.route : null };
        }
      }
      void this.#cancelAuthorization();
    }
  }

  /** The ports of a direct signing step for the session it was opened with. */
  #directPorts(generation: number, session: DesktopSession): DirectSigningPorts {
    const native = this.#env.native;
    return {
      authorizeSend: (binding, password) => native.authorizeSend(binding, password),
      issueAuthorization: (request) => this.#env.requests.issueAuthorization(session.accessToken, request),
      signApprovedBitcoin: (envelope, psbt, binding, capability, authorization) =>
        native.signAuthorizedApprovedBitcoin(envelope, psbt, binding, capability, authorization),
      signTransaction: (intent, binding, capability, authorization) => native.signAuthorizedTransaction(intent, binding, capability, authorization),
      gated: (work) => this.#gated(generation, work),
    };
  }

  /**
   * A route's dialog step: a new route is authorised, created and signed
   * (and cleaned up by its chain on failure); an existing one is
   * re-authorised and signed. `password` is handed to `authorize_send`
   * synchronously.
   */
  #signRoute(
    context: Extract<AuthContext, { kind: "balanceRoute" }>,
    preview: PreparedPreview,
    password: string,
    codes: SecondFactorCodes,
  ): Promise<SignedResult> {
    const routes = this.#routesFor(context.session);
    const entry = { password, codes };
    const signed = (route: SignedRoute): SignedResult => ({
      kind: "balanceRoute",
      walletId: context.session.walletId,
      operationId: route.routeId,
      direction: route.direction,
      route,
      preview,
    });
    if (context.route.operation !== undefined) {
      return routes.confirmExisting(context.route, entry).then(signed);
    }
    const pending = routes.confirm(context.route, { ...entry, idempotencyKey: this.#identity.idempotencyKey, tierId: preview.selectedTierId });
    return pending.then((outcome) => {
      if (outcome.ok) {
        return signed(outcome.signed);
      }
      this.#routeDialogFailed(outcome.failure);
      throw outcome.failure.error;
    });
  }

  /** What a failed new route leaves: a toast for a closed preparation, a new identity, or the recorded route. */
  #routeDialogFailed(failure: RouteDialogFailure): void {
    if (this.#disposed) {
      return;
    }
    if (failure.preparationClosed !== undefined) {
      this.#env.toast("Payment was not prepared", failure.preparationClosed);
      this.#env.refreshQueries();
    }
    if (failure.renewIdentity) {
      this.#identity = this.#newIdentity();
      this.#termsKey = null;
    }
    if (failure.originalPaymentMessage !== undefined && this.#options.walletId !== null) {
      let record: PaymentIdentity | null = null;
      try {
        record = this.#env.storage.readRecord(this.#options.walletId);
      } catch {
        // The status view says why the record cannot be read.
      }
      this.#routes?.drop();
      this.#set({ record, statusMessage: failure.originalPaymentMessage, dialog: null, preview: null, phase: "compose" });
    }
  }

  // ------------------------------------------------------------ submission

  async #submit(): Promise<void> {
    if (this.#state.submitting) {
      return;
    }
    const generation = this.#generation;
    const authGeneration = this.#authGeneration;
    const signed = this.#signed;
    this.#set({ submitting: true, loading: true, statusMessage: null });
    const loadingEnds = this.#env.timers.setTimeout(() => this.#set({ loading: false }), SUBMIT_LOADING_MS);
    this.#stops.push(() => this.#env.timers.clearTimeout(loadingEnds));
    let identity: PaymentIdentity | null = null;
    try {
      this.#gate(generation);
      if (signed === null) {
        throw new Error("Signed transfer authorisation is unavailable.");
      }
      if (this.#securityChanged || authGeneration !== this.#authGeneration || (this.#env.desktop && (await this.#env.native.securityState()) !== "UNLOCKED")) {
        throw new Error(T.lockInvalidated);
      }
      this.#gate(generation);
      if (signed.walletId === "" || signed.operationId === "") {
        throw new Error("Original payment identity is unavailable.");
      }
      identity = { walletId: signed.walletId, kind: signed.kind, operationId: signed.operationId };
      this.#env.storage.writeRecord(identity);
      this.#set({ record: identity, statusMessage: "Submitting the original payment. Do not send it again." });
      const session = await this.#walletSession();
      let state: string;
      if (signed.bitcoin !== undefined) {
        const submission = signed.bitcoin;
        const answer = await this.#gated(generation, () => this.#env.requests.submitBitcoin(session.accessToken, submission));
        state = answer.state;
        this.#updateApproval(answer.state, answer.txid ?? null);
        if (state !== "BROADCAST" && state !== "CONFIRMED") {
          throw new Error(T.notSubmitted);
        }
      } else if (signed.transfer !== undefined) {
        const submission = signed.transfer;
        state = await this.#gated(generation, () => this.#env.requests.submitTransfer(session.accessToken, submission));
        if (state === "failed" || state === "reversed") {
          throw new Error(T.notSubmitted);
        }
      } else if (signed.route !== undefined) {
        const submission = signed.route;
        const routes = this.#routesFor(session);
        const outcome = await this.#gated(generation, () => routes.submit(submission, signed.preview));
        if (outcome.kind === "continue") {
          this.#continueRoute(generation, session, outcome.context, signed.preview);
          return;
        }
        await this.#routeSubmitted(generation, identity, outcome.route, outcome.unusableRead);
        return;
      } else {
        throw new Error("Signed transfer authorisation is unavailable.");
      }
      await this.#verifySubmitted(generation, identity, signed);
    } catch (error) {
      if (generation !== this.#generation) {
        return;
      }
      await this.#submissionFailed(error, identity);
    } finally {
      if (generation === this.#generation) {
        this.#set({ submitting: false });
      }
    }
  }

  /** A mixed route's bridge confirmed: the dialog opens again for the payout's signature. */
  #continueRoute(generation: number, session: DesktopSession, route: RouteContext, preview: PreparedPreview): void {
    this.#signed = null;
    this.#authPreview = heldRouteChallenge(route, session);
    this.#context = { kind: "balanceRoute", session, route };
    this.#set({
      preview,
      route: route.operation ?? null,
      statusMessage: null,
      dialog: { kind: "balanceRoute", ...optionalPayout(route), authenticator: "loading", busy: false, error: null },
    });
    void this.#loadAuthenticator(generation, session);
  }

  /**
   * A route the service took: one still on its way is shown and left to the
   * watch; a completed one is read back and closed with its receipt. A read
   * that named another route was passed over (`unusableRead`, or the read
   * back here): the route stays shown as submitted and the screen says the
   * service's answer could not be used.
   */
  async #routeSubmitted(generation: number, identity: PaymentIdentity, route: Route, unusableRead: boolean): Promise<void> {
    if (!this.#recordIs(identity)) {
      this.#env.storage.appendToHistory(identity);
      this.#env.storage.removeRecord(identity);
      this.#set({ record: null });
      throw new Error("The foreground payment changed.");
    }
    this.#signed = null;
    this.#resumed = null;
    const statusMessage = unusableRead ? ROUTE_TEXTS_EN.routeReadUnusable : null;
    this.#set({ route, statusMessage, resuming: false, preview: null, phase: "compose" });
    this.#env.refreshQueries();
    if (route.state !== "COMPLETED") {
      return;
    }
    const answer = await this.#readStatus(generation, identity);
    const read = routeSchema.safeParse(answer);
    if (read.success && !namesRoute(read.data, identity.operationId)) {
      this.#set({ statusMessage: ROUTE_TEXTS_EN.routeReadUnusable });
      return;
    }
    this.#routeFinished(identity, read.success ? read.data : route);
  }

  /** `submitBitcoin`/`submitTransfer` answered: read the status back, move the record to the history, show the receipt. */
  async #verifySubmitted(generation: number, identity: PaymentIdentity, signed: SignedResult): Promise<void> {
    if (!this.#recordIs(identity)) {
      // Another screen replaced the record: this payment still goes to the history, never nowhere.
      this.#env.storage.appendToHistory(identity);
      this.#env.storage.removeRecord(identity);
      this.#set({ record: null });
      throw new Error("The foreground payment changed.");
    }
    const answer = await this.#readStatus(generation, identity);
    this.#gate(generation);
    if (!this.#recordIs(identity)) {
      throw new Error("The foreground payment changed.");
    }
    this.#env.storage.moveToHistory(identity, answer);
    this.#settle(identity, answer, signed);
  }

  /** A verified answer: a receipt when it completed or was accepted, the closed message when it closed without completing. */
  #settle(identity: PaymentIdentity, answer: StatusAnswer, signed: SignedResult | null): void {
    const judgement = judgeStatus(identity, answer);
    if (judgement.outcome === "closed") {
      this.#closedWithoutCompletion(judgement.state ?? "");
      return;
    }
    if (signed === null) {
      this.#resetAfterRecord();
      return;
    }
    const state = judgement.state ?? answer.status ?? answer.state ?? "";
    this.#succeed(receiptOf(signed, state, typeof answer.txid === "string" ? answer.txid : null));
  }

  /** A signed result is held and its original-payment record is the shown one. */
  #holdsSignedRecord(): boolean {
    const record = this.#state.record;
    return this.#signed !== null && record !== null && sameIdentity(record, identityOf(this.#signed));
  }

  #recordIs(identity: PaymentIdentity): boolean {
    try {
      const stored = this.#env.storage.readRecord(identity.walletId);
      return stored !== null && sameIdentity(stored, identity);
    } catch {
      return false;
    }
  }

  #succeed(receipt: Receipt | null, routeReceipt: RouteWithdrawalReceipt | null = null): void {
    this.#presentation = null;
    this.#signed = null;
    this.#lastStatus = null;
    this.#identity = this.#newIdentity();
    this.#termsKey = null;
    this.#destinationGeneration += 1;
    this.#resumed = null;
    this.#set({
      phase: receipt === null ? "compose" : "success",
      receipt,
      routeReceipt,
      route: null,
      resuming: false,
      record: null,
      statusMessage: null,
      form: EMPTY_FORM,
      maxFlag: false,
      preview: null,
      approval: null,
      funds: null,
    });
    this.#env.refreshQueries();
  }

  #closedWithoutCompletion(state: string): void {
    this.#resetAfterRecord();
    this.#env.toast("Original payment closed", `Status: ${state}. Check Activity for the original operation.`);
  }

  #resetAfterRecord(): void {
    this.#presentation = null;
    this.#signed = null;
    this.#lastStatus = null;
    this.#identity = this.#newIdentity();
    this.#termsKey = null;
    this.#resumed = null;
    this.#destinationGeneration += 1;
    this.#set({
      phase: "compose",
      route: null,
      routeReceipt: null,
      resuming: false,
      record: null,
      statusMessage: null,
      preview: null,
      approval: null,
      receipt: null,
      urlReceipt: null,
      funds: null,
      routeCancelled: null,
    });
    this.#env.refreshQueries();
  }

  async #submissionFailed(error: unknown, identity: PaymentIdentity | null): Promise<void> {
    let record: PaymentIdentity | null = null;
    try {
      record = this.#options.walletId === null ? null : this.#env.storage.readRecord(this.#options.walletId);
    } catch {
      record = identity;
    }
    if (record !== null) {
      // Still settling, or every read of the route named another route: said as such, the record kept.
      const reason = failureText(error);
      const settling = reason === STILL_SETTLING || reason === ROUTE_TEXTS_EN.routeReadUnusable;
      const refused = error instanceof PayoutRefused;
      if (refused) {
        // The funding went through; nothing is left to resubmit, and the payout was never signed.
        this.#signed = null;
      }
      this.#set({
        record,
        // A refused payout says what the user can do, not which member the check found changed.
        statusMessage: refused
          ? ROUTE_TEXTS_EN.payoutRefused
          : settling
            ? reason
            : "Unable to verify the original payment. It may already have been accepted. Select Check original payment before retrying; do not create another payment.",
      });
      return;
    }
    await this.#cancelAuthorization();
    const text = failureText(error);
    if (text.includes("ERR_TRANSFER_POLICY_CHANGED")) {
      this.#set({ preview: null, phase: "compose" });
      void this.#fetchPolicy();
      this.#env.toast("Transfer Submission Failed", T.policyUnavailable);
      return;
    }
    this.#set({ phase: "compose" });
    this.#env.toast("Transfer Submission Failed", text === "" ? T.notSubmitted : text);
  }

  #updateApproval(state: string, txid: string | null): void {
    const approval = this.#state.approval;
    if (approval !== null) {
      this.#set({ approval: { ...approval, state, txid } });
    }
  }

  async #readStatus(generation: number, identity: PaymentIdentity): Promise<StatusAnswer> {
    const answer = await this.#env.readWithSession(async (session) => {
      if (!sameId(session.walletId, identity.walletId)) {
        throw new Error("The active wallet changed.");
      }
      return this.#env.requests.status(session.accessToken, identity);
    });
    this.#statusGate(generation);
    this.#lastStatus = answer;
    return answer;
  }

  // ------------------------------------------------------------ original payment

  async #openingCheck(record: PaymentIdentity): Promise<void> {
    const generation = this.#generation;
    this.#set({ openingCheck: true });
    try {
      const answer = await this.#readStatus(generation, record);
      const settled = settledForReceipt(record, answer);
      if (settled && (!this.#env.desktop || (await this.#env.native.securityState()) === "UNLOCKED")) {
        this.#statusGate(generation);
        this.#env.storage.moveToHistory(record, answer);
        this.#set({ record: null });
        this.#env.refreshQueries();
      }
    } catch {
      // The record stays: a failed read proves nothing.
    } finally {
      if (generation === this.#generation) {
        this.#set({ openingCheck: false });
      }
    }
  }

  /** "Check original payment / retry same operation". */
  async checkOriginal(): Promise<void> {
    const record = this.#state.record;
    if (record === null || this.#state.checking || this.#state.submitting) {
      return;
    }
    const generation = this.#generation;
    this.#set({ checking: true });
    try {
      const answer = await this.#env.readWithSession(async (session) => {
        if (!sameId(session.walletId, record.walletId)) {
          throw new Error("Original payment belongs to another wallet.");
        }
        return this.#env.requests.status(session.accessToken, record);
      });
      this.#statusGate(generation);
      this.#lastStatus = answer;
      const judgement = judgeStatus(record, answer);
      const route = record.kind === "balanceRoute" ? routeSchema.safeParse(answer) : undefined;
      if (route?.success === true) {
        // A read that names another route (or names it twice, differently) is never shown or taken as this payment.
        if (!namesRoute(route.data, record.operationId)) {
          throw new Error(JUDGEMENT_TEXTS.identity);
        }
        this.#set({ route: route.data });
        if (judgement.verified) {
          this.#routeFinished(record, route.data);
          return;
        }
      }
      if (judgement.verified) {
        this.#env.storage.moveToHistory(record, answer);
        this.#settle(record, answer, this.#signed);
        return;
      }
      if (judgement.state === undefined) {
        throw new Error(judgement.message);
      }
      const accepted = acceptanceFailure(record, answer) === undefined;
      // A route the service took but has not finished stays in its status view until it completes.
      if (record.kind === "balanceRoute" && accepted) {
        this.#set({ statusMessage: judgement.message });
        return;
      }
      // Accepted but not final (a broadcast approval, a queued transfer): it goes to the history with its receipt.
      if (this.#signed !== null && accepted) {
        this.#env.storage.moveToHistory(record, answer);
        this.#settle(record, answer, this.#signed);
        return;
      }
      if (this.#signed !== null && !this.#options.recoveryOnly && sameIdentity(record, identityOf(this.#signed))) {
        this.#set({
          checking: false,
          statusMessage: "Original operation checked. Retrying the exact same signed operation and identity; no new payment will be created.",
        });
        await this.#submit();
        return;
      }
      this.#set({
        statusMessage: `Original status: ${ltrIsolate(judgement.state)}. No replacement has been submitted. After restart or vault lock, keep this operation reference for safe recovery: ${ltrIsolate(record.operationId)}.`,
      });
    } catch (error) {
      if (generation !== this.#generation) {
        return;
      }
      const text = failureText(error);
      this.#set({
        statusMessage: text === "" ? "Unable to verify the original payment. Authenticate the wallet again, then check this same operation." : text,
      });
    } finally {
      if (generation === this.#generation) {
        this.#set({ checking: false });
      }
    }
  }

  /** "Send another payment", "View Activity" and "Done". */
  async finish(target: "/send" | "/activity"): Promise<void> {
    const s = this.#state;
    if (this.#options.recoveryOnly || s.submitting || s.checking) {
      return;
    }
    const generation = this.#generation;
    try {
      this.#gate(generation);
      const record = s.record;
      const presentation = this.#presentation;
      if (record !== null && presentation !== null) {
        this.#env.storage.releaseByPresentation(record, presentation);
      } else if (record !== null) {
        const answer = this.#lastStatus ?? (await this.#readStatus(generation, record));
        const refusal = acceptanceFailure(record, answer);
        if (refusal !== undefined) {
          throw new Error(refusal);
        }
        this.#env.storage.moveToHistory(record, answer);
      }
      this.#resetAfterRecord();
      this.#set({ phase: "compose", form: EMPTY_FORM });
      this.#env.navigate(target);
    } catch (error) {
      if (generation !== this.#generation) {
        return;
      }
      const text = failureText(error);
      this.#set({ statusMessage: text });
      this.#env.toast("Original payment retained", text);
    }
  }

  // ------------------------------------------------------------ security events

  /** A lock or security change: every step in flight fails its gate, and the service's holds are cancelled. */
  securityEvent(): void {
    if (this.#disposed) {
      return;
    }
    this.#securityChanged = true;
    this.#generation += 1;
    this.#resumed = null;
    this.#destinationGeneration += 1;
    this.#clearFundsTimer();
    void this.#cancelEverything();
    this.#set({
      dialog: null,
      preview: null,
      phase: this.#state.phase === "success" ? "success" : "compose",
      previewBusy: false,
      maxBusy: false,
      submitting: false,
      checking: false,
      resuming: false,
      routeBusy: false,
    });
  }

  async #pollSecurity(): Promise<void> {
    let state: string;
    try {
      state = await this.#env.native.securityState();
    } catch {
      return;
    }
    if (this.#disposed) {
      return;
    }
    if (state !== "UNLOCKED") {
      if (!this.#securityChanged) {
        this.securityEvent();
      }
    } else if (this.#securityChanged) {
      this.#securityChanged = false;
    }
  }
}

/**
 * What the service holds for a signed payment that a kept cancel could name:
 * a Bitcoin payment's approval, or a route taken up again after its cancel
 * went unanswered.
 */
function heldFor(signed: SignedResult): ServiceHold | undefined {
  switch (signed.kind) {
    case "bitcoinClient":
      return { kind: "approval", id: signed.operationId };
    case "balanceRoute":
      return { kind: "route", id: signed.operationId };
    case "private":
      return undefined;
  }
}

/** The approval or existing route the user is about to sign, when there is one. */
function heldInUse(context: AuthContext): ServiceHold | undefined {
  switch (context.kind) {
    case "bitcoinClient":
      return { kind: "approval", id: context.approval.approval.approvalId };
    case "balanceRoute": {
      const routeId = context.route.operation === undefined ? undefined : routeIdOf(context.route.operation);
      return routeId === undefined ? undefined : { kind: "route", id: routeId };
    }
    case "private":
      return undefined;
  }
}

/** The challenge a route's authorisation preview opened. */
function heldRouteChallenge(route: RouteContext, session: DesktopSession): HeldChallenge {
  return { challengeId: route.preview.challengeId, binding: JSON.stringify(route.preview.binding), walletId: session.walletId };
}

/** What a direct signing step signs under. */
function directContext(context: Exclude<AuthContext, { kind: "balanceRoute" }>): DirectContext {
  return context.kind === "bitcoinClient" ? { kind: "bitcoinClient", approval: context.approval.approval } : { kind: "private", intent: context.intent };
}

/** A lost context of an existing route (resumed or continued), as the route to open again; null for a new route. */
function existingRoute(context: RouteContext | null): ResumedRoute | null {
  if (context?.operation === undefined) {
    return null;
  }
  return { saved: context.binding, operation: context.operation, continuation: context.continuation, bridgeResume: context.bridgeResume };
}

function identityOf(signed: SignedResult): PaymentIdentity {
  return { walletId: signed.walletId, kind: signed.kind, operationId: signed.operationId };
}

function receiptOf(signed: SignedResult, status: string, txid: string | null): Receipt {
  const p = signed.preview;
  return {
    direction: signed.direction,
    amountSats: p.amountSats,
    recipient: p.recipient,
    serviceFeeSats: p.serviceFeeSats,
    networkFeeSats: p.minerFeeSats,
    totalDebitSats: p.totalDeductedSats,
    feePercent: p.feePercent,
    status,
    reference: signed.operationId,
    txid,
  };
}

function bitcoinPreview(
  approval: CurrentApproval,
  economics: ApprovalEconomics,
  version: string,
  recipient: string,
  network: string,
): PreparedPreview {
  return {
    kind: "bitcoinClient",
    recipient: recipientOutput(approval.payload)?.address ?? recipient,
    amountSats: economics.recipientSats.toString(),
    serviceFeeSats: economics.serviceFeeSats.toString(),
    minerFeeSats: economics.minerFeeSats.toString(),
    totalDeductedSats: economics.totalDebitSats.toString(),
    changeSats: economics.changeSats.toString(),
    feeBps: 0,
    feePercent: 0,
    tierName: "Signed server approval",
    selectedTierId: typeof approval.payload.tierId === "string" ? approval.payload.tierId : "external",
    estimatedWindow: "",
    completionDelaySeconds: 0,
    timingText: "Bitcoin network",
    internalFeeEnabled: false,
    feeRateGbpMinorPerBtc: "0",
    feePolicyVersion: version,
    network,
    approvalExpiresAt: approval.expiresAtMs,
  };
}

/** A completed private credit's receipt in the screen's receipt shape; throws the reason none can be shown. */
function privateCreditReceipt(route: Route, routeId: string): Receipt {
  const credit = completedRouteReceipt(route, routeId);
  return {
    direction: credit.direction,
    amountSats: credit.amountSats.toString(),
    recipient: credit.recipient,
    serviceFeeSats: credit.serviceFeeSats.toString(),
    networkFeeSats: credit.networkFeeSats.toString(),
    totalDebitSats: credit.totalDebitSats.toString(),
    feePercent: 0,
    status: credit.status,
    reference: credit.reference,
    txid: credit.txid ?? null,
    authorisedMaximum: true,
    // The split is shown only for a route that had one: a route funded from
    // Bitcoin alone carries no contributions of its own.
    ...(credit.privateContributionSats > 0n
      ? {
          privateContributionSats: credit.privateContributionSats.toString(),
          mainnetContributionSats: credit.mainnetContributionSats.toString(),
        }
      : {}),
  };
}

/** The miner fee a route preview shows: a mixed route adds its funding fee allowance. */
function routeMinerFee(direction: string | undefined, minerFeeSats: string | undefined, fundingFeeMaxSats: string | undefined): string {
  const miner = decimalSats(minerFeeSats) ?? 0n;
  return (direction === "MIXED_TO_MAINNET" ? miner + (decimalSats(fundingFeeMaxSats) ?? 0n) : miner).toString();
}

/** The preview of a new route: the reviewed quote's figures. */
function routePreview(reviewed: ReviewedRoute, tier: OfferedTier | undefined): PreparedPreview {
  const q = reviewed.quote;
  // The percent the quote charged (an exempt route's is 0), never the tier's list price.
  const feeBps = routeQuoteRate(q);
  const window = tier === undefined ? "" : englishTierWindow(tier);
  return {
    kind: "balanceRoute",
    recipient: q.destination,
    amountSats: q.amountSats,
    serviceFeeSats: q.serviceFeeSats,
    minerFeeSats: routeMinerFee(q.direction, q.minerFeeSats, q.fundingFeeMaxSats),
    totalDeductedSats: q.totalRequiredSats,
    changeSats: null,
    feeBps,
    feePercent: routeQuotePercent(q),
    tierName: tier === undefined ? q.tierId : englishTierName(tier),
    selectedTierId: q.tierId,
    estimatedWindow: window,
    completionDelaySeconds: tier?.completionDelaySeconds ?? 0,
    timingText: window,
    internalFeeEnabled: true,
    feeRateGbpMinorPerBtc: "0",
    feePolicyVersion: reviewed.policyVersion,
    network: q.network,
    approvalExpiresAt: null,
    route: { direction: q.direction, split: fundingSplit(q), resumed: false },
  };
}

/** The preview of an original route taken up again: the route's own figures and the binding's tier. */
function resumedPreview(resumed: ResumedRoute): PreparedPreview {
  const r = resumed.operation;
  const tierId = bindingText(resumed.saved.tierId) ?? "";
  // The rate the route charged, read from its own fee (a route taken up was refused without one).
  const feeBps = routeFeeBps(r) ?? 0;
  return {
    kind: "balanceRoute",
    recipient: r.destination ?? "",
    amountSats: r.amountSats ?? "0",
    serviceFeeSats: r.serviceFeeSats ?? "0",
    minerFeeSats: (displayMinerFeeSats(r) ?? 0n).toString(),
    totalDeductedSats: r.totalDebitSats ?? "0",
    changeSats: null,
    feeBps,
    feePercent: feeBps / 100,
    tierName: tierId,
    selectedTierId: tierId,
    estimatedWindow: "Original payment confirmation and settlement",
    completionDelaySeconds: 0,
    timingText: "Original operation",
    internalFeeEnabled: true,
    feeRateGbpMinorPerBtc: "0",
    feePolicyVersion: bindingText(resumed.saved.policyVersion) ?? "",
    network: r.network ?? "",
    approvalExpiresAt: null,
    route: {
      direction: r.direction ?? "",
      split: routeSplit(r),
      resumed: true,
    },
  };
}
