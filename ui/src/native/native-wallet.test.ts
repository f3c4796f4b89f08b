// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import type { FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import type { BitcoinWithdrawalIntent, TransactionIntent } from "./native-wallet";
import {
  DOWNLOAD_FAILED_EVENT,
  NATIVE_BOUNDARY_UNAVAILABLE,
  SECURITY_CHANGE_EVENT,
  closeAppWindow,
  invokeNative,
  isDesktopShell,
  nativeWallet,
  onDownloadFailed,
  onSecurityChange,
  readAppVersion,
} from "./native-wallet";
import { WAIT_LIMIT } from "../testing/hang-limit";

type Method = Exclude<keyof typeof nativeWallet, "onSecurityChange">;

const transactionIntent: TransactionIntent = {
  protocolVersion: 1,
  network: "ombrevale-test",
  senderWalletId: "sender",
  recipient: "recipient",
  amountSats: "1500",
  feeBps: 25,
  serviceFeeSats: "4",
  feeRateGbpMinorPerBtc: "5000000",
  tierId: "standard",
  completionDelaySeconds: 3600,
  timingText: "within an hour",
  internalFeeEnabled: true,
  feePolicyVersion: "fees-2",
  paymentIntentId: "intent-1",
  nonce: "nonce-1",
  issuedAt: "2026-01-01T00:00:00Z",
  expiresAt: "2026-01-01T00:10:00Z",
};

const withdrawalIntent: BitcoinWithdrawalIntent = {
  protocolVersion: 1,
  network: "ombrevale-signet",
  senderWalletId: "sender",
  recipient: "tb1qrecipient",
  amountSats: "20000",
  feeBps: 10,
  paymentIntentId: "intent-2",
  nonce: "nonce-2",
  issuedAt: "2026-01-01T00:00:00Z",
  expiresAt: "2026-01-01T00:10:00Z",
  quoteId: "quote-1",
  tierId: "fast",
  policyVersion: "policy-1",
  serviceFeeSats: "20",
  networkFeeSats: "300",
  serviceFeeCapGbpMinor: "500",
  feeRateGbpMinorPerBtc: "5000000",
};

const transactionWire = {
  protocol_version: 1,
  network: "ombrevale-test",
  sender_wallet_id: "sender",
  recipient: "recipient",
  amount_sats: "1500",
  fee_bps: 25,
  service_fee_sats: "4",
  fee_rate_gbp_minor_per_btc: "5000000",
  tier_id: "standard",
  completion_delay_seconds: 3600,
  timing_text: "within an hour",
  internal_fee_enabled: true,
  fee_policy_version: "fees-2",
  payment_intent_id: "intent-1",
  nonce: "nonce-1",
  issued_at: "2026-01-01T00:00:00Z",
  expires_at: "2026-01-01T00:10:00Z",
};

const withdrawalWire = {
  protocol_version: 1,
  network: "ombrevale-signet",
  sender_wallet_id: "sender",
  recipient: "tb1qrecipient",
  amount_sats: "20000",
  fee_bps: 10,
  payment_intent_id: "intent-2",
  nonce: "nonce-2",
  issued_at: "2026-01-01T00:00:00Z",
  expires_at: "2026-01-01T00:10:00Z",
  quote_id: "quote-1",
  tier_id: "fast",
  policy_version: "policy-1",
  service_fee_sats: "20",
  network_fee_sats: "300",
  service_fee_cap_gbp_minor: "500",
  fee_rate_gbp_minor_per_btc: "5000000",
};

const envelope = { payloadBase64: "cGF5bG9hZA==", signatureBase64: "c2ln" };

interface Row {
  method: Method;
  params: unknown[];
  command: string;
  // The argument object as it reaches the program, keys in the order sent.
  wire: Record<string, unknown>;
  // Whether the method answers the `signature` member of the result.
  signature?: boolean;
}

