// The one way from the interface to the desktop program. Every wallet
// command goes through `invokeNative`; nothing here keeps state, retries,
// caches or times out, and the program's answers pass through unchanged:
// a result as it comes, a refusal as the program's plain string.
import appOriginConfig from "../../../config/app-origin.json";

/** The origin the desktop program serves the interface on (shared with the native build). */
export const APP_ORIGIN: string = appOriginConfig.appOrigin;

export const NATIVE_BOUNDARY_UNAVAILABLE =
  "Native wallet boundary unavailable. Open Ombrevale in the desktop app; browser signing is disabled.";

export const SECURITY_CHANGE_EVENT = "native-security-change";

/** The program's word that a file the page asked to save was not saved; its payload is the file's name. */
export const DOWNLOAD_FAILED_EVENT = "download-failed";
/** The program's word of where a file the page asked it to save was saved: {name, path}. */
export const DOWNLOAD_SAVED_EVENT = "download-saved";

/** What the program says when the wallet's security state changes under the page. */
export type SecurityChange = "LOCKED" | "SECURITY_HOLD" | "IDLE_LOCKED";

/** The page API the desktop program injects into its own page. */
export interface PageApi {
  invoke(command: string, args?: object | ArrayBuffer | ArrayBufferView): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
  appVersion(): Promise<string>;
  closeWindow(): Promise<void>;
  /** Puts a secret on the system clipboard, which the program empties again (see `copySecret`). */
  copySecret(text: string): Promise<void>;
}

// ---------------------------------------------------------------------------
// Records the program answers with.

export type WalletKind = "full" | "watch_only";

export interface WalletCapabilities {
  can_unlock: boolean;
  can_sign: boolean;
  can_authenticate: boolean;
  can_bind_server: boolean;
  can_withdraw: boolean;
}

export interface PublicWalletInfo {
  wallet_id: string;
  wallet_name: string;
  wallet_identity_public_key: string;
  transaction_public_key: string;
  device_public_key: string;
  ombrevale_address: string;
  bitcoin_test_account: string;
  protocol_version: number;
  crypto_suite: string;
  backup_verified: boolean;
  wallet_kind: WalletKind;
  capabilities: WalletCapabilities;
  watch_only_source: string | null;
  watch_only_format: string | null;
  watch_only_network: string | null;
}

export interface CreatedWallet {
  wallet: PublicWalletInfo;
  recovery_words: string[];
  verification_indices: number[];
}

export interface RestorePreparation {
  attemptId: string;
  request: string;
  proof: string;
  expiresAtUnixMs: number;
}

export interface RecoveryPackageExport {
  package: string;
  recoveryKey: string;
}

export interface ProfileNameProof {
  nativeNonce: string;
  signature: string;
}

export interface SignatureResult {
  signature: string;
}

export type AutoLockPolicy = "never" | "15m" | "30m" | "1h";

export interface SecurityStatus {
  state: "LOCKED" | "UNLOCKED" | "SECURITY_HOLD";
  native_boundary: boolean;
  vault_protection: string;
  os_secure_storage: string;
  auto_lock_seconds: number;
  auto_lock_policy: AutoLockPolicy;
}

export interface PublicBitcoinAccount {
  network: string;
  account_xpub: string;
  receive_descriptor: string;
  change_descriptor: string;
  first_receive_address: string;
  first_change_address: string;
}

export interface TrustedUpdateInfo {
  version: string;
  notes: string | null;
}

export interface ApprovalEnvelope {
  payloadBase64: string;
  signatureBase64: string;
}

// ---------------------------------------------------------------------------
// The two signing intents, as the screens build them and as the program reads them.

export interface TransactionIntent {
  protocolVersion: number;
  network: string;
  senderWalletId: string;
  recipient: string;
  amountSats: string;
  feeBps: number;
  serviceFeeSats: string;
  feeRateGbpMinorPerBtc: string;
  tierId: string;
  completionDelaySeconds: number;
  timingText: string;
  internalFeeEnabled: boolean;
  feePolicyVersion: string;
  feeExemptionRevision?: string | null;
  feeExempt?: boolean | null;
  paymentIntentId: string;
  nonce: string;
  issuedAt: string;
  expiresAt: string;
}

