// The authorisation phase's own rules: which failures the dialog lets the
// user correct, and the order of a direct signing step.
import { describe, expect, it, vi } from "vitest";

import { ApiRuntimeError } from "../../api/runtime-error";
import type { DirectSigningPorts } from "./direct-signing";
import { signDirect } from "./direct-signing";
import { isEntryMistake } from "./entry-mistake";
import type { PrivateIntent } from "./private-intent";

describe("a failure the user corrects in the same dialog", () => {
  const service = (message: string, code: string) => new ApiRuntimeError("REQUEST_REJECTED", message, { endpoint: "/bitcoin/send-authorization", status: 403 }, code);
  it.each([
    ["the core's wrong password", "vault authentication failed", true],
    ["a refused code", service("authenticator factor rejected", "TOTP_INVALID"), true],
    ["a missing code", service("fresh authenticator factor required", "MFA_REQUIRED"), true],
    ["an expired authorisation", "SEND_AUTH_EXPIRED", false],
    ["a signing refusal", new Error("SEND_LOCAL_SIGNING_FAILED"), false],
    ["the service's expiry", service("authorization challenge is expired", "CHALLENGE_EXPIRED"), false],
    ["a lost connection", new TypeError("Failed to fetch"), false],
  ])("%s: %s", (_name, error, mistake) => {
    expect(isEntryMistake(error)).toBe(mistake);
  });
});

describe("a direct signing step", () => {
  function ports(calls: string[]): DirectSigningPorts {
    return {
      authorizeSend: (binding, password) => {
        calls.push(`authorize ${binding} ${password}`);
        return Promise.resolve("capability");
      },
      issueAuthorization: (request) => {
        calls.push(`issue ${JSON.stringify(request)}`);
        return Promise.resolve({ authorizationId: "auth-1", authorization: "token-1" });
      },
      signApprovedBitcoin: (_envelope, psbt, _binding, capability, authorization) => {
        calls.push(`sign psbt ${psbt} ${capability} ${authorization}`);
        return Promise.resolve("signed-psbt");
      },
      signTransaction: (intent, _binding, capability, authorization) => {
        calls.push(`sign intent ${intent.paymentIntentId} ${capability} ${authorization}`);
        return Promise.resolve("signature");
      },
      gated: (work) => work(),
    };
  }
  const held = { challengeId: "ch-1", binding: '{"a":1}' };

  it("hands the password to the core before its first wait, then issues and signs a Bitcoin approval", async () => {
    const calls: string[] = [];
    const approval = { approvalId: "ap-1", psbt: "cHNidP8=", envelope: { payloadBase64: "e30=", signatureBase64: "c2ln" } };
    const pending = signDirect(ports(calls), { kind: "bitcoinClient", approval }, held, "secret", { totpCode: "123456" });
    expect(calls).toEqual(['authorize {"a":1} secret']);
    await expect(pending).resolves.toEqual({
      kind: "bitcoinClient",
      operationId: "ap-1",
      bitcoin: { approvalId: "ap-1", psbt: "signed-psbt", envelope: approval.envelope, authorization: "token-1" },
    });
    expect(calls.slice(1)).toEqual([
      'issue {"kind":"NONCUSTODIAL","approvalId":"ap-1","challengeId":"ch-1","totpCode":"123456"}',
      "sign psbt cHNidP8= capability token-1",
    ]);
  });

  it("signs a private intent under the issued authorisation", async () => {
    const calls: string[] = [];
    const intent = { paymentIntentId: "pi-1" } as PrivateIntent;
    const signed = await signDirect(ports(calls), { kind: "private", intent }, held, "secret", {});
    expect(signed).toEqual({ kind: "private", operationId: "pi-1", transfer: { intent, signature: "signature", authorization: "token-1" } });
    expect(calls.at(-1)).toBe("sign intent pi-1 capability token-1");
  });

  it("stops at the first refusal: a wrong password asks the service for nothing", async () => {
    const calls: string[] = [];
    const refusing = { ...ports(calls), authorizeSend: vi.fn(() => Promise.reject(new Error("vault authentication failed"))) };
    await expect(signDirect(refusing, { kind: "private", intent: { paymentIntentId: "pi-1" } as PrivateIntent }, held, "x", {})).rejects.toThrow(
      "vault authentication failed",
    );
    expect(calls).toEqual([]);
  });
});
