import { createHash, randomUUID } from "node:crypto";

import type { Clock } from "../clock";
import type { ServerKey } from "../dev-keys";
import { invalidRequest, jsonResponse, ServiceRefusal } from "../http";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import { verifyTextSignature } from "../signatures";
import type { Store, WalletRecord } from "../store";
import { requireActiveWallet } from "../wallet-access";
import { factorName, factorOf, requireFactor } from "./second-factor";

// The texts and statements the desktop's native library checks for a
// display-name change and for an auto-lock policy, signed with server key A.
const PROFILE_PROOF_TAG = "OMBREVALE-PROFILE-NAME-PROOF-v1\n";
const PROFILE_GRANT_DOMAIN = "OMBREVALE-PROFILE-NAME-GRANT-v1";
const NAME_COMMITMENT_TAG = "OMBREVALE-PROFILE-NAME-v1";
const AUTO_LOCK_PROOF_TAG = "OMBREVALE-AUTO-LOCK-PROOF-v1\n";
const AUTO_LOCK_POLICY_DOMAIN = "OMBREVALE-AUTO-LOCK-POLICY-v1";

const CHALLENGE_MS = 60_000;
const GRANT_MS = 15_000;
const POLICY_MS = 30_000;
const HEX64 = /^[0-9a-f]{64}$/;

function sha256Hex(text: string): string {
  return createHash("sha256").update(text, "utf8").digest("hex");
}

export function nameCommitment(salt: string, name: string): string {
  return sha256Hex(`${NAME_COMMITMENT_TAG}\n${salt}\n${name}`);
}

function base64(text: string): string {
  return Buffer.from(text, "utf8").toString("base64");
}

interface OpenChallenge {
  readonly walletId: string;
  readonly deviceId: string;
  readonly proof: string;
  readonly mfaRequired: boolean;
  readonly expiresAt: number;
}

interface IssuedGrant {
  readonly walletId: string;
  readonly nameCommitment: string;
}

/** The wallet's name as its operators see it, with the revision of its last change. */
export interface SynchronisedName {
  readonly name: string;
  readonly revision: number;
}

/** State of the two exchanges, kept apart from the shared store. */
export class StatementState {
  readonly challenges = new Map<string, OpenChallenge>();
  readonly grants = new Map<string, IssuedGrant>();
  readonly names = new Map<string, SynchronisedName>();
}

function rejected(code: string, error: string): ServiceRefusal {
  return new ServiceRefusal(403, code, error);
}