export interface TransactionIntentArgument {
  protocol_version: number;
  network: string;
  sender_wallet_id: string;
  recipient: string;
  amount_sats: string;
  fee_bps: number;
  service_fee_sats: string;
  fee_rate_gbp_minor_per_btc: string;
  tier_id: string;
  completion_delay_seconds: number;
  timing_text: string;
  internal_fee_enabled: boolean;
  fee_policy_version: string;
  fee_exemption_revision?: string;
  fee_exempt?: boolean | null;
  payment_intent_id: string;
  nonce: string;
  issued_at: string;
  expires_at: string;
}

export interface BitcoinWithdrawalIntent {
  protocolVersion: number;
  network: string;
  senderWalletId: string;
  recipient: string;
  amountSats: string;
  feeBps: number;
  paymentIntentId: string;
  nonce: string;
  issuedAt: string;
  expiresAt: string;
  quoteId: string;
  tierId: string;
  policyVersion: string;
  serviceFeeSats: string;
  networkFeeSats: string;
  serviceFeeCapGbpMinor: string;
  feeRateGbpMinorPerBtc: string;
}

export interface BitcoinWithdrawalIntentArgument {
  protocol_version: number;
  network: string;
  sender_wallet_id: string;
  recipient: string;
  amount_sats: string;
  fee_bps: number;
  payment_intent_id: string;
  nonce: string;
  issued_at: string;
  expires_at: string;
  quote_id: string;
  tier_id: string;
  policy_version: string;
  service_fee_sats: string;
  network_fee_sats: string;
  service_fee_cap_gbp_minor: string;
  fee_rate_gbp_minor_per_btc: string;
}

/**
 * The program's signing argument for a private transfer: snake_case keys in
 * the order the program's record lists them. The exemption pair travels only
 * with a revision, so a stray `feeExempt` never reaches the signer alone.
 */
export function toTransactionIntentArgument(intent: TransactionIntent): TransactionIntentArgument {
  const exemption =
    intent.feeExemptionRevision !== undefined && intent.feeExemptionRevision !== null
      ? { fee_exemption_revision: intent.feeExemptionRevision, fee_exempt: intent.feeExempt }
      : {};
  return {
    protocol_version: intent.protocolVersion,
    network: intent.network,
    sender_wallet_id: intent.senderWalletId,
    recipient: intent.recipient,
    amount_sats: intent.amountSats,
    fee_bps: intent.feeBps,
    service_fee_sats: intent.serviceFeeSats,
    fee_rate_gbp_minor_per_btc: intent.feeRateGbpMinorPerBtc,
    tier_id: intent.tierId,
    completion_delay_seconds: intent.completionDelaySeconds,
    timing_text: intent.timingText,
    internal_fee_enabled: intent.internalFeeEnabled,
    fee_policy_version: intent.feePolicyVersion,
    ...exemption,
    payment_intent_id: intent.paymentIntentId,
    nonce: intent.nonce,
    issued_at: intent.issuedAt,
    expires_at: intent.expiresAt,
  };
}

/** The program's signing argument for a Bitcoin withdrawal, keys in the record's order. */
export function toBitcoinWithdrawalIntentArgument(
  intent: BitcoinWithdrawalIntent,
): BitcoinWithdrawalIntentArgument {
  return {
    protocol_version: intent.protocolVersion,
    network: intent.network,
    sender_wallet_id: intent.senderWalletId,
    recipient: intent.recipient,
    amount_sats: intent.amountSats,
    fee_bps: intent.feeBps,
    payment_intent_id: intent.paymentIntentId,
    nonce: intent.nonce,
    issued_at: intent.issuedAt,
    expires_at: intent.expiresAt,
    quote_id: intent.quoteId,
    tier_id: intent.tierId,
    policy_version: intent.policyVersion,
    service_fee_sats: intent.serviceFeeSats,
    network_fee_sats: intent.networkFeeSats,
    service_fee_cap_gbp_minor: intent.serviceFeeCapGbpMinor,
    fee_rate_gbp_minor_per_btc: intent.feeRateGbpMinorPerBtc,
  };
}

// ---------------------------------------------------------------------------
// The command map: every name the interface sends, its argument object and
// what the program answers.

type NoArgs = Record<string, never>;
interface Command<Args, Result> {
  args: Args;
  result: Result;
}

interface ContactsArgs {
  localWalletId: string;
  serverWalletId: string;
  devicePublicKey: string;
}

interface AuthorizedArgs {
  binding: string;
  capability: string;
  authorization: string;
}