// Every wrapped method, in the object's order, with the command it sends.
const rows: Row[] = [
  {
    method: "readContactsV2",
    params: ["local", "server", "device"],
    command: "read_contacts_v2",
    wire: { localWalletId: "local", serverWalletId: "server", devicePublicKey: "device" },
  },
  {
    method: "writeContactsV2",
    params: ["local", "server", "device", "rev-1", "[]"],
    command: "write_contacts_v2",
    wire: {
      localWalletId: "local",
      serverWalletId: "server",
      devicePublicKey: "device",
      expected: "rev-1",
      contacts: "[]",
    },
  },
  {
    method: "prepareRestore",
    params: ["words", "pw", "Main", "pass", "pw2"],
    command: "prepare_wallet_restore",
    wire: {
      mnemonic: "words",
      password: "pw",
      walletName: "Main",
      passphrase: "pass",
      passwordConfirmation: "pw2",
    },
  },
  {
    method: "commitRestore",
    params: ["attempt", "payload", "sig"],
    command: "commit_wallet_restore",
    wire: { attemptId: "attempt", payloadBase64: "payload", signatureBase64: "sig" },
  },
  {
    method: "cancelRestore",
    params: ["attempt"],
    command: "cancel_wallet_restore",
    wire: { attemptId: "attempt" },
  },
  {
    method: "create",
    params: ["pw", "Main", "pw2"],
    command: "create_wallet",
    wire: { password: "pw", walletName: "Main", passwordConfirmation: "pw2" },
  },
  {
    method: "restore",
    params: ["words", "pw", "Main", "pass"],
    command: "restore_wallet",
    wire: { mnemonic: "words", passphrase: "pass", password: "pw", walletName: "Main" },
  },
  {
    method: "restore",
    params: ["words", "pw"],
    command: "restore_wallet",
    wire: { mnemonic: "words", passphrase: "", password: "pw", walletName: "Restored Wallet" },
  },
  {
    method: "unlock",
    params: ["wallet", "pw"],
    command: "unlock_wallet",
    wire: { walletId: "wallet", password: "pw" },
  },
  {
    method: "migrateBip39Passphrase",
    params: ["pass", "pw"],
    command: "migrate_bip39_passphrase",
    wire: { passphrase: "pass", password: "pw" },
  },
  { method: "lock", params: [], command: "lock_wallet", wire: {} },
  { method: "list", params: [], command: "list_local_wallets", wire: {} },
  {
    method: "switch",
    params: ["wallet"],
    command: "switch_wallet",
    wire: { walletId: "wallet" },
  },
  { method: "profileDisplayName", params: [], command: "profile_display_name", wire: {} },
  { method: "cancelProfileName", params: [], command: "cancel_profile_name", wire: {} },
  {
    method: "proveProfileName",
    params: ["proof", "csig", "Ada", "salt", "pw"],
    command: "prove_profile_name",
    wire: { proof: "proof", challengeSignature: "csig", name: "Ada", salt: "salt", password: "pw" },
  },
  {
    method: "applyProfileName",
    params: ["Ada", "salt", "payload", "sig"],
    command: "apply_profile_name",
    wire: { name: "Ada", salt: "salt", payload: "payload", signature: "sig" },
  },
  {
    method: "cancelCreation",
    params: ["wallet"],
    command: "cancel_wallet_creation",
    wire: { walletId: "wallet" },
  },
  {
    method: "verifyRecoveryWords",
    params: ["wallet", [3, 9, 24], ["apple", "river", "zoo"]],
    command: "verify_recovery_words",
    wire: { walletId: "wallet", indices: [3, 9, 24], words: ["apple", "river", "zoo"] },
  },
  {
    method: "remove",
    params: ["wallet", "pw"],
    command: "remove_local_wallet",
    wire: { walletId: "wallet", password: "pw" },
  },
  {
    method: "importWatchOnlyWallet",
    params: ["tb1q", "address", "signet", "Watch"],
    command: "import_watch_only_wallet",
    wire: { source: "tb1q", sourceFormat: "address", network: "signet", walletName: "Watch" },
  },
  {
    method: "exportPortableBackup",
    params: ["bpw", "bpw2", "vpw"],
    command: "export_portable_backup",
    wire: { backupPassword: "bpw", passwordConfirmation: "bpw2", vaultPassword: "vpw" },
  },
  {
    method: "importPortableBackup",
    params: ["backup", "bpw", "lpw", "Main", "lpw2"],
    command: "import_portable_backup",
    wire: {
      backup: "backup",
      backupPassword: "bpw",
      localPassword: "lpw",
      walletName: "Main",
      passwordConfirmation: "lpw2",
    },
  },
  {
    method: "exportRecoveryPackage",
    params: ["vpw"],
    command: "export_recovery_package",
    wire: { vaultPassword: "vpw" },
  },
  {
    method: "importRecoveryPackage",
    params: ["pkg", "key", "lpw", "Main"],
    command: "import_recovery_package",
    wire: { package: "pkg", recoveryKey: "key", localPassword: "lpw", walletName: "Main" },
  },
  { method: "publicInfo", params: [], command: "get_public_wallet_info", wire: {} },
  {
    method: "publicBitcoinAccount",
    params: ["signet"],
    command: "get_public_bitcoin_account",
    wire: { network: "signet" },
  },
  {
    method: "bindServerWallet",
    params: ["local", "server"],
    command: "bind_server_wallet",
    wire: { localWalletId: "local", serverWalletId: "server" },
  },
  {
    method: "signChallenge",
    params: ["challenge"],
    command: "sign_auth_challenge",
    wire: { challenge: "challenge" },
    signature: true,
  },
  {
    method: "signRecoveryDeviceEnrollment",
    params: ["wallet", "device", "nonce", "later"],
    command: "sign_recovery_device_enrollment",
    wire: { walletId: "wallet", devicePublicKey: "device", nonce: "nonce", expiresAt: "later" },
    signature: true,
  },
  {
    method: "authorizeSend",
    params: ["binding", "pw"],
    command: "authorize_send",
    wire: { binding: "binding", password: "pw" },
  },
  {
    method: "signAuthorizedTransaction",
    params: [transactionIntent, "binding", "cap", "auth"],
    command: "sign_authorized_transaction",
    wire: { intent: transactionWire, binding: "binding", capability: "cap", authorization: "auth" },
    signature: true,
  },
  {
    method: "signAuthorizedBitcoinWithdrawal",
    params: [withdrawalIntent, "binding", "cap", "auth"],
    command: "sign_authorized_bitcoin_withdrawal",
    wire: { intent: withdrawalWire, binding: "binding", capability: "cap", authorization: "auth" },
    signature: true,
  },
  {
    method: "signAuthorizedCanonicalAuthorization",
    params: ["canonical", "binding", "cap", "auth"],
    command: "sign_authorized_canonical_authorization",
    wire: {
      canonicalPayload: "canonical",
      binding: "binding",
      capability: "cap",
      authorization: "auth",
    },
    signature: true,
  },
  {
    method: "signAuthorizedApprovedBitcoin",
    params: [envelope, "psbt", "binding", "cap", "auth"],
    command: "sign_authorized_approved_bitcoin",
    wire: {
      envelope,
      psbt: "psbt",
      binding: "binding",
      capability: "cap",
      authorization: "auth",
    },
  },
  {
    method: "setAutoLockPolicy",
    params: ["30m"],
    command: "set_auto_lock_policy",
    wire: { policy: "30m" },
  },
  {
    method: "proveAutoLockNever",
    params: ["proof", "pw"],
    command: "prove_auto_lock_never",
    wire: { proof: "proof", password: "pw" },
  },
  {
    method: "beginAutoLockPolicySync",
    params: [],
    command: "begin_auto_lock_policy_sync",
    wire: {},
  },
  {
    method: "applySignedAutoLockPolicy",
    params: ["payload", "sig"],
    command: "apply_signed_auto_lock_policy",
    wire: { payload: "payload", signature: "sig" },
  },
  { method: "activityHeartbeat", params: [], command: "activity_heartbeat", wire: {} },
  { method: "securityEventLock", params: [], command: "security_event_lock", wire: {} },
  { method: "status", params: [], command: "security_status", wire: {} },
];

