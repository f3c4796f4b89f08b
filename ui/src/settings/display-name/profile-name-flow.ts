// One attempt to change the display name: commit to the name, get the
// service's signed challenge, let the native core prove the password and
// sign, get the grant, store it natively, then synchronise it. Plain
// functions over injected ports, so tests drive them without React.
import type { SecondFactorRequests } from "../../api/second-factor-requests";
import type { DesktopSession } from "../../session/service-session";
import { factorMembers } from "../../security/authenticator/authenticator-codes";
import { untilAborted } from "../../shared/time-limit";
import { isSynchronisedRevision, isValidDisplayName, nameCommitment, newNameSalt } from "./name-rule";
import { failureText } from "../../shared/outside-text";

export const PROFILE_PASSWORD_INCORRECT = "PROFILE_PASSWORD_INCORRECT";
export const ATTEMPT_TIMEOUT_MS = 15_000;
export const FACTOR_CHECK_TIMEOUT_MS = 10_000;

export interface ProfileNamePorts {
  readonly requests: Pick<
    SecondFactorRequests,
    "profileNameChallenge" | "profileNameAuthorize" | "profileNameSynchronize" | "totpStatus"
  >;
  readonly native: {
    proveProfileName(
      proof: string,
      challengeSignature: string,
      name: string,
      salt: string,
      password: string,
    ): Promise<{ signature: string; nativeNonce: string }>;
    applyProfileName(name: string, salt: string, payload: string, signature: string): Promise<string>;
    cancelProfileName(): Promise<unknown>;
  };
  readonly getDesktopSession: () => Promise<DesktopSession>;
  /** The fully signed-in wallet's server id, or null. */
  readonly signedInWallet: () => string | null;
  readonly randomSalt?: () => string;
}

export interface AttemptInput {
  readonly walletId: string;
  readonly name: string;
  readonly password: string;
  /** The code when one is required, null otherwise. */
  readonly code: string | null;
  /** The requirement the dialog found. */
  readonly mfaRequired: boolean;
  readonly signal: AbortSignal;
  /** Whether the dialog is still open. */
  readonly isOpen: () => boolean;
}

export type AttemptOutcome =
  | { readonly kind: "saved"; readonly name: string; readonly synchronised: boolean }
  | { readonly kind: "factor-changed"; readonly mfaRequired: boolean }
  | { readonly kind: "failed"; readonly passwordIncorrect: boolean };

class StaleAttempt extends Error {}

function errorText(error: unknown): string {
  return typeof error === "string" || error instanceof Error ? failureText(error) : "";
}

/**
 * Runs one attempt. The password and code are used once and not kept; the
 * native pending request is cancelled before and after. Every wait, native
 * calls included, ends when `input.signal` aborts (the attempt's time limit
 * or the user's "Cancel"), so a call that never answers cannot hold the
 * dialog.
 */
export async function changeProfileName(ports: ProfileNamePorts, input: AttemptInput): Promise<AttemptOutcome> {
  const current = () => {
    if (!input.isOpen() || input.signal.aborted || ports.signedInWallet() !== input.walletId) {
      throw new StaleAttempt();
    }
  };
  const bounded = <T>(work: Promise<T>) => untilAborted(input.signal, work);
  let password: string | null = input.password;
  let code: string | null = input.code;
  try {
    if (password === "" || (input.mfaRequired && code === null) || !isValidDisplayName(input.name)) {
      return { kind: "failed", passwordIncorrect: false };
    }
    await bounded(ports.native.cancelProfileName()).catch(() => undefined);
    const session = await bounded(ports.getDesktopSession());
    current();
    if (session.walletId !== input.walletId || !session.mfaComplete) {
      throw new Error("session");
    }
    const salt = (ports.randomSalt ?? newNameSalt)();
    const commitment = await nameCommitment(salt, input.name);
    const challenge = await ports.requests.profileNameChallenge(session.accessToken, commitment, input.signal);
    current();
    if (challenge.mfaRequired !== input.mfaRequired) {
      return { kind: "factor-changed", mfaRequired: challenge.mfaRequired };
    }
    const proofPassword = password;
    password = null;
    const proof = await bounded(
      ports.native.proveProfileName(challenge.proof, challenge.challengeSignature, input.name, salt, proofPassword),
    );
    current();
    const factor = input.mfaRequired && code !== null ? factorMembers(code) : {};
    code = null;
    const grant = await ports.requests.profileNameAuthorize(
      session.accessToken,
      {
        challengeId: challenge.challengeId,
        proof: challenge.proof,
        signature: proof.signature,
        nativeNonce: proof.nativeNonce,
        ...factor,
      },
      input.signal,
    );
    const stored = await bounded(ports.native.applyProfileName(input.name, salt, grant.payload, grant.signature));
    if (stored !== input.name) {
      throw new Error("stored name differs");
    }
    let synchronised = false;
    try {
      const sync = await ports.requests.profileNameSynchronize(
        session.accessToken,
        { name: stored, salt, payload: grant.payload, signature: grant.signature },
        input.signal,
      );
      synchronised = sync.synchronized === true && isSynchronisedRevision(sync.revision);
    } catch {
      synchronised = false;
    }
    return { kind: "saved", name: stored, synchronised };
  } catch (error) {
    return { kind: "failed", passwordIncorrect: errorText(error) === PROFILE_PASSWORD_INCORRECT };
  } finally {
    password = null;
    code = null;
    await bounded(ports.native.cancelProfileName()).catch(() => undefined);
  }
}

/**
 * Whether the wallet needs a code for the change: the authenticator's
 * `enabled`, asked only for the signed-in wallet's full session.
 */
export async function readFactorRequirement(
  ports: Pick<ProfileNamePorts, "requests" | "getDesktopSession" | "signedInWallet">,
  walletId: string,
  signal: AbortSignal,
  isOpen: () => boolean,
): Promise<boolean> {
  const session = await ports.getDesktopSession();
  if (!isOpen() || ports.signedInWallet() !== walletId || session.walletId !== walletId || !session.mfaComplete) {
    throw new Error("session");
  }
  const status = await ports.requests.totpStatus(session.accessToken, signal);
  return status.enabled;
}
