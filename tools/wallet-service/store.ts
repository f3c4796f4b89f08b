import { randomBytes, randomUUID } from "node:crypto";

import type { Clock } from "./clock";
import { matchingTotpStep, newBackupCodes, newTotpSecret } from "./totp";

export const ACCESS_STATUSES = ["ACTIVE", "SECURITY_HOLD", "FROZEN", "UNAVAILABLE"] as const;
export type AccessStatus = (typeof ACCESS_STATUSES)[number];

/** What authenticating without a factor does for a wallet with an authenticator. */
export type MissingFactorPolicy = "refuse" | "partial-session";

export interface TotpState {
  secret: string;
  /** Upper-case codes not used yet. */
  backupCodes: Set<string>;
  /** The last step whose code was accepted: a code is good once. */
  lastStep: number;
}

export interface AuditEventRecord {
  readonly id: string;
  readonly type: string;
  readonly occurredAt: string;
  readonly walletId: string;
}

export interface ActivityItem {
  readonly id: string;
  readonly title: string;
  readonly description: string;
  readonly direction: "incoming" | "outgoing";
  /** The entry's kind: "sent", "received", "security", "update"; by direction when absent. */
  readonly type?: string;
  readonly status: string;
  readonly transactionType: string;
  /** Signed integer text. */
  readonly amountSats: string;
  readonly createdAt: string;
  /** When the service last moved the entry on, for entries it still moves. */
  readonly updatedAt?: string;
  /** "BTC", "REGTEST BTC", "PRIVATE TRANSFER", ... */
  readonly asset?: string;
  /** A balance route's own state. */
  readonly authoritativeStatus?: string;
}

export interface Balances {
  confirmedDepositSats: bigint;
  privateSats: bigint;
  pendingSats: bigint;
}

export interface WalletRecord {
  readonly id: string;
  readonly pseudonym: string;
  readonly ombrevaleAddress: string;
  readonly identityPublicKey: string;
  readonly transactionPublicKey: string;
  readonly createdAt: string;
  accessStatus: AccessStatus;
  totp: TotpState | undefined;
  missingFactor: MissingFactorPolicy;
  preferences: Record<string, unknown>;
  balances: Balances;
  activity: ActivityItem[];
  readonly auditEvents: Map<string, AuditEventRecord>;
  /** Enrolment nonces already used: an enrolment cannot be replayed. */
  readonly enrolmentNonces: Set<string>;
}

export interface DeviceRecord {
  readonly id: string;
  readonly walletId: string;
  readonly publicKey: string;
}

export interface ChallengeRecord {
  readonly id: string;
  readonly deviceId: string;
  readonly text: string;
  readonly expiresAt: number;
}

// A new wallet has no stored language: the interface keeps the one the user
// chose on the computer until a language is saved for the wallet.
export const DEFAULT_PREFERENCES: Readonly<Record<string, unknown>> = {
  theme: "dark",
  preferredFiat: "USD",
  autoLock: "15m",
  notificationsEnabled: false,
  incomingTransactionNotifications: true,
  completedTransactionNotifications: true,
  securityNotifications: true,
  updateNotifications: true,
  showTransactionAmounts: false,
};

/** The service's state: every wallet, device and open challenge it knows. */
export class Store {
  readonly #wallets = new Map<string, WalletRecord>();
  readonly #devices = new Map<string, DeviceRecord>();
  readonly #challenges = new Map<string, ChallengeRecord>();
  /** Hashes of the restore requests already completed: a grant opens one session. */
  readonly #completedRestores = new Set<string>();

  constructor(
    private readonly clock: Clock,
    private readonly challengeMs: number,
  ) {}

