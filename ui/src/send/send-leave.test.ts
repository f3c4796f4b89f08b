// @vitest-environment node
// A Bitcoin preview the user leaves while the service session is renewed, or
// by closing the window: the Send controller against the development service,
// signed in by the page's own session manager on a clock the test moves. The
// preview's approval reserves every output; leaving must release them.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { serviceFetch } from "../../../tools/wallet-service/fetch-adapter";
import { enrolmentText } from "../../../tools/wallet-service/routes/sign-in";
import { OTHER_PHRASE, phraseWallet, TEST_PHRASE } from "../../../tools/wallet-service/send-support";
import { call, newTestWallet, signText, testService } from "../../../tools/wallet-service/test-support";
import { apiRequest } from "../api/api-request";
import { apiUrl } from "../api/api-url";
import { subscribeRejectedApiSession } from "../api/rejected-session";
import { sha256Hex } from "../crypto/sha256-hex";
import { DesktopSessionManager } from "../session/session-manager";
import { pageTimers } from "../shared/timers";
import { GuardedStorage } from "../storage/page-storage";
import { memoryStorage } from "../testing/memory-storage";
import { serviceSendEnvironment } from "../testing/service-send-environment";
import { sessionCancels } from "../testing/session-cancels";
import { testWalletInfo } from "../testing/test-wallet-info";
import { PENDING_CANCELS_PREFIX } from "./cancels/pending-cancels";
import { OriginalPaymentStore } from "./records/store";
import type { SendEnvironment, SendNative } from "./send-controller";
import { SendController } from "./send-controller";

const RECIPIENT = phraseWallet(OTHER_PHRASE).account.firstReceiveAddress;
/** Needs both funded outputs, 50,000 and 30,000 sats. */
const AMOUNT = "0.0006";
/** The service's tokens live 60 s; the page trusts one for 54 s. */
const SESSION_SECONDS = 60;
const LOCAL_LIFETIME_MS = 54_000;

const managers: DesktopSessionManager[] = [];
const controllers: SendController[] = [];

beforeEach(() => {
  vi.useFakeTimers({ now: Date.parse("2026-01-15T12:00:00Z") });
});

