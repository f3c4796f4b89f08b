import { describe, expect, it } from "vitest";

import { ApiRuntimeError } from "../../api/runtime-error";
import { dialogMessage, sendCodeOf } from "./dialog-text";
import { FUNDS_CODE_TEXTS, FUNDS_TEXTS, fundsCheckText, namesNoVerifiedOutputs, sessionCheckError } from "./funds-text";
import { feePolicyVersion, POLICY_VERSION_ERROR } from "./policy-version";
import { QuoteCheckError } from "./quote-error";
import { fundsNotice, noticeAmountText, shortageKind } from "./shortage";

function rejected(status: number, payload: Record<string, unknown>, message = "rejected"): ApiRuntimeError {
  const code = typeof payload.code === "string" ? payload.code : undefined;
  return new ApiRuntimeError("REQUEST_REJECTED", message, { endpoint: "/api/x", status, payload }, code);
}

describe("shortageKind", () => {
  it.each([
    [undefined, "No verified UTXOs are available", "none"],
    [undefined, "  no verified spendable Bitcoin outputs are available. ", "none"],
    [undefined, "No spendable confirmed Bitcoin is available to cover this payment", "insufficient"],
    ["SEND_INSUFFICIENT_FUNDS", "anything", "insufficient"],
    [undefined, "Insufficient funds.", "insufficient"],
    [undefined, "insufficient private balance for this transfer", "insufficient"],
    [undefined, "INSUFFICIENT BITCOIN BALANCE", "insufficient"],
    [undefined, "Not enough spendable Bitcoin", "insufficient"],
    [undefined, "not enough available funds.", "insufficient"],
    [undefined, "Insufficient fundsX", undefined],
    [undefined, "Not enough fundsy", undefined],
    [undefined, "The node is down", undefined],
    [undefined, undefined, undefined],
  ])("code %s and message %j give %s", (code, message, kind) => {
    expect(shortageKind(code, message)).toBe(kind);
  });
});

describe("fundsCheckText", () => {
  it.each([
    ["a plain error", new Error("boom"), FUNDS_TEXTS.notService],
    ["a quote that could not be read", new QuoteCheckError("The quoted amounts could not be verified."), "The quoted amounts could not be verified."],
    ["an unreachable service", new ApiRuntimeError("API_UNREACHABLE", "x", { endpoint: "/api/x" }), FUNDS_TEXTS.unreachable],
    ["an unexpected content type", new ApiRuntimeError("UNEXPECTED_CONTENT_TYPE", "x", { endpoint: "/api/x" }), FUNDS_TEXTS.unexpectedContent],
    [
      "readiness reasons in the fixed order, whatever the message's order",
      rejected(503, {
        code: "SEND_READINESS_UNAVAILABLE",
        error: "Bitcoin withdrawals are paused and the Bitcoin node is unavailable",
      }),
      "Cannot prepare this Bitcoin send: the Bitcoin node is unavailable; Bitcoin withdrawals are paused. Retry later or contact support.",
    ],
    ["readiness without a known reason", rejected(503, { code: "SEND_READINESS_UNAVAILABLE", error: "down" }), FUNDS_TEXTS.readinessUnknown],
    [
      "an address minimum",
      rejected(400, { code: "SEND_AMOUNT_TOO_SMALL", error: "Minimum for this address: 546 sats." }),
      "The recipient amount is below this address's Bitcoin minimum of 546 sats. Increase the amount and allow for fees.",
    ],
    ["an address minimum with a leading zero", rejected(400, { code: "SEND_AMOUNT_TOO_SMALL", error: "Minimum for this address: 0546 sats." }), FUNDS_TEXTS.belowMinimum],
    ["an address minimum of seven digits", rejected(400, { code: "SEND_AMOUNT_TOO_SMALL", error: "Minimum for this address: 1000000 sats." }), FUNDS_TEXTS.belowMinimum],
    ["a known code", rejected(409, { code: "SEND_QUOTE_CHANGED" }), FUNDS_CODE_TEXTS.SEND_QUOTE_CHANGED],
    ["a code over its status", rejected(401, { code: "WALLET_FROZEN" }), FUNDS_CODE_TEXTS.WALLET_FROZEN],
    ["a known message", rejected(503, { error: "Reserve fee rate exceeds signer policy" }), FUNDS_TEXTS.feeLimit],
    ["a reserve message", rejected(503, { error: "Reserve backing cannot produce a relayable withdrawal" }), FUNDS_CODE_TEXTS.SEND_RESERVE_UNAVAILABLE],
    ["HTTP 401", rejected(401, {}), FUNDS_CODE_TEXTS.SESSION_INVALID],
    ["HTTP 403", rejected(403, {}), FUNDS_TEXTS.forbidden],
    ["HTTP 423", rejected(423, {}), FUNDS_CODE_TEXTS.WALLET_FROZEN],
    ["HTTP 500", rejected(500, {}), "The server could not verify spendable funds and fees (HTTP 500). Retry the check or contact support."],
    ["an unknown status", rejected(600, {}), "The server could not verify spendable funds and fees. Retry the check or contact support."],
    ["the session check", sessionCheckError("/api/balance-routing/preview"), FUNDS_CODE_TEXTS.SESSION_INVALID],
  ])("gives %s its text", (_name, error, text) => {
    expect(fundsCheckText(error)).toBe(text);
  });

  it("names missing verified outputs from the service's own message", () => {
    expect(namesNoVerifiedOutputs(rejected(503, { error: "Sorry: No verified UTXOs are available yet" }, "general"))).toBe(true);
    expect(namesNoVerifiedOutputs(new Error("no verified utxos are available"))).toBe(true);
    expect(namesNoVerifiedOutputs(new Error("funds are low"))).toBe(false);
  });
});