export interface NativeCommands {
  read_contacts_v2: Command<ContactsArgs, string>;
  write_contacts_v2: Command<ContactsArgs & { expected: string | null; contacts: string }, string>;
  prepare_wallet_restore: Command<
    {
      mnemonic: string;
      password: string;
      walletName: string;
      passphrase: string;
      passwordConfirmation: string;
    },
    RestorePreparation
  >;
  commit_wallet_restore: Command<
    { attemptId: string; payloadBase64: string; signatureBase64: string },
    PublicWalletInfo
  >;
  cancel_wallet_restore: Command<{ attemptId: string }, null>;
  create_wallet: Command<
    { password: string; walletName: string; passwordConfirmation: string },
    CreatedWallet
  >;
  restore_wallet: Command<
    { mnemonic: string; passphrase: string; password: string; walletName: string },
    unknown
  >;
  unlock_wallet: Command<{ walletId: string; password: string }, PublicWalletInfo>;
  migrate_bip39_passphrase: Command<{ passphrase: string; password: string }, PublicWalletInfo>;
  lock_wallet: Command<NoArgs, null>;
  list_local_wallets: Command<NoArgs, PublicWalletInfo[]>;
  switch_wallet: Command<{ walletId: string }, null>;
  profile_display_name: Command<NoArgs, string>;
  cancel_profile_name: Command<NoArgs, null>;
  prove_profile_name: Command<
    { proof: string; challengeSignature: string; name: string; salt: string; password: string },
    ProfileNameProof
  >;
  apply_profile_name: Command<
    { name: string; salt: string; payload: string; signature: string },
    string
  >;
  cancel_wallet_creation: Command<{ walletId: string }, null>;
  verify_recovery_words: Command<
    { walletId: string; indices: number[]; words: string[] },
    PublicWalletInfo
  >;
  remove_local_wallet: Command<{ walletId: string; password: string }, null>;
  import_watch_only_wallet: Command<
    { source: string; sourceFormat: string; network: string; walletName: string },
    PublicWalletInfo
  >;
  export_portable_backup: Command<
    { backupPassword: string; passwordConfirmation: string; vaultPassword: string },
    string
  >;
  import_portable_backup: Command<
    {
      backup: string;
      backupPassword: string;
      localPassword: string;
      walletName: string;
      passwordConfirmation: string;
    },
    unknown
  >;
  export_recovery_package: Command<{ vaultPassword: string }, RecoveryPackageExport>;
  import_recovery_package: Command<
    { package: string; recoveryKey: string; localPassword: string; walletName: string },
    unknown
  >;
  get_public_wallet_info: Command<NoArgs, PublicWalletInfo>;
  get_public_bitcoin_account: Command<{ network: string }, PublicBitcoinAccount>;
  bind_server_wallet: Command<{ localWalletId: string; serverWalletId: string }, null>;
  sign_auth_challenge: Command<{ challenge: string }, SignatureResult>;
  sign_recovery_device_enrollment: Command<
    { walletId: string; devicePublicKey: string; nonce: string; expiresAt: string },
    SignatureResult
  >;
  authorize_send: Command<{ binding: string; password: string }, string>;
  sign_authorized_transaction: Command<
    { intent: TransactionIntentArgument } & AuthorizedArgs,
    SignatureResult
  >;
  sign_authorized_bitcoin_withdrawal: Command<
    { intent: BitcoinWithdrawalIntentArgument } & AuthorizedArgs,
    SignatureResult
  >;
  sign_authorized_canonical_authorization: Command<
    { canonicalPayload: string } & AuthorizedArgs,
    SignatureResult
  >;
  sign_authorized_approved_bitcoin: Command<
    { envelope: ApprovalEnvelope; psbt: string } & AuthorizedArgs,
    string
  >;
  set_auto_lock_policy: Command<{ policy: AutoLockPolicy }, null>;
  prove_auto_lock_never: Command<{ proof: string; password: string }, string>;
  begin_auto_lock_policy_sync: Command<NoArgs, string>;
  apply_signed_auto_lock_policy: Command<{ payload: string; signature: string }, null>;
  activity_heartbeat: Command<NoArgs, null>;
  security_event_lock: Command<NoArgs, null>;
  security_status: Command<NoArgs, SecurityStatus>;
  // Sent by the boot module and the update provider, not through nativeWallet.
  set_interface_scale: Command<{ percent: number }, null>;
  check_trusted_update: Command<NoArgs, TrustedUpdateInfo | null>;
}

