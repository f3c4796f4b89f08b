// The two steps of the "Never" dialog: loading a challenge, and one
// authorisation attempt that proves the vault password natively, gets the
// service's consent and puts the signed "never" into force.
import type { AutoLockChallengeReply } from "../../api/schemas/second-factor";
import type { SecondFactorRequests } from "../../api/second-factor-requests";
import { serviceErrorCode } from "../../api/service-code";
import type { AutoLockPolicy } from "../../native/native-wallet";
import { factorMembers } from "../../security/authenticator/authenticator-codes";
import type { DesktopSession } from "../../session/service-session";
import { failureText } from "../../shared/outside-text";

export const CHALLENGE_TIMEOUT_MS = 10_000;
export const PROOF_REJECTED_WARNING = "[AUTO_LOCK_DEV] native password proof rejected";
export const INVALID_CHALLENGE = "Invalid security challenge";
export const POLICY_NOT_CONFIRMED = "Policy not confirmed";
export const POLICY_CHANGED = "Policy changed";

export type NativeRefusal = "password" | "hold" | null;

export interface NeverPorts {
  readonly requests: Pick<SecondFactorRequests, "autoLockChallenge" | "authorizeNever">;
  readonly native: {
    proveAutoLockNever(proof: string, password: string): Promise<string>;
    status(): Promise<{ auto_lock_policy: AutoLockPolicy }>;
  };
  readonly getDesktopSession: () => Promise<DesktopSession>;
  readonly signedInWallet: () => string | null;
  readonly syncSignedAutoLockPolicy: (session: DesktopSession, current: () => boolean) => Promise<void>;
  readonly warn: (message: string) => void;
}

export interface LoadedChallenge {
  readonly session: DesktopSession;
  readonly challenge: AutoLockChallengeReply;
}

/** A challenge for the signed-in wallet's full session; fails otherwise. */
export async function loadNeverChallenge(ports: NeverPorts, walletId: string, signal: AbortSignal): Promise<LoadedChallenge> {
  const session = await ports.getDesktopSession();
  if (!session.mfaComplete || session.walletId !== walletId || ports.signedInWallet() !== walletId) {
    throw new Error(INVALID_CHALLENGE);
  }
  const challenge = await ports.requests.autoLockChallenge(session.accessToken, signal);
  if (ports.signedInWallet() !== walletId) {
    throw new Error(INVALID_CHALLENGE);
  }
  return { session, challenge };
}

export interface NeverAttempt {
  readonly walletId: string;
  readonly loaded: LoadedChallenge;
  readonly password: string;
  readonly code: string | null;
  readonly isOpen: () => boolean;
}

export type NeverOutcome =
  | { readonly kind: "saved" }
  | { readonly kind: "uncertain" }
  | { readonly kind: "stale" }
  | { readonly kind: "failed"; readonly refusal: NativeRefusal };

function refusalOf(error: unknown): NativeRefusal {
  const text = typeof error === "string" || error instanceof Error ? failureText(error) : "";
  return text === "AUTO_LOCK_PASSWORD_INCORRECT" ? "password" : text === "AUTO_LOCK_SECURITY_HOLD" ? "hold" : null;
}

/** One authorisation; the password is handed to the native core once and not kept. */
export async function authorizeNever(ports: NeverPorts, attempt: NeverAttempt): Promise<NeverOutcome> {
  const { session, challenge } = attempt.loaded;
  const unchanged = () => attempt.isOpen() && ports.signedInWallet() === attempt.walletId;
  let signature: string;
  try {
    signature = await ports.native.proveAutoLockNever(challenge.proof, attempt.password);
  } catch (error) {
    ports.warn(PROOF_REJECTED_WARNING);
    return { kind: "failed", refusal: refusalOf(error) };
  }
  if (!unchanged()) {
    return { kind: "stale" };
  }
  const factor = challenge.mfaRequired && attempt.code !== null ? factorMembers(attempt.code) : {};
  try {
    const reply = await ports.requests.authorizeNever(session.accessToken, {
      challengeId: challenge.challengeId,
      proof: challenge.proof,
      signature,
      ...factor,
    });
    if (reply.autoLock !== "never") {
      throw new Error(POLICY_NOT_CONFIRMED);
    }
  } catch (error) {
    // Once sent, only the service's plain refusal means nothing changed there.
    return serviceErrorCode(error) === "AUTO_LOCK_AUTHORIZATION_REJECTED"
      ? { kind: "failed", refusal: null }
      : { kind: "uncertain" };
  }
  try {
    await ports.syncSignedAutoLockPolicy(session, unchanged);
    const status = await ports.native.status();
    if (status.auto_lock_policy !== "never") {
      throw new Error(POLICY_CHANGED);
    }
  } catch {
    return { kind: "uncertain" };
  }
  return { kind: "saved" };
}
