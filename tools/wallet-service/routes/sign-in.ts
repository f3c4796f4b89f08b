import type { Clock } from "../clock";
import { jsonResponse, invalidRequest, ServiceRefusal } from "../http";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import { privateAddress } from "../private-address";
import { isPublicKeyText, verifyTextSignature } from "../signatures";
import type { Store } from "../store";
import { securityHoldRefusal } from "../wallet-access";

// The longest an enrolment signature may stay usable: the desktop asks for two minutes.
const MAX_ENROLMENT_AHEAD_MS = 10 * 60_000;
const WALLET_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

/** The text the wallet's identity key signs to enrol a new device. */
export function enrolmentText(walletId: string, devicePublicKey: string, nonce: string, expiresAt: string): string {
  return ["OMBREVALE-RECOVERY-DEVICE-ENROLL-v1", walletId, devicePublicKey, nonce, expiresAt].join("\n");
}

function publicKeyMember(value: string, name: string): string {
  if (!isPublicKeyText(value)) {
    throw invalidRequest(name);
  }
  return value;
}

/** Registration, device enrolment and challenge sign-in: the public endpoints of a session's start. */
export function signInRoutes(store: Store, sessions: Sessions, clock: Clock): RouteDefinition[] {
  return [
    {
      method: "POST",
      pattern: "/auth/register",
      handler: ({ body }) => {
        const b = body();
        const pseudonym = b.text("pseudonym", 120);
        const ombrevaleAddress = b.text("ombrevaleAddress", 120);
        const identityPublicKey = publicKeyMember(b.text("walletIdentityPublicKey"), "walletIdentityPublicKey");
        if (ombrevaleAddress !== privateAddress(Buffer.from(identityPublicKey, "base64"))) {
          throw invalidRequest("ombrevaleAddress");
        }
        const transactionPublicKey = publicKeyMember(b.text("transactionPublicKey"), "transactionPublicKey");
        const devicePublicKey = publicKeyMember(b.text("devicePublicKey"), "devicePublicKey");

        const existing = store.walletByIdentity(identityPublicKey);
        if (existing !== undefined) {
          // The wallet is known: the desktop proves the identity key by enrolling the device instead.
          throw new ServiceRefusal(409, "WALLET_ALREADY_REGISTERED", "wallet already registered", {
            walletId: existing.id,
          });
        }
        if (store.deviceByKey(devicePublicKey) !== undefined) {
          throw new ServiceRefusal(409, "DEVICE_KEY_IN_USE", "device key already registered");
        }
        const wallet = store.addWallet({ pseudonym, ombrevaleAddress, identityPublicKey, transactionPublicKey });
        const device = store.addDevice(wallet.id, devicePublicKey);
        return jsonResponse(201, { walletId: wallet.id, deviceId: device.id });
      },
    },
    {
      method: "POST",
      pattern: "/auth/device/recovery-enroll",
      handler: ({ body }) => {
        const b = body();
        const walletId = b.text("walletId", 36);
        const devicePublicKey = publicKeyMember(b.text("devicePublicKey"), "devicePublicKey");
        const nonce = b.text("nonce", 200);
        const expiresAt = b.text("expiresAt", 64);
        const signature = b.text("signature", 200);
        const expiry = Date.parse(expiresAt);
        if (!WALLET_ID.test(walletId) || Number.isNaN(expiry)) {
          throw invalidRequest(Number.isNaN(expiry) ? "expiresAt" : "walletId");
        }
        const wallet = store.wallet(walletId);
        if (wallet === undefined) {
          throw new ServiceRefusal(404, "WALLET_NOT_FOUND", "wallet not found");
        }
        const now = clock.now();
        if (expiry <= now || expiry > now + MAX_ENROLMENT_AHEAD_MS) {
          throw new ServiceRefusal(401, "ENROLLMENT_EXPIRED", "enrolment signature is expired or too long-lived");
        }
        const text = enrolmentText(walletId, devicePublicKey, nonce, expiresAt);
        if (!verifyTextSignature(wallet.identityPublicKey, text, signature)) {
          throw new ServiceRefusal(401, "SIGNATURE_INVALID", "identity signature is not valid");
        }
        if (wallet.enrolmentNonces.has(nonce)) {
          throw new ServiceRefusal(409, "NONCE_REUSED", "enrolment nonce already used");
        }
        wallet.enrolmentNonces.add(nonce);
        const known = store.deviceByKey(devicePublicKey);
        if (known !== undefined && known.walletId !== wallet.id) {
          throw new ServiceRefusal(409, "DEVICE_KEY_IN_USE", "device key already registered");
        }
        const device = known ?? store.addDevice(wallet.id, devicePublicKey);
        return jsonResponse(200, { deviceId: device.id });
      },
    },
    {
      method: "POST",
      pattern: "/auth/challenge",
      handler: ({ body }) => {
        const device = store.device(body().text("deviceId", 64));
        if (device === undefined) {
          throw new ServiceRefusal(401, "DEVICE_UNKNOWN", "device is not registered");
        }
        const challenge = store.openChallenge(device);
        return jsonResponse(200, { challengeId: challenge.id, challenge: challenge.text });
      },
    },
    {
      method: "POST",
      pattern: "/auth/authenticate",
      handler: ({ body }) => {
        const b = body();
        const challengeId = b.text("challengeId", 64);
        const text = b.text("challenge");
        const signature = b.text("signature", 200);
        const totpCode = b.optionalText("totpCode", 16);
        const backupCode = b.optionalText("backupCode", 64);
        if (totpCode !== undefined && backupCode !== undefined) {
          throw invalidRequest("factor");
        }
        // Taken before any other check: a challenge is answered once, right or wrong.
        const challenge = store.takeChallenge(challengeId);
        if (challenge === undefined || challenge.text !== text) {
          throw new ServiceRefusal(401, "CHALLENGE_INVALID", "challenge is unknown, used or expired");
        }
        const device = store.device(challenge.deviceId);
        const wallet = device === undefined ? undefined : store.wallet(device.walletId);
        if (device === undefined || wallet === undefined) {
          throw new ServiceRefusal(401, "DEVICE_UNKNOWN", "device is not registered");
        }
        if (!verifyTextSignature(device.publicKey, text, signature)) {
          throw new ServiceRefusal(401, "SIGNATURE_INVALID", "device signature is not valid");
        }
        if (wallet.accessStatus === "SECURITY_HOLD") {
          throw securityHoldRefusal();
        }

        let mfaComplete = true;
        if (wallet.totp !== undefined) {
          if (totpCode !== undefined || backupCode !== undefined) {
            if (!store.acceptFactor(wallet, { totpCode, backupCode })) {
              throw new ServiceRefusal(401, "TOTP_INVALID", "authenticator code is not valid");
            }
          } else if (wallet.missingFactor === "refuse") {
            throw new ServiceRefusal(401, "TOTP_REQUIRED", "authenticator code required");
          } else {
            mfaComplete = false;
          }
        }
        const session = sessions.issue(wallet.id, device.id, mfaComplete);
        return jsonResponse(200, {
          accessToken: session.token,
          expiresInSeconds: sessions.lifetimeSeconds,
          mfaComplete,
          walletId: wallet.id,
          deviceId: device.id,
        });
      },
    },
  ];
}