export type NativeCommand = keyof NativeCommands;
export type NativeArgs<C extends NativeCommand> = NativeCommands[C]["args"];
export type NativeResult<C extends NativeCommand> = NativeCommands[C]["result"];

// ---------------------------------------------------------------------------
// The boundary.

function injectedPageApi(): Partial<PageApi> | undefined {
  if (typeof window === "undefined") {
    return undefined;
  }
  const candidate: unknown = (window as unknown as { __WEBVIEW__?: unknown }).__WEBVIEW__;
  return typeof candidate === "object" && candidate !== null ? candidate : undefined;
}

/**
 * Whether the page runs inside the desktop program: the program's page API
 * is present and the page is on the program's own origin. A copy of the
 * interface on any other origin is a browser page, whatever was injected.
 */
export function isDesktopShell(): boolean {
  if (typeof window === "undefined") {
    return false;
  }
  return (
    typeof injectedPageApi()?.invoke === "function" && window.location.origin === APP_ORIGIN
  );
}

function desktopPageApi(): PageApi | undefined {
  return isDesktopShell() ? (injectedPageApi() as PageApi) : undefined;
}

/**
 * Sends one command with its argument object. Outside the desktop program it
 * sends nothing and rejects with an Error carrying NATIVE_BOUNDARY_UNAVAILABLE;
 * inside, it settles as the program answers: the result, or the program's
 * refusal text as a plain string (not an Error).
 */
export function invokeNative<C extends NativeCommand>(
  command: C,
  args: NativeArgs<C>,
): Promise<NativeResult<C>> {
  const api = desktopPageApi();
  if (!api) {
    return Promise.reject(new Error(NATIVE_BOUNDARY_UNAVAILABLE));
  }
  return api.invoke(command, args);
}

const textPayload = (payload: unknown): string | undefined => (typeof payload === "string" ? payload : undefined);

// Subscribes handler to the program's event, given the payloads `read`
// accepts (others are dropped); the common part of the subscriptions below.
async function onProgramEvent<T>(
  event: string,
  read: (payload: unknown) => T | undefined,
  handler: (payload: T) => void,
): Promise<() => void> {
  const api = desktopPageApi();
  if (!api) {
    return () => {};
  }
  let active = true;
  const unlisten = await api.listen(event, (payload) => {
    const accepted = active ? read(payload) : undefined;
    if (accepted !== undefined) {
      handler(accepted);
    }
  });
  return () => {
    if (!active) {
      return;
    }
    active = false;
    // Nothing reaches the handler any more; a refused unlisten leaves only
    // a silent listener behind, so there is nothing for the caller to do.
    unlisten().catch(() => {});
  };
}

/**
 * Subscribes handler to the program's security event. Resolves, once the
 * listener is registered, to the unsubscribe function, which stops calls to
 * handler at once and then asks the program to drop the listener. Outside
 * the desktop program it resolves to a function that does nothing. A caller
 * that is gone before the promise settles must call the function when it
 * arrives.
 */
export function onSecurityChange(handler: (payload: SecurityChange) => void): Promise<() => void> {
  return onProgramEvent(SECURITY_CHANGE_EVENT, textPayload, (payload) => handler(payload as SecurityChange));
}

/**
 * Subscribes handler to the program's word that a download failed, called
 * with the name of the file that was not saved. Settles and unsubscribes as
 * onSecurityChange does.
 */
export function onDownloadFailed(handler: (fileName: string) => void): Promise<() => void> {
  return onProgramEvent(DOWNLOAD_FAILED_EVENT, textPayload, handler);
}

/** A file the program saved for the page: the name the page asked for, and where it is now. */
export interface SavedDownload {
  readonly name: string;
  readonly path: string;
}

function savedDownloadPayload(payload: unknown): SavedDownload | undefined {
  if (typeof payload !== "object" || payload === null) {
    return undefined;
  }
  const { name, path } = payload as Record<string, unknown>;
  return typeof name === "string" && typeof path === "string" ? { name, path } : undefined;
}

/**
 * Subscribes handler to the program's word that a download was saved.
 * Settles and unsubscribes as onSecurityChange does.
 */
export function onDownloadSaved(handler: (saved: SavedDownload) => void): Promise<() => void> {
  return onProgramEvent(DOWNLOAD_SAVED_EVENT, savedDownloadPayload, handler);
}