function call(row: Row): Promise<unknown> {
  const method = nativeWallet[row.method] as (...params: unknown[]) => Promise<unknown>;
  return method(...row.params);
}

// Key order matters to the program's signed texts, so compare it too.
function keyPaths(value: unknown, prefix = ""): string[] {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    return [];
  }
  return Object.entries(value).flatMap(([key, member]) => [
    prefix + key,
    ...keyPaths(member, `${prefix}${key}.`),
  ]);
}

let uninstall: (() => void) | undefined;
afterEach(() => {
  uninstall?.();
  uninstall = undefined;
});

function shell(options: { origin?: string } = {}): FakePageApi {
  const fake = createFakePageApi();
  uninstall = installFakePageApi(fake, options);
  return fake;
}

describe("the bridge object", () => {
  it("lists the wrapped methods and the subscription in order", () => {
    const methods = [...new Set(rows.map((row) => row.method))];
    expect(Object.keys(nativeWallet)).toEqual([
      ...methods.slice(0, 5),
      "onSecurityChange",
      ...methods.slice(5),
    ]);
    expect(Object.keys(nativeWallet)).toHaveLength(42);
  });
});

describe("outside the desktop program", () => {
  const browsers: { name: string; setUp: () => FakePageApi | undefined }[] = [
    { name: "an ordinary browser page", setUp: () => undefined },
    {
      name: "a page API on another origin",
      setUp: () => shell({ origin: "http://localhost:3000" }),
    },
    {
      name: "the program's origin without an invoke function",
      setUp: () => {
        const fake = createFakePageApi();
        uninstall = installFakePageApi(fake, { exposed: { ...fake.api, invoke: "no function" } });
        return fake;
      },
    },
  ];

  it.each(browsers)("$name: every method refuses and nothing is sent", async ({ setUp }) => {
    const fake = setUp();
    expect(isDesktopShell()).toBe(false);
    for (const row of rows) {
      const answer = call(row);
      await expect(answer, row.method).rejects.toThrowError(
        new Error(NATIVE_BOUNDARY_UNAVAILABLE),
      );
      await answer.catch((error: unknown) => expect(error).toBeInstanceOf(Error));
    }
    await expect(invokeNative("set_interface_scale", { percent: 100 })).rejects.toThrowError(
      NATIVE_BOUNDARY_UNAVAILABLE,
    );
    await expect(readAppVersion()).rejects.toThrowError(NATIVE_BOUNDARY_UNAVAILABLE);
    await expect(closeAppWindow()).rejects.toThrowError(NATIVE_BOUNDARY_UNAVAILABLE);
    expect(fake?.calls ?? []).toEqual([]);
  });

  it.each(browsers)("$name: subscribing yields a no-op", async ({ setUp }) => {
    const fake = setUp();
    const received: string[] = [];
    const unsubscribers = [
      await onSecurityChange((payload) => received.push(payload)),
      await onDownloadFailed((name) => received.push(name)),
    ];
    expect(fake?.listenerCount(SECURITY_CHANGE_EVENT) ?? 0).toBe(0);
    expect(fake?.listenerCount(DOWNLOAD_FAILED_EVENT) ?? 0).toBe(0);
    await fake?.emitSecurityChange("LOCKED");
    await fake?.emit(DOWNLOAD_FAILED_EVENT, "backup.json");
    for (const unsubscribe of unsubscribers) {
      expect(() => unsubscribe()).not.toThrow();
    }
    expect(received).toEqual([]);
    expect(fake?.unlistened ?? []).toEqual([]);
  });
});