/** Display-name challenge, authorisation and synchronisation; auto-lock challenge, "never" and the signed policy. */
export function signedStatementRoutes(
  store: Store,
  sessions: Sessions,
  clock: Clock,
  keyA: ServerKey,
  state = new StatementState(),
): RouteDefinition[] {
  const full = (request: Parameters<Sessions["require"]>[0]) => {
    const signedIn = sessions.require(request, "factor-required");
    requireActiveWallet(signedIn.wallet);
    const device = store.device(signedIn.session.deviceId);
    if (device === undefined) {
      throw new ServiceRefusal(401, "DEVICE_UNKNOWN", "device is not registered");
    }
    return { ...signedIn, device };
  };

  const openChallenge = (wallet: WalletRecord, deviceId: string, proof: string, expiresAt: number) => {
    const id = randomUUID();
    state.challenges.set(id, { walletId: wallet.id, deviceId, proof, mfaRequired: wallet.totp !== undefined, expiresAt });
    return id;
  };

  /** Takes a challenge once, right or wrong; refuses one of another session or out of time. */
  const takeChallenge = (id: string, proof: string, walletId: string, deviceId: string, code: string): OpenChallenge => {
    const challenge = state.challenges.get(id);
    state.challenges.delete(id);
    if (
      challenge === undefined ||
      challenge.proof !== proof ||
      challenge.walletId !== walletId ||
      challenge.deviceId !== deviceId ||
      clock.now() >= challenge.expiresAt
    ) {
      throw rejected(code, "challenge is unknown, used or expired");
    }
    return challenge;
  };

  return [
    {
      method: "POST",
      pattern: "/auth/profile-name/challenge",
      handler: ({ request, body }) => {
        const { wallet, device } = full(request);
        const commitment = body().text("nameCommitment", 64);
        if (!HEX64.test(commitment)) {
          throw invalidRequest("nameCommitment");
        }
        const expiresAt = clock.now() + CHALLENGE_MS;
        const proof =
          PROFILE_PROOF_TAG +
          JSON.stringify({ walletId: wallet.id, devicePublicKey: device.publicKey, nameCommitment: commitment, expiresAt });
        const challengeId = openChallenge(wallet, device.id, proof, expiresAt);
        return jsonResponse(200, {
          challengeId,
          proof,
          challengeSignature: keyA.sign(proof),
          mfaRequired: wallet.totp !== undefined,
        });
      },
    },
    {
      method: "POST",
      pattern: "/auth/profile-name/authorize",
      handler: ({ request, body }) => {
        const { wallet, device } = full(request);
        const b = body();
        const challengeId = b.text("challengeId", 64);
        const proof = b.text("proof", 2048);
        const signature = b.text("signature", 200);
        const nativeNonce = b.text("nativeNonce", 200);
        if (b.raw("synchronize") !== true) {
          throw invalidRequest("synchronize");
        }
        const factor = factorOf(b);
        const challenge = takeChallenge(challengeId, proof, wallet.id, device.id, "PROFILE_AUTHORIZATION_REJECTED");
        const signedText = `${proof}\n${nativeNonce}`;
        if (!verifyTextSignature(device.publicKey, signedText, signature)) {
          throw rejected("PROFILE_AUTHORIZATION_REJECTED", "device signature is not valid");
        }
        if (challenge.mfaRequired) {
          requireFactor(store, wallet, factor);
        }
        const commitment = (JSON.parse(proof.slice(PROFILE_PROOF_TAG.length)) as { nameCommitment: string }).nameCommitment;
        const issuedAt = clock.now();
        // Members in the order the desktop reads them.
        const grant = JSON.stringify({
          domain: PROFILE_GRANT_DOMAIN,
          walletId: wallet.id,
          devicePublicKey: device.publicKey,
          proofHash: sha256Hex(signedText),
          nameCommitment: commitment,
          issuedAt,
          expiresAt: issuedAt + GRANT_MS,
          factor: challenge.mfaRequired ? factorName(factor) : "none",
          mfaRequired: challenge.mfaRequired,
        });
        const payload = base64(grant);
        state.grants.set(payload, { walletId: wallet.id, nameCommitment: commitment });
        return jsonResponse(200, { payload, signature: keyA.sign(grant) });
      },
    },
    {
      method: "POST",
      pattern: "/auth/profile-name/synchronize",
      handler: ({ request, body }) => {
        const { wallet } = full(request);
        const b = body();
        const name = b.text("name", 200);
        const salt = b.text("salt", 64);
        const payload = b.text("payload");
        const signature = b.text("signature", 200);
        const grant = state.grants.get(payload);
        if (
          grant === undefined ||
          grant.walletId !== wallet.id ||
          signature !== keyA.sign(Buffer.from(payload, "base64")) ||
          grant.nameCommitment !== nameCommitment(salt, name)
        ) {
          throw rejected("PROFILE_SYNCHRONIZATION_REJECTED", "grant does not match the name");
        }
        state.grants.delete(payload);
        const revision = (state.names.get(wallet.id)?.revision ?? 0) + 1;
        state.names.set(wallet.id, { name, revision });
        return jsonResponse(200, { synchronized: true, revision: String(revision) });
      },
    },
    {
      method: "POST",
      pattern: "/auth/auto-lock/challenge",
      handler: ({ request }) => {
        const { wallet, device } = full(request);
        const expiresAt = clock.now() + CHALLENGE_MS;
        const proof = AUTO_LOCK_PROOF_TAG + JSON.stringify({ walletId: wallet.id, devicePublicKey: device.publicKey, expiresAt });
        const challengeId = openChallenge(wallet, device.id, proof, expiresAt);
        return jsonResponse(200, { challengeId, proof, mfaRequired: wallet.totp !== undefined });
      },
    },
    {
      method: "POST",
      pattern: "/auth/auto-lock/authorize-never",
      handler: ({ request, body }) => {
        const { wallet, device } = full(request);
        const b = body();
        const challengeId = b.text("challengeId", 64);
        const proof = b.text("proof", 2048);
        const signature = b.text("signature", 200);
        const factor = factorOf(b);
        const challenge = takeChallenge(challengeId, proof, wallet.id, device.id, "AUTO_LOCK_AUTHORIZATION_REJECTED");
        if (!verifyTextSignature(device.publicKey, proof, signature)) {
          throw rejected("AUTO_LOCK_AUTHORIZATION_REJECTED", "device signature is not valid");
        }
        if (challenge.mfaRequired) {
          requireFactor(store, wallet, factor);
        }
        wallet.preferences = { ...wallet.preferences, autoLock: "never" };
        return jsonResponse(200, { autoLock: "never" });
      },
    },
    {
      method: "POST",
      pattern: "/auth/auto-lock/signed-policy",
      handler: ({ request, body }) => {
        const { wallet, device } = full(request);
        const nonce = body().text("nonce", 64);
        if (!HEX64.test(nonce)) {
          throw invalidRequest("nonce");
        }
        const stored = wallet.preferences.autoLock;
        const policy = typeof stored === "string" ? stored : "15m";
        const issuedAt = clock.now();
        const statement = JSON.stringify({
          domain: AUTO_LOCK_POLICY_DOMAIN,
          nonce,
          walletId: wallet.id,
          devicePublicKey: device.publicKey,
          issuedAt,
          expiresAt: issuedAt + POLICY_MS,
          policy,
        });
        return jsonResponse(200, { payload: base64(statement), signature: keyA.sign(statement) });
      },
    },
  ];
}