/**
 * The program's version text. Outside the desktop program it rejects like
 * every command, with an Error carrying NATIVE_BOUNDARY_UNAVAILABLE.
 */
export function readAppVersion(): Promise<string> {
  const api = desktopPageApi();
  if (!api) {
    return Promise.reject(new Error(NATIVE_BOUNDARY_UNAVAILABLE));
  }
  return api.appVersion();
}

/**
 * Closes the program's window, which ends the program. Outside the desktop
 * program it rejects like every command.
 */
export function closeAppWindow(): Promise<void> {
  const api = desktopPageApi();
  if (!api) {
    return Promise.reject(new Error(NATIVE_BOUNDARY_UNAVAILABLE));
  }
  return api.closeWindow();
}

/**
 * Puts a secret on the system clipboard through the program, which copies it
 * only right after the user's own click, or Enter or Space, in its window and
 * while a wallet is unlocked (else it rejects with its refusal, a plain string), and takes it
 * off again after its time limit, when the wallet session ends and when the
 * window closes, each time only while the clipboard still holds it. Outside
 * the desktop program it rejects like every command.
 */
export function copySecretToClipboard(text: string): Promise<void> {
  const api = desktopPageApi();
  if (!api) {
    return Promise.reject(new Error(NATIVE_BOUNDARY_UNAVAILABLE));
  }
  return api.copySecret(text);
}

// The `signature` member of a signing answer, or undefined when the answer
// has none: callers treat that as a failure of their flow.
function signatureOf(result: unknown): string | undefined {
  if (typeof result !== "object" || result === null) {
    return undefined;
  }
  const signature: unknown = (result as { signature?: unknown }).signature;
  return typeof signature === "string" ? signature : undefined;
}

async function signatureOfCommand<C extends NativeCommand>(
  command: C,
  args: NativeArgs<C>,
): Promise<string | undefined> {
  return signatureOf(await invokeNative(command, args));
}