afterEach(() => {
  controllers.splice(0).forEach((c) => c.dispose());
  managers.splice(0).forEach((m) => m.dispose());
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** Before the service answers a request: the test's chance to move the clock. */
type BeforeAnswer = (method: string, path: string) => void;

async function signedInWallet() {
  const { service, clock } = testService({ sessionSeconds: SESSION_SECONDS });
  const wallet = newTestWallet();
  const bitcoin = phraseWallet(TEST_PHRASE);
  const cancelTokens: string[] = [];
  const hooks: { before?: BeforeAnswer } = {};
  const toService = serviceFetch(service);
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL, init?: RequestInit) => {
      const method = (init?.method ?? "GET").toUpperCase();
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      const path = new URL(url, "https://127.0.0.1").pathname;
      if (path.endsWith("/cancel")) {
        cancelTokens.push(new Headers(init?.headers).get("authorization") ?? "");
      }
      hooks.before?.(method, path);
      return toService(input, init);
    }),
  );
  const manager = new DesktopSessionManager({
    wallClock: () => clock.now(),
    monotonicClock: () => clock.now(),
    randomUUID: () => crypto.randomUUID(),
    storage: new GuardedStorage(memoryStorage()),
    request: apiRequest,
    plainFetch: (url, init) => fetch(url, init),
    apiUrl,
    native: {
      publicInfo: () => Promise.resolve(testWalletInfo(wallet)),
      // A renewal registers again; the service knows the wallet and enrols the device.
      signRecoveryDeviceEnrollment: (walletId, devicePublicKey, nonce, expiresAt) =>
        Promise.resolve(signText(wallet.identity, enrolmentText(walletId, devicePublicKey, nonce, expiresAt))),
      bindServerWallet: () => Promise.resolve(null),
      signChallenge: (text) => Promise.resolve(signText(wallet.device, text)),
    },
    isDesktopShell: () => true,
    subscribeRejectedSession: subscribeRejectedApiSession,
    sha256Hex,
    timers: pageTimers,
    warn: () => undefined,
  });
  managers.push(manager);
  const first = await manager.getDesktopSession();
  service.network.fund(first.walletId, [50_000n, 30_000n]);

  const native: SendNative = {
    isWatchOnly: () => Promise.resolve(false),
    publicBitcoinAccount: (network) => {
      const a = bitcoin.account;
      return Promise.resolve({
        network,
        account_xpub: a.accountXpub,
        receive_descriptor: a.receiveDescriptor,
        change_descriptor: a.changeDescriptor,
        first_receive_address: a.firstReceiveAddress,
        first_change_address: a.firstChangeAddress,
      });
    },
    authorizeSend: () => Promise.reject(new Error("nothing is signed in these tests")),
    signAuthorizedTransaction: () => Promise.reject(new Error("nothing is signed in these tests")),
    signAuthorizedApprovedBitcoin: () => Promise.reject(new Error("nothing is signed in these tests")),
    securityState: () => Promise.resolve("UNLOCKED"),
    onSecurityChange: () => Promise.resolve(() => undefined),
  };
  const cancelStorage = memoryStorage();
  /** The page's cancels: a new page makes new ones over the same storage. */
  const pageCancels = () =>
    sessionCancels(() => manager.getDesktopSession(), {
      storage: new GuardedStorage(cancelStorage),
      isRenewing: (token) => manager.isRenewing(token),
    });
  const toasts: [string, string][] = [];
  let env: SendEnvironment = serviceSendEnvironment({
    native,
    session: () => manager.getDesktopSession(),
    readWithSession: (task) => manager.readWithDesktopSession(task),
    storage: new OriginalPaymentStore(new GuardedStorage(memoryStorage())),
    now: () => clock.now(),
    toast: (title, description) => toasts.push([title, description]),
    cancels: pageCancels(),
  });

  /** The page is gone with whatever it held, and a new one starts: nothing was disposed or cancelled. */
  function newPage(): void {
    env = { ...env, cancels: pageCancels() };
  }

  /** A Send visit. */
  async function openSend(): Promise<SendController> {
    const c = new SendController(env, { walletId: first.walletId, recoveryOnly: false, query: {} });
    controllers.push(c);
    c.start();
    await vi.advanceTimersByTimeAsync(0);
    return c;
  }

  /** Previews the Bitcoin payment from the wallet's own outputs. */
  async function preview(c: SendController): Promise<void> {
    c.setFundingSource("mainnet-only");
    c.edit({ transferType: "bitcoin", recipient: RECIPIENT, amount: AMOUNT });
    await vi.advanceTimersByTimeAsync(500);
    await c.preview();
  }

  /** A Send visit that previews the payment. */
  async function previewOnSend(): Promise<SendController> {
    const c = await openSend();
    await preview(c);
    return c;
  }

  /** Waits until the service reads the approval cancelled; a renewal signs in again meanwhile. */
  async function cancelledAtService(approvalId: string): Promise<void> {
    // Polled with a generous bound, each poll moving the page's timers 10 ms.
    await vi.waitFor(() => expect(service.payments.approvals.get(approvalId)?.state).toBe("CANCELLED"), { timeout: 30_000, interval: 10 });
  }

  /** Whether the service would prepare the same payment again for the wallet now (its outputs free). */
  async function outputsFree(): Promise<boolean> {
    const { accessToken } = await manager.getDesktopSession();
    const body = { recipient: RECIPIENT, amountSats: "60000", tierId: "standard", policyVersion: String(service.feePolicy.version) };
    const reply = await call(service, "POST", "/api/bitcoin/noncustodial/prepare", { token: accessToken, body });
    const approvalId = reply.json?.approvalId;
    if (typeof approvalId === "string") {
      await call(service, "POST", `/api/bitcoin/noncustodial/approvals/${approvalId}/cancel`, { token: accessToken, body: {} });
    }
    return reply.status === 200;
  }

  return { service, clock, manager, first, hooks, cancelTokens, cancelStorage, toasts, newPage, openSend, preview, previewOnSend, cancelledAtService, outputsFree };
}

describe("a Bitcoin preview left while the service session is renewed", () => {
  it.each([
    {
      name: "the renewal already under way when the user leaves",
      leave: (w: Awaited<ReturnType<typeof signedInWallet>>, c: SendController) => {
        // Past both deadlines: the page renews, and the service refuses the old token.
        w.clock.advance(SESSION_SECONDS * 1000);
        void w.manager.getDesktopSession();
        c.dispose();
      },
      cancels: 1,
    },
    {
      name: "the old token refused as the cancel reaches the service",
      leave: (w: Awaited<ReturnType<typeof signedInWallet>>, c: SendController) => {
        w.clock.advance(LOCAL_LIFETIME_MS - 4_000);
        w.hooks.before = (method, path) => {
          if (method === "POST" && path.endsWith("/cancel") && w.cancelTokens.length === 1) {
            // The token runs out while the cancel is on its way.
            w.clock.advance(10_000);
          }
        };
        c.dispose();
      },
      cancels: 2,
    },
  ])("$name: the cancel goes with the renewed token and the outputs are spendable again at once", async ({ leave, cancels }) => {
    const w = await signedInWallet();
    const c = await w.previewOnSend();
    const approval = c.snapshot().approval;
    expect(c.snapshot().phase).toBe("preview");
    expect(approval?.state).toBe("ISSUED");
    const approvalId = approval?.approval.approvalId ?? "";
    // The preview holds every output: nothing else can be prepared.
    expect(await w.outputsFree()).toBe(false);

    leave(w, c);
    await w.cancelledAtService(approvalId);

    const renewed = await w.manager.getDesktopSession();
    expect(renewed.accessToken).not.toBe(w.first.accessToken);
    expect(w.cancelTokens).toHaveLength(cancels);
    expect(w.cancelTokens.at(-1)).toBe(`Bearer ${renewed.accessToken}`);
    // Answered: nothing is left for a later visit.
    expect(w.cancelStorage.entries.has(PENDING_CANCELS_PREFIX + w.first.walletId)).toBe(false);

    // The next Send visit previews the whole amount again.
    w.hooks.before = undefined;
    const next = await w.previewOnSend();
    expect(w.toasts).toEqual([]);
    expect(next.snapshot().phase).toBe("preview");
    expect(next.snapshot().approval?.state).toBe("ISSUED");
  });
});