describe("inside the desktop program", () => {
  it("is the desktop shell on the program's origin with its page API", () => {
    shell();
    expect(isDesktopShell()).toBe(true);
  });

  it.each(rows)("$method sends $command with its argument object", async (row) => {
    const fake = shell();
    const answer = { marker: row.command, signature: "sig-of-" + row.command };
    fake.handle(row.command, () => answer);
    const result = await call(row);
    expect(fake.calls).toEqual([{ command: row.command, args: row.wire }]);
    expect(keyPaths(fake.calls[0]?.args)).toEqual(keyPaths(row.wire));
    expect(result).toEqual(row.signature ? answer.signature : answer);
  });

  it.each(rows)("$method passes the program's refusal on as a plain string", async (row) => {
    const fake = shell();
    fake.handle(row.command, () => {
      // eslint-disable-next-line @typescript-eslint/only-throw-error
      throw "vault authentication failed";
    });
    await expect(call(row)).rejects.toBe("vault authentication failed");
  });

  it("passes the not-found refusal of a command the program lacks", async () => {
    shell();
    await expect(nativeWallet.importPortableBackup("b", "p", "l", "n", "l")).rejects.toBe(
      "Command import_portable_backup not found",
    );
  });

  it.each([
    { name: "an empty answer", answer: {} },
    { name: "a null answer", answer: null },
    { name: "a signature that is not text", answer: { signature: 42 } },
  ])("a signing method answers nothing usable for $name", async ({ answer }) => {
    const fake = shell();
    for (const row of rows.filter((r) => r.signature)) {
      fake.handle(row.command, () => answer);
      await expect(call(row), row.method).resolves.toBeUndefined();
    }
  });

  it("sends unwrapped commands and reads the version through the same boundary", async () => {
    const fake = shell();
    fake.handle("set_interface_scale", () => null);
    await expect(invokeNative("set_interface_scale", { percent: 110 })).resolves.toBeNull();
    expect(fake.calls).toEqual([{ command: "set_interface_scale", args: { percent: 110 } }]);
    await expect(readAppVersion()).resolves.toBe("0.0.0-test");
    await expect(closeAppWindow()).resolves.toBeUndefined();
  });
});

