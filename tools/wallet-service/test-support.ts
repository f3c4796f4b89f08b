// Helpers for the service's tests: wallets with keys made in the test, and
// requests straight to the service's handler.
import { generateKeyPairSync, type KeyObject, randomBytes, sign } from "node:crypto";

import type { ServiceResponse } from "./http";
import { privateAddress } from "./private-address";
import { restoreCompletionText, type RestoreGrant, sha256Hex } from "./routes/restore";
import { createWalletService, type WalletService, type WalletServiceOptions } from "./service";
import { rawPublicKey } from "./signatures";

export interface TestClock {
  now(): number;
  advance(ms: number): void;
}

export function testClock(start = Date.UTC(2026, 0, 15, 12, 0, 0)): TestClock {
  let time = start;
  return {
    now: () => time,
    advance: (ms) => {
      time += ms;
    },
  };
}

export function testService(options: WalletServiceOptions = {}): { service: WalletService; clock: TestClock } {
  const clock = testClock();
  return { service: createWalletService({ clock, ...options }), clock };
}

export interface KeyPair {
  readonly privateKey: KeyObject;
  /** Standard padded Base64 of the raw 32 bytes. */
  readonly publicText: string;
}

export function newKeyPair(): KeyPair {
  const { privateKey, publicKey } = generateKeyPairSync("ed25519");
  return { privateKey, publicText: rawPublicKey(publicKey).toString("base64") };
}

export function signText(key: KeyPair, text: string): string {
  return sign(null, Buffer.from(text, "utf8"), key.privateKey).toString("base64");
}

/** A desktop wallet's public identity, as the native core would describe it. */
export interface TestWallet {
  readonly identity: KeyPair;
  readonly transaction: KeyPair;
  readonly device: KeyPair;
  readonly address: string;
}

export function newTestWallet(): TestWallet {
  const identity = newKeyPair();
  return {
    identity,
    transaction: newKeyPair(),
    device: newKeyPair(),
    address: privateAddress(Buffer.from(identity.publicText, "base64")),
  };
}

export function registration(wallet: TestWallet, device: KeyPair = wallet.device): Record<string, string> {
  return {
    pseudonym: "Test Wallet",
    ombrevaleAddress: wallet.address,
    walletIdentityPublicKey: wallet.identity.publicText,
    transactionPublicKey: wallet.transaction.publicText,
    devicePublicKey: device.publicText,
  };
}

export interface Reply {
  readonly status: number;
  readonly headers: Readonly<Record<string, string>>;
  /** The parsed body, or undefined when there is none. */
  readonly json: Record<string, unknown> | undefined;
  readonly raw: ServiceResponse;
}

export interface CallOptions {
  readonly body?: unknown;
  readonly token?: string;
  readonly headers?: Readonly<Record<string, string>>;
}

export async function call(service: WalletService, method: string, target: string, options: CallOptions = {}): Promise<Reply> {
  const url = new URL(target, "https://127.0.0.1");
  const headers: Record<string, string> = { ...options.headers };
  if (options.body !== undefined) {
    headers["content-type"] ??= "application/json";
  }
  if (options.token !== undefined) {
    headers.authorization = `Bearer ${options.token}`;
  }
  const raw = await service.handle({
    method,
    path: url.pathname,
    query: url.searchParams,
    headers,
    body: options.body === undefined ? "" : typeof options.body === "string" ? options.body : JSON.stringify(options.body),
  });
  let json: Record<string, unknown> | undefined;
  try {
    json = raw.body === "" ? undefined : (JSON.parse(raw.body) as Record<string, unknown>);
  } catch {
    json = undefined;
  }
  return { status: raw.status, headers: raw.headers, json, raw };
}

export interface SignedIn {
  readonly walletId: string;
  readonly deviceId: string;
  readonly token: string;
  readonly reply: Reply;
}

export async function register(service: WalletService, wallet: TestWallet): Promise<{ walletId: string; deviceId: string }> {
  const reply = await call(service, "POST", "/api/auth/register", { body: registration(wallet) });
  if (reply.status !== 201) {
    throw new Error(`register answered ${String(reply.status)}`);
  }
  return { walletId: String(reply.json?.walletId), deviceId: String(reply.json?.deviceId) };
}

/** Challenge and answer with the device key; the reply of authenticate, whatever it is. */
export async function authenticate(
  service: WalletService,
  deviceId: string,
  device: KeyPair,
  factor: Record<string, string> = {},
): Promise<Reply> {
  const challenge = await call(service, "POST", "/api/auth/challenge", { body: { deviceId } });
  const text = String(challenge.json?.challenge);
  return call(service, "POST", "/api/auth/authenticate", {
    body: { challengeId: challenge.json?.challengeId, challenge: text, signature: signText(device, text), ...factor },
  });
}

/** Registers a new wallet and signs its device in. */
export async function signIn(service: WalletService, wallet: TestWallet = newTestWallet()): Promise<SignedIn> {
  const { walletId, deviceId } = await register(service, wallet);
  const reply = await authenticate(service, deviceId, wallet.device);
  if (reply.status !== 200) {
    throw new Error(`authenticate answered ${String(reply.status)}`);
  }
  return { walletId, deviceId, token: String(reply.json?.accessToken), reply };
}

/** What the desktop sends to complete a restore, with the parts a test may change. */
export interface RestoreCompletion {
  readonly request: string;
  readonly payloadBase64: string;
  readonly signatureBase64: string;
  readonly deviceProof: string;
}

/**
 * A restore of `wallet` onto the device `device` as the desktop and the service
 * would carry it out: the request the core prepares, a grant signed with the
 * service's key B (`grant` changes its members) and the device's proof.
 */
export function restoreCompletion(
  service: WalletService,
  now: number,
  wallet: TestWallet,
  device: KeyPair = newKeyPair(),
  grant: Partial<RestoreGrant> = {},
): RestoreCompletion {
  const fields = [
    randomBytes(32).toString("hex"),
    wallet.identity.publicText,
    wallet.transaction.publicText,
    device.publicText,
    wallet.address,
    now + 300_000,
  ];
  const request = `OMBREVALE-WALLET-RESTORE-REQUEST-v1\n${JSON.stringify(fields)}`;
  const payload = JSON.stringify({
    purpose: "OMBREVALE-WALLET-RESTORE-GRANT-v1",
    requestHash: sha256Hex(request),
    issuedAtUnixMs: now,
    expiresAtUnixMs: now + 60_000,
    mfaRequired: false,
    factor: "none",
    ...grant,
  });
  const payloadBase64 = Buffer.from(payload, "utf8").toString("base64");
  const signatureBase64 = service.serverKeys.B.sign(Buffer.from(payload, "utf8"));
  const deviceProof = signText(device, restoreCompletionText(request, payloadBase64, signatureBase64));
  return { request, payloadBase64, signatureBase64, deviceProof };
}