describe("a Bitcoin preview left by a closed window", () => {
  it("is cancelled as the next Send visit opens, and the whole amount can be previewed again", async () => {
    const w = await signedInWallet();
    const c = await w.previewOnSend();
    const approvalId = c.snapshot().approval?.approval.approvalId ?? "";
    expect(await w.outputsFree()).toBe(false);

    w.newPage();
    const next = await w.openSend();
    await w.cancelledAtService(approvalId);
    expect(w.cancelStorage.entries.has(PENDING_CANCELS_PREFIX + w.first.walletId)).toBe(false);
    await w.preview(next);
    expect(w.toasts).toEqual([]);
    expect(next.snapshot().approval?.state).toBe("ISSUED");
  });
});

describe("a Bitcoin preview left while the service refuses its cancel once (401), outside any renewal", () => {
  const CANCEL_ENDPOINT = "POST /bitcoin/noncustodial/approvals/:approvalId/cancel";

  /** MAXIMUM, Back to Edit, MAXIMUM: the first approval holds every output until its cancel is answered. */
  async function maxBackMax(w: Awaited<ReturnType<typeof signedInWallet>>): Promise<{ c: SendController; firstApproval: string }> {
    const c = await w.openSend();
    c.setFundingSource("mainnet-only");
    c.edit({ transferType: "bitcoin", recipient: RECIPIENT });
    await c.max();
    const firstApproval = c.snapshot().approval?.approval.approvalId ?? "";
    expect(c.snapshot().phase).toBe("preview");
    c.backToEdit();
    await c.max();
    return { c, firstApproval };
  }

  it("is sent again at once with the same session, so the second MAXIMUM previews every output again", async () => {
    const w = await signedInWallet();
    w.service.faults.set(CANCEL_ENDPOINT, { status: 401, times: 1 });
    const { c, firstApproval } = await maxBackMax(w);

    expect(w.service.payments.approvals.get(firstApproval)?.state).toBe("CANCELLED");
    expect(w.cancelTokens).toEqual([`Bearer ${w.first.accessToken}`, `Bearer ${w.first.accessToken}`]);
    expect(c.snapshot().fundsNotice).toBeNull();
    expect(c.snapshot().phase).toBe("preview");
    expect(c.snapshot().approval?.payload.outputs[0]?.amountSats).toBeGreaterThan(0);
    expect(c.snapshot().holdReleasing).toBe(false);
    expect(w.toasts).toEqual([]);
  });

  it("never says a hold is being released while the first cancel, answered after one refusal, is out", async () => {
    const w = await signedInWallet();
    w.service.faults.set(CANCEL_ENDPOINT, { status: 401, times: 1 });
    const c = await w.openSend();
    const said: boolean[] = [];
    c.subscribe(() => said.push(c.snapshot().holdReleasing));
    c.setFundingSource("mainnet-only");
    c.edit({ transferType: "bitcoin", recipient: RECIPIENT });
    await c.max();
    const firstApproval = c.snapshot().approval?.approval.approvalId ?? "";
    c.backToEdit();
    await w.cancelledAtService(firstApproval);
    await c.max();
    expect(c.snapshot().phase).toBe("preview");
    expect(said).not.toContain(true);
  });

  it("refused twice, says beside the funds that a hold is still being released, and sends it again until answered", async () => {
    const w = await signedInWallet();
    w.service.faults.set(CANCEL_ENDPOINT, { status: 401, times: 2 });
    const { c, firstApproval } = await maxBackMax(w);

    // The outputs are still held: the shortage is shown, and why.
    expect(w.service.payments.approvals.get(firstApproval)?.state).toBe("ISSUED");
    expect(c.snapshot().fundsNotice).not.toBeNull();
    expect(c.snapshot().holdReleasing).toBe(true);

    // The next round of the funds check sends the cancel once more; the service takes it.
    await vi.advanceTimersByTimeAsync(30_000);
    await w.cancelledAtService(firstApproval);
    await vi.waitFor(() => expect(c.snapshot().holdReleasing).toBe(false), { timeout: 30_000, interval: 10 });
    expect(w.cancelStorage.entries.has(PENDING_CANCELS_PREFIX + w.first.walletId)).toBe(false);
  });
});