describe("the transaction intent", () => {
  const head = Object.keys(transactionWire).slice(0, 13);
  const tail = Object.keys(transactionWire).slice(13);
  const cases: {
    name: string;
    extra: Partial<TransactionIntent>;
    pair: Record<string, unknown>;
  }[] = [
    { name: "no exemption", extra: {}, pair: {} },
    { name: "an exemption flag without revision", extra: { feeExempt: true }, pair: {} },
    {
      name: "a null revision",
      extra: { feeExemptionRevision: null, feeExempt: false },
      pair: {},
    },
    {
      name: "a revision and its flag",
      extra: { feeExemptionRevision: "rev-7", feeExempt: true },
      pair: { fee_exemption_revision: "rev-7", fee_exempt: true },
    },
    {
      name: "a revision with the flag false",
      extra: { feeExemptionRevision: "rev-8", feeExempt: false },
      pair: { fee_exemption_revision: "rev-8", fee_exempt: false },
    },
    {
      name: "a revision without a flag",
      extra: { feeExemptionRevision: "rev-9" },
      pair: { fee_exemption_revision: "rev-9" },
    },
  ];

  it.each(cases)("with $name carries the pair only with a revision", async ({ extra, pair }) => {
    const fake = shell();
    fake.handle("sign_authorized_transaction", () => ({ signature: "s" }));
    await nativeWallet.signAuthorizedTransaction(
      { ...transactionIntent, ...extra },
      "binding",
      "cap",
      "auth",
    );
    const [args] = fake.argsOf("sign_authorized_transaction") as { intent: object }[];
    expect(args?.intent).toEqual({ ...transactionWire, ...pair });
    expect(Object.keys(args?.intent ?? {})).toEqual([...head, ...Object.keys(pair), ...tail]);
  });
});

describe("the program's events", () => {
  const subscriptions: {
    name: string;
    event: string;
    subscribe: (handler: (payload: string) => void) => Promise<() => void>;
    payloads: [string, string, string];
  }[] = [
    {
      name: "the security event",
      event: SECURITY_CHANGE_EVENT,
      subscribe: (handler) => onSecurityChange(handler),
      payloads: ["IDLE_LOCKED", "LOCKED", "SECURITY_HOLD"],
    },
    {
      name: "a failed download",
      event: DOWNLOAD_FAILED_EVENT,
      subscribe: (handler) => onDownloadFailed(handler),
      payloads: ["a-1.ombrevale-wallet-backup.json", "b.json", "c.json"],
    },
  ];

  it.each(subscriptions)("$name calls the handler with each text payload until unsubscribed", async (row) => {
    const fake = shell();
    const received: string[] = [];
    const unsubscribe = await row.subscribe((payload) => received.push(payload));
    expect(fake.listenerCount(row.event)).toBe(1);
    await fake.emit(row.event, row.payloads[0]);
    await fake.emit(row.event, { not: "a text" });
    await fake.emit(row.event, row.payloads[1]);
    await fake.emit("another-event", row.payloads[0]);
    unsubscribe();
    expect(fake.unlistened).toEqual([row.event]);
    // The program still holds the listener, but the handler is already gone.
    expect(fake.listenerCount(row.event)).toBe(1);
    await fake.emit(row.event, row.payloads[2]);
    expect(received).toEqual(row.payloads.slice(0, 2));
    await vi.waitFor(() => expect(fake.listenerCount(row.event)).toBe(0), WAIT_LIMIT);
  });
});