/** One method per wrapped command, plus the security event subscription. */
export const nativeWallet = Object.freeze({
  readContactsV2: (localWalletId: string, serverWalletId: string, devicePublicKey: string) =>
    invokeNative("read_contacts_v2", { localWalletId, serverWalletId, devicePublicKey }),
  writeContactsV2: (
    localWalletId: string,
    serverWalletId: string,
    devicePublicKey: string,
    expected: string | null,
    contacts: string,
  ) =>
    invokeNative("write_contacts_v2", {
      localWalletId,
      serverWalletId,
      devicePublicKey,
      expected,
      contacts,
    }),
  prepareRestore: (
    mnemonic: string,
    password: string,
    walletName: string,
    passphrase: string,
    passwordConfirmation: string,
  ) =>
    invokeNative("prepare_wallet_restore", {
      mnemonic,
      password,
      walletName,
      passphrase,
      passwordConfirmation,
    }),
  commitRestore: (attemptId: string, payloadBase64: string, signatureBase64: string) =>
    invokeNative("commit_wallet_restore", { attemptId, payloadBase64, signatureBase64 }),
  cancelRestore: (attemptId: string) => invokeNative("cancel_wallet_restore", { attemptId }),
  onSecurityChange,
  create: (password: string, walletName: string, passwordConfirmation: string) =>
    invokeNative("create_wallet", { password, walletName, passwordConfirmation }),
  restore: (mnemonic: string, password: string, walletName = "Restored Wallet", passphrase = "") =>
    invokeNative("restore_wallet", { mnemonic, passphrase, password, walletName }),
  unlock: (walletId: string, password: string) =>
    invokeNative("unlock_wallet", { walletId, password }),
  migrateBip39Passphrase: (passphrase: string, password: string) =>
    invokeNative("migrate_bip39_passphrase", { passphrase, password }),
  lock: () => invokeNative("lock_wallet", {}),
  list: () => invokeNative("list_local_wallets", {}),
  switch: (walletId: string) => invokeNative("switch_wallet", { walletId }),
  profileDisplayName: () => invokeNative("profile_display_name", {}),
  cancelProfileName: () => invokeNative("cancel_profile_name", {}),
  proveProfileName: (
    proof: string,
    challengeSignature: string,
    name: string,
    salt: string,
    password: string,
  ) => invokeNative("prove_profile_name", { proof, challengeSignature, name, salt, password }),
  applyProfileName: (name: string, salt: string, payload: string, signature: string) =>
    invokeNative("apply_profile_name", { name, salt, payload, signature }),
  cancelCreation: (walletId: string) => invokeNative("cancel_wallet_creation", { walletId }),
  verifyRecoveryWords: (walletId: string, indices: number[], words: string[]) =>
    invokeNative("verify_recovery_words", { walletId, indices, words }),
  remove: (walletId: string, password: string) =>
    invokeNative("remove_local_wallet", { walletId, password }),
  importWatchOnlyWallet: (
    source: string,
    sourceFormat: string,
    network: string,
    walletName: string,
  ) => invokeNative("import_watch_only_wallet", { source, sourceFormat, network, walletName }),
  exportPortableBackup: (backupPassword: string, passwordConfirmation: string, vaultPassword: string) =>
    invokeNative("export_portable_backup", { backupPassword, passwordConfirmation, vaultPassword }),
  importPortableBackup: (
    backup: string,
    backupPassword: string,
    localPassword: string,
    walletName: string,
    passwordConfirmation: string,
  ) =>
    invokeNative("import_portable_backup", {
      backup,
      backupPassword,
      localPassword,
      walletName,
      passwordConfirmation,
    }),
  exportRecoveryPackage: (vaultPassword: string) =>
    invokeNative("export_recovery_package", { vaultPassword }),
  importRecoveryPackage: (
    recoveryPackage: string,
    recoveryKey: string,
    localPassword: string,
    walletName: string,
  ) =>
    invokeNative("import_recovery_package", {
      package: recoveryPackage,
      recoveryKey,
      localPassword,
      walletName,
    }),
  publicInfo: () => invokeNative("get_public_wallet_info", {}),
  publicBitcoinAccount: (network: string) =>
    invokeNative("get_public_bitcoin_account", { network }),
  bindServerWallet: (localWalletId: string, serverWalletId: string) =>
    invokeNative("bind_server_wallet", { localWalletId, serverWalletId }),
  signChallenge: (challenge: string) => signatureOfCommand("sign_auth_challenge", { challenge }),
  signRecoveryDeviceEnrollment: (
    walletId: string,
    devicePublicKey: string,
    nonce: string,
    expiresAt: string,
  ) =>
    signatureOfCommand("sign_recovery_device_enrollment", { walletId, devicePublicKey, nonce, expiresAt }),
  authorizeSend: (binding: string, password: string) =>
    invokeNative("authorize_send", { binding, password }),
  signAuthorizedTransaction: (
    intent: TransactionIntent,
    binding: string,
    capability: string,
    authorization: string,
  ) =>
    signatureOfCommand("sign_authorized_transaction", {
      intent: toTransactionIntentArgument(intent),
      binding,
      capability,
      authorization,
    }),
  signAuthorizedBitcoinWithdrawal: (
    intent: BitcoinWithdrawalIntent,
    binding: string,
    capability: string,
    authorization: string,
  ) =>
    signatureOfCommand("sign_authorized_bitcoin_withdrawal", {
      intent: toBitcoinWithdrawalIntentArgument(intent),
      binding,
      capability,
      authorization,
    }),
  signAuthorizedCanonicalAuthorization: (
    canonicalPayload: string,
    binding: string,
    capability: string,
    authorization: string,
  ) =>
    signatureOfCommand("sign_authorized_canonical_authorization", {
      canonicalPayload,
      binding,
      capability,
      authorization,
    }),
  signAuthorizedApprovedBitcoin: (
    envelope: ApprovalEnvelope,
    psbt: string,
    binding: string,
    capability: string,
    authorization: string,
  ) =>
    invokeNative("sign_authorized_approved_bitcoin", {
      envelope,
      psbt,
      binding,
      capability,
      authorization,
    }),
  setAutoLockPolicy: (policy: AutoLockPolicy) => invokeNative("set_auto_lock_policy", { policy }),
  proveAutoLockNever: (proof: string, password: string) =>
    invokeNative("prove_auto_lock_never", { proof, password }),
  beginAutoLockPolicySync: () => invokeNative("begin_auto_lock_policy_sync", {}),
  applySignedAutoLockPolicy: (payload: string, signature: string) =>
    invokeNative("apply_signed_auto_lock_policy", { payload, signature }),
  activityHeartbeat: () => invokeNative("activity_heartbeat", {}),
  securityEventLock: () => invokeNative("security_event_lock", {}),
  status: () => invokeNative("security_status", {}),
});

export type NativeWallet = typeof nativeWallet;