describe("dialogMessage", () => {
  it.each([
    ["SEND_AUTH_EXPIRED", { key: "txAuthExpired" }],
    [new Error("SEND_LOCAL_SIGNING_FAILED"), { key: "txAuthUnavailableCode", code: "SEND_LOCAL_SIGNING_FAILED" }],
    ["SEND_WATCH_ONLY", { key: "txAuthUnavailableCode", code: "SEND_WATCH_ONLY" }],
    [" SEND_WATCH_ONLY", { key: "raw", text: " SEND_WATCH_ONLY" }],
    [new Error("Vault authentication failed"), { key: "txIncorrectPassword" }],
    ["authenticator factor rejected by server", { key: "txInvalidAuthenticator" }],
    [new Error("Fresh authenticator factor required"), { key: "txInvalidAuthenticator" }],
    ["The authorization challenge is expired", { key: "txAuthExpired" }],
    ["authorization is expired", { key: "txAuthExpired" }],
    [new Error("Something else"), { key: "raw", text: "Something else" }],
    [new Error(""), { key: "txAuthUnavailable" }],
    [42, { key: "txAuthUnavailable" }],
  ])("maps %j", (error, message) => {
    expect(dialogMessage(error)).toEqual(message);
  });

  it("recognises only the thirteen codes", () => {
    expect(sendCodeOf("SEND_APPROVAL_MISMATCH")).toBe("SEND_APPROVAL_MISMATCH");
    expect(sendCodeOf("SEND_SOMETHING_NEW")).toBeUndefined();
  });
});

describe("feePolicyVersion", () => {
  it.each([
    [7, { ok: true, value: "7" }],
    ["12", { ok: true, value: "12" }],
    [0, { ok: false, error: POLICY_VERSION_ERROR }],
    [1.5, { ok: false, error: POLICY_VERSION_ERROR }],
    [2 ** 53, { ok: false, error: POLICY_VERSION_ERROR }],
    ["07", { ok: false, error: POLICY_VERSION_ERROR }],
    ["", { ok: false, error: POLICY_VERSION_ERROR }],
    [null, { ok: false, error: POLICY_VERSION_ERROR }],
  ])("reads %j", (version, result) => {
    expect(feePolicyVersion("PRIVATE_TO_PRIVATE", version)).toEqual(result);
  });
});

describe("fundsNotice", () => {
  it.each([
    ["insufficient", "0.5", "1000", { requested: "50000000", available: "1000" }],
    ["insufficient", "0.5", undefined, { requested: "50000000", available: null }],
    ["insufficient", "01", "12", { requested: null, available: "12" }],
    ["insufficient", "0", "12", { requested: null, available: "12" }],
    ["insufficient", "0.1", "-5", { requested: "10000000", available: null }],
    ["none", "0.1", "999", { requested: "10000000", available: "0" }],
  ] as const)("a %s notice for %s BTC with %s available", (kind, amount, available, expected) => {
    expect(fundsNotice(kind, amount, available, "fp")).toEqual({ kind, fingerprint: "fp", ...expected });
  });

  it("writes amounts with 8 decimals in the locale, isolated, and nothing when unknown", () => {
    expect(noticeAmountText("50000000", "en-US")).toBe("\u20660.50000000 BTC\u2069");
    expect(noticeAmountText("50000000", "de")).toBe("\u20660,50000000 BTC\u2069");
    expect(noticeAmountText(null, "de")).toBeUndefined();
  });
});
