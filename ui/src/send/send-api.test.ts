import { describe, expect, it } from "vitest";

import { installScriptedFetch, jsonReply } from "../testing/scripted-fetch";
import { QuoteCheckError } from "./checks/quote-error";
import {
  cancelHold,
  issueSendAuthorization,
  listApprovals,
  prepareApproval,
  previewRoute,
  previewTransfer,
  readOperationStatus,
  TRANSFER_PREVIEW_TERMS_MISSING,
} from "./send-api";

const service = installScriptedFetch();
const TOKEN = "token-1";

const terms = {
  amountSats: "1000",
  serviceFeeSats: "10",
  totalDeductedSats: "1010",
  feeBps: 100,
  feeRateGbpMinorPerBtc: "0",
  feeExemptionRevision: "3",
  feeExempt: false,
};

describe("send requests", () => {
  it("asks for a route quote with the amount as text and the bearer token", async () => {
    let body: unknown;
    let authorization: string | null = null;
    service.expect("POST", "/api/balance-routing/preview", (request) => {
      body = JSON.parse(request.body ?? "null");
      authorization = request.headers.get("authorization");
      return jsonReply(400, { code: "SEND_QUOTE_CHANGED", error: "changed" });
    });
    await expect(previewRoute(TOKEN, { destination: "umbra1x", amountSats: 2_100_000_000_000_000n, tierId: "standard" })).rejects.toThrow(
      "changed",
    );
    expect(body).toEqual({ destination: "umbra1x", amountSats: "2100000000000000", tierId: "standard", jointFundingVersion: 1 });
    expect(authorization).toBe("Bearer token-1");
  });

  it("refuses a quote with numeric amounts as the quote check's first failure", async () => {
    service.expect("POST", "/api/balance-routing/preview", jsonReply(200, { amountSats: 1000 }));
    const error: unknown = await previewRoute(TOKEN, { destination: "umbra1x", amountSats: 1n, tierId: "t" }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(QuoteCheckError);
    expect((error as Error).message).toBe("The quoted amounts could not be verified.");
  });

  it.each([
    ["a text exemption flag", { ...terms, feeExempt: "false" }],
    ["a numeric revision", { ...terms, feeExemptionRevision: 3 }],
    ["no fee rate", { ...terms, feeRateGbpMinorPerBtc: undefined }],
  ])("refuses a transfer preview with %s", async (_name, reply) => {
    service.expect("POST", "/api/transfers/preview", jsonReply(200, reply));
    await expect(
      previewTransfer(TOKEN, { transferType: "private", amountSats: 1000n, feeBps: 100, recipient: "umbra1x", tierId: "standard" }),
    ).rejects.toThrow(TRANSFER_PREVIEW_TERMS_MISSING);
  });

  it("prepares a maximum without an amount", async () => {
    let body: unknown;
    service.expect("POST", "/api/bitcoin/noncustodial/prepare", (request) => {
      body = JSON.parse(request.body ?? "null");
      return jsonReply(200, { approvalId: "a", psbt: "p", envelope: { payloadBase64: "e30=", signatureBase64: "s" } });
    });
    await prepareApproval(TOKEN, { recipient: "bcrt1q", maximum: true, tierId: "t", policyVersion: "4" });
    expect(body).toEqual({ recipient: "bcrt1q", maximum: true, tierId: "t", policyVersion: "4" });
  });

  it("sends only the codes that were entered", async () => {
    let body: unknown;
    service.expect("POST", "/api/bitcoin/send-authorization", (request) => {
      body = JSON.parse(request.body ?? "null");
      return jsonReply(201, { authorizationId: "auth-1", authorization: "token" });
    });
    await issueSendAuthorization(TOKEN, { kind: "NONCUSTODIAL", approvalId: "a", challengeId: "c", totpCode: "123456", backupCode: "" });
    expect(body).toEqual({ kind: "NONCUSTODIAL", approvalId: "a", challengeId: "c", totpCode: "123456" });
  });

  it.each([
    ["approval", "/api/bitcoin/noncustodial/approvals/a%2F1/cancel"],
    ["challenge", "/api/bitcoin/send-authorization/a%2F1/cancel"],
    ["route", "/api/balance-routing/a%2F1/cancel"],
  ] as const)("cancels a held %s on its own path, its id encoded, with the bearer token", async (kind, path) => {
    let authorization: string | null = null;
    service.expect("POST", path, (request) => {
      authorization = request.headers.get("authorization");
      return jsonReply(200, {});
    });
    await cancelHold(TOKEN, { kind, id: "a/1" });
    expect(authorization).toBe("Bearer token-1");
  });

  it("reads the approvals list in either shape", async () => {
    const entry = { approvalId: "a", state: "ISSUED" };
    service.expect("GET", "/api/bitcoin/noncustodial/approvals", jsonReply(200, [entry]));
    service.expect("GET", "/api/bitcoin/noncustodial/approvals", jsonReply(200, { approvals: [entry] }));
    expect(await listApprovals(TOKEN)).toEqual([entry]);
    expect(await listApprovals(TOKEN)).toEqual([entry]);
  });

  it("reads each kind's status from its own path", async () => {
    service.expect("GET", "/api/transfers/p-1/status", jsonReply(200, { paymentIntentId: "p-1", status: "queued" }));
    service.expect("GET", "/api/bitcoin/noncustodial/approvals/a-1", jsonReply(200, { approvalId: "a-1", state: "SIGNED" }));
    service.expect("GET", "/api/balance-routing/r-1", jsonReply(200, { id: "r-1", state: "CREATED", extra: 1 }));
    expect(await readOperationStatus(TOKEN, { kind: "private", operationId: "p-1" })).toEqual({ paymentIntentId: "p-1", status: "queued" });
    expect(await readOperationStatus(TOKEN, { kind: "bitcoinClient", operationId: "a-1" })).toEqual({ approvalId: "a-1", state: "SIGNED" });
    expect(await readOperationStatus(TOKEN, { kind: "balanceRoute", operationId: "r-1" })).toMatchObject({ id: "r-1", state: "CREATED" });
  });
});