  walletByIdentity(identityPublicKey: string): WalletRecord | undefined {
    return [...this.#wallets.values()].find((w) => w.identityPublicKey === identityPublicKey);
  }

  /** The wallet whose private address this is. */
  walletByAddress(ombrevaleAddress: string): WalletRecord | undefined {
    return [...this.#wallets.values()].find((w) => w.ombrevaleAddress === ombrevaleAddress);
  }

  wallet(id: string): WalletRecord | undefined {
    return this.#wallets.get(id);
  }

  /** The wallet of an id that the caller knows exists (tests, control). */
  requireWallet(id: string): WalletRecord {
    const wallet = this.#wallets.get(id);
    if (wallet === undefined) {
      throw new Error(`no wallet ${id}`);
    }
    return wallet;
  }

  addWallet(fields: {
    pseudonym: string;
    ombrevaleAddress: string;
    identityPublicKey: string;
    transactionPublicKey: string;
  }): WalletRecord {
    const wallet: WalletRecord = {
      ...fields,
      id: randomUUID(),
      createdAt: new Date(this.clock.now()).toISOString(),
      accessStatus: "ACTIVE",
      totp: undefined,
      missingFactor: "refuse",
      preferences: { ...DEFAULT_PREFERENCES },
      balances: { confirmedDepositSats: 0n, privateSats: 0n, pendingSats: 0n },
      activity: [],
      auditEvents: new Map(),
      enrolmentNonces: new Set(),
    };
    this.#wallets.set(wallet.id, wallet);
    return wallet;
  }

  deviceByKey(publicKey: string): DeviceRecord | undefined {
    return [...this.#devices.values()].find((d) => d.publicKey === publicKey);
  }

  device(id: string): DeviceRecord | undefined {
    return this.#devices.get(id);
  }

  addDevice(walletId: string, publicKey: string): DeviceRecord {
    const device: DeviceRecord = { id: randomUUID(), walletId, publicKey };
    this.#devices.set(device.id, device);
    return device;
  }

  /**
   * A new challenge for a device. Its text names the challenge, the device and
   * the moment it lapses, so a signature over it answers this challenge only.
   */
  openChallenge(device: DeviceRecord): ChallengeRecord {
    const id = randomUUID();
    const expiresAt = this.clock.now() + this.challengeMs;
    const text = [
      "OMBREVALE-AUTH-CHALLENGE-v1",
      id,
      device.id,
      randomBytes(32).toString("base64"),
      new Date(expiresAt).toISOString(),
    ].join("\n");
    const challenge: ChallengeRecord = { id, deviceId: device.id, text, expiresAt };
    this.#challenges.set(id, challenge);
    return challenge;
  }

  /** Removes and answers a challenge that is still open: each is answered at most once. */
  takeChallenge(id: string): ChallengeRecord | undefined {
    const challenge = this.#challenges.get(id);
    this.#challenges.delete(id);
    if (challenge === undefined || this.clock.now() >= challenge.expiresAt) {
      return undefined;
    }
    return challenge;
  }

  /** Records a restore request as completed; false when it was completed before. */
  completeRestore(requestHash: string): boolean {
    if (this.#completedRestores.has(requestHash)) {
      return false;
    }
    this.#completedRestores.add(requestHash);
    return true;
  }

  /** Turns the authenticator on for a wallet; answers its secret and backup codes. */
  enableTotp(walletId: string, policy: MissingFactorPolicy = "refuse"): { secret: string; backupCodes: string[] } {
    const wallet = this.requireWallet(walletId);
    const secret = newTotpSecret();
    const backupCodes = newBackupCodes();
    wallet.totp = { secret, backupCodes: new Set(backupCodes), lastStep: -1 };
    wallet.missingFactor = policy;
    return { secret, backupCodes };
  }

  /**
   * Whether a code satisfies the wallet's authenticator: an unused code of the
   * current step (one step of drift allowed), or an unused backup code, which
   * is spent.
   */
  acceptFactor(wallet: WalletRecord, factor: { totpCode?: string; backupCode?: string }): boolean {
    const totp = wallet.totp;
    if (totp === undefined) {
      return false;
    }
    if (factor.totpCode !== undefined) {
      const step = matchingTotpStep(totp.secret, factor.totpCode, this.clock.now());
      if (step === undefined || step <= totp.lastStep) {
        return false;
      }
      totp.lastStep = step;
      return true;
    }
    const backup = factor.backupCode?.toUpperCase();
    if (backup !== undefined && totp.backupCodes.has(backup)) {
      totp.backupCodes.delete(backup);
      return true;
    }
    return false;
  }
}
