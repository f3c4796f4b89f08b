// Bitcoin sends from the wallet's own outputs: the account it registers, the
// PSBT the service prepares over that account's outputs with an approval
// signed by key C, the approvals' states, and the submission of the signed
// PSBT, accepted only with a valid signature on every input.
import { randomBytes, randomUUID } from "node:crypto";

import type { Clock } from "../clock";
import type { ServerKey } from "../dev-keys";
import { addressScript, DUST_SATS, estimateVbytes, NETWORK, outpoint, type Utxo } from "../dev-network";
import type { FeePolicy } from "../fee-policy";
import { invalidRequest, jsonResponse, ServiceRefusal } from "../http";
import { checkAuthorization, checkRouteAuthorization, paymentSession, requireCurrentPolicy } from "../payment-access";
import type { ApprovalRecord, Payments } from "../payments";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import type { Store } from "../store";
import { requireActiveWallet } from "../wallet-access";

/** How long an unsigned approval may be signed and submitted. */
export const APPROVAL_SECONDS = 1800;

const ACCOUNT_MEMBERS = [
  "network",
  "accountXpub",
  "receiveDescriptor",
  "changeDescriptor",
  "firstReceiveAddress",
  "firstChangeAddress",
] as const;

const AMOUNT_TEXT = /^[1-9]\d{0,15}$/;

function insufficient(): ServiceRefusal {
  return new ServiceRefusal(409, "SEND_INSUFFICIENT_FUNDS", "insufficient spendable funds to cover this payment and all fees");
}

function requestedAmount(value: unknown): bigint {
  const text = typeof value === "number" && Number.isSafeInteger(value) ? String(value) : value;
  if (typeof text !== "string" || !AMOUNT_TEXT.test(text)) {
    throw invalidRequest("amountSats");
  }
  return BigInt(text);
}

interface Selection {
  readonly inputs: Utxo[];
  readonly amountSats: bigint;
  readonly minerFeeSats: bigint;
  readonly changeSats: bigint;
}

/** Every available output, the fee taken from the amount, no change. */
function selectMaximum(available: readonly Utxo[], feeRate: bigint): Selection {
  const total = available.reduce((sum, utxo) => sum + utxo.valueSats, 0n);
  const fee = estimateVbytes(available.length, 1) * feeRate;
  if (total - fee < DUST_SATS) {
    throw insufficient();
  }
  return { inputs: [...available], amountSats: total - fee, minerFeeSats: fee, changeSats: 0n };
}

/**
 * Largest outputs first until the amount and fee are covered; a remainder
 * worth an output of its own goes back as change, a smaller one to the miner.
 */
function selectFor(amount: bigint, available: readonly Utxo[], feeRate: bigint): Selection {
  const inputs: Utxo[] = [];
  let total = 0n;
  for (const utxo of [...available].sort((a, b) => (b.valueSats > a.valueSats ? 1 : b.valueSats < a.valueSats ? -1 : 0))) {
    inputs.push(utxo);
    total += utxo.valueSats;
    if (total >= amount + estimateVbytes(inputs.length, 1) * feeRate) {
      const withChange = estimateVbytes(inputs.length, 2) * feeRate;
      const change = total - amount - withChange;
      return change >= DUST_SATS
        ? { inputs, amountSats: amount, minerFeeSats: withChange, changeSats: change }
        : { inputs, amountSats: amount, minerFeeSats: total - amount, changeSats: 0n };
    }
  }
  throw insufficient();
}

function summary(approval: ApprovalRecord) {
  return {
    approvalId: approval.approvalId,
    walletId: approval.walletId,
    state: approval.state,
    txid: approval.txid,
    network: approval.network,
    recipient: approval.recipient,
    recipientAmountSats: approval.recipientAmountSats.toString(),
    serviceFeeSats: "0",
    minerFeeSats: approval.minerFeeSats.toString(),
    changeSats: approval.changeSats.toString(),
    totalDebitSats: approval.totalDebitSats.toString(),
    maximum: approval.maximum,
    tierId: approval.tierId,
    createdAt: new Date(approval.createdAt).toISOString(),
    updatedAt: new Date(approval.updatedAt).toISOString(),
    expiresAt: new Date(approval.expiresAt * 1000).toISOString(),
  };
}

/**
 * The send binding of an approval as the desktop's core compares it with the
 * signed payload: its outputs and change copied as values, the amounts as
 * decimal texts, the expiry the approval's own.
 */
export function noncustodialBinding(approval: ApprovalRecord, clock: Clock): Record<string, unknown> {
  if (approval.state !== "ISSUED" || clock.now() >= approval.expiresAt * 1000) {
    throw new ServiceRefusal(409, "APPROVAL_NOT_OPEN", "the Bitcoin approval is no longer open; prepare it again");
  }
  const payload = approval.payload;
  return {
    kind: "noncustodial",
    walletId: approval.walletId,
    approvalId: approval.approvalId,
    network: approval.network,
    psbtSha256: approval.psbtSha256,
    recipient: approval.recipient,
    amountSats: approval.recipientAmountSats.toString(),
    serviceFeeSats: "0",
    networkFeeSats: approval.minerFeeSats.toString(),
    totalDebitSats: approval.totalDebitSats.toString(),
    policyVersion: String(approval.policyVersion),
    maximum: String(payload.maximum),
    outputs: payload.outputs,
    change: payload.change ?? null,
    expiresAt: approval.expiresAt,
  };
}

export function noncustodialRoutes(
  store: Store,
  sessions: Sessions,
  clock: Clock,
  keyC: ServerKey,
  payments: Payments,
  policy: FeePolicy,
  onRegistered: (walletId: string) => void = () => undefined,
): RouteDefinition[] {
  const network = payments.network;
  return [
    {
      method: "POST",
      pattern: "/bitcoin/noncustodial/account",
      handler: ({ request, body }) => {
        const { wallet } = sessions.require(request, "factor-required");
        requireActiveWallet(wallet);
        const fields = body();
        const account = Object.fromEntries(ACCOUNT_MEMBERS.map((name) => [name, fields.text(name, 256)]));
        network.register(wallet.id, {
          network: account.network ?? "",
          accountXpub: account.accountXpub ?? "",
          receiveDescriptor: account.receiveDescriptor ?? "",
          changeDescriptor: account.changeDescriptor ?? "",
          firstReceiveAddress: account.firstReceiveAddress ?? "",
          firstChangeAddress: account.firstChangeAddress ?? "",
        });
        onRegistered(wallet.id);
        return jsonResponse(200, { registered: true, network: NETWORK, firstReceiveAddress: account.firstReceiveAddress });
      },
    },
    {
      method: "POST",
      pattern: "/bitcoin/noncustodial/prepare",
      handler: ({ request, body }) => {
        const { wallet } = paymentSession(sessions, store, request);
        const b = body();
        const recipient = b.text("recipient", 128);
        const maximum = b.raw("maximum") === true;
        const tierId = b.text("tierId", 64);
        requireCurrentPolicy(policy, b, "policyVersion");
        if (network.account(wallet.id) === undefined) {
          throw new ServiceRefusal(409, "SEND_DESCRIPTOR_UNAVAILABLE", "the wallet's Bitcoin account is not registered");
        }
        const script = addressScript(recipient);
        if (script === undefined) {
          throw new ServiceRefusal(400, "INVALID_BITCOIN_DESTINATION", "Bitcoin address is not valid for the selected network.");
        }
        const reserved = payments.reservedOutpoints(wallet.id);
        const available = network.unspent(wallet.id).filter((utxo) => !reserved.has(outpoint(utxo)));
        if (available.length === 0) {
          throw new ServiceRefusal(409, "SEND_INSUFFICIENT_FUNDS", "no verified UTXOs are available");
        }
        let selection: Selection;
        if (maximum) {
          selection = selectMaximum(available, network.feeRateSatPerVb);
        } else {
          const amount = requestedAmount(b.raw("amountSats"));
          if (amount < DUST_SATS) {
            throw new ServiceRefusal(
              422,
              "SEND_AMOUNT_TOO_SMALL",
              `The amount is below the network minimum. Minimum for this address: ${DUST_SATS.toString()} sats.`,
            );
          }
          selection = selectFor(amount, available, network.feeRateSatPerVb);
        }

        const approvalId = randomUUID();
        const changeKey = selection.changeSats > 0n ? network.takeChangeKey(wallet.id) : undefined;
        const change = changeKey === undefined ? undefined : { ...changeKey, valueSats: selection.changeSats };
        const built = network.buildPsbt(wallet.id, selection.inputs, script, selection.amountSats, change);
        const expiresAt = Math.floor(clock.now() / 1000) + APPROVAL_SECONDS;
        const totalDebitSats = selection.amountSats + selection.minerFeeSats;
        // Members in the order the desktop reads them; the last three are for the interface.
        const payload = {
          approvalVersion: 1,
          approvalId,
          walletId: wallet.id,
          network: NETWORK,
          expiresAt,
          psbtSha256: built.psbtSha256,
          inputs: selection.inputs.map((utxo) => ({
            txid: utxo.txid,
            vout: utxo.vout,
            amountSats: Number(utxo.valueSats),
            scriptPubkey: Buffer.from(utxo.key.script).toString("hex"),
            path: utxo.key.path,
          })),
          outputs: [{ role: "recipient", address: recipient, amountSats: Number(selection.amountSats) }],
          change:
            change === undefined
              ? null
              : {
                  address: change.address,
                  amountSats: Number(change.valueSats),
                  path: change.path,
                  scriptPubkey: Buffer.from(change.script).toString("hex"),
                },
          minerFeeSats: Number(selection.minerFeeSats),
          policyVersion: policy.version,
          maximum: maximum ? Number(selection.amountSats) : 0,
          nonce: randomBytes(16).toString("hex"),
          serviceFeeSats: 0,
          totalDebitSats: Number(totalDebitSats),
          tierId,
        };
        const payloadBytes = Buffer.from(JSON.stringify(payload), "utf8");
        const envelope = { payloadBase64: payloadBytes.toString("base64"), signatureBase64: keyC.sign(payloadBytes) };
        const now = clock.now();
        const approval: ApprovalRecord = {
          approvalId,
          walletId: wallet.id,
          network: NETWORK,
          recipient,
          recipientAmountSats: selection.amountSats,
          minerFeeSats: selection.minerFeeSats,
          changeSats: selection.changeSats,
          totalDebitSats,
          maximum,
          tierId,
          policyVersion: policy.version,
          createdAt: now,
          updatedAt: now,
          expiresAt,
          state: "ISSUED",
          txid: null,
          psbt: built.psbt,
          psbtSha256: built.psbtSha256,
          envelope,
          payload,
          inputs: selection.inputs,
          change,
          preparedTxid: built.txid,
          signedPsbt: undefined,
        };
        payments.approvals.set(approvalId, approval);
        return jsonResponse(200, {
          approvalId,
          psbt: built.psbt,
          envelope,
          state: approval.state,
          expiresAt: new Date(expiresAt * 1000).toISOString(),
        });
      },
    },
    {
      method: "GET",
      pattern: "/bitcoin/noncustodial/approvals",
      handler: ({ request }) => {
        const { wallet } = paymentSession(sessions, store, request);
        return jsonResponse(200, { approvals: payments.approvalsOf(wallet.id).map(summary) });
      },
    },
    {
      method: "GET",
      pattern: "/bitcoin/noncustodial/approvals/:approvalId",
      handler: ({ request, params }) => {
        const { wallet } = paymentSession(sessions, store, request);
        return jsonResponse(200, summary(payments.approval(params.approvalId ?? "", wallet.id)));
      },
    },
    {
      method: "POST",
      pattern: "/bitcoin/noncustodial/approvals/:approvalId/cancel",
      handler: ({ request, params }) => {
        // Cancelling stays possible after access is lost: only the session is needed.
        const { wallet } = sessions.require(request, "factor-required");
        const approval = payments.approval(params.approvalId ?? "", wallet.id);
        if (approval.state === "ISSUED") {
          payments.setApprovalState(approval, "CANCELLED");
        }
        return jsonResponse(200, { approvalId: approval.approvalId, state: approval.state });
      },
    },
    {
      method: "POST",
      pattern: "/bitcoin/noncustodial/submit",
      handler: ({ request, body }) => {
        const { wallet } = paymentSession(sessions, store, request);
        const b = body();
        const approval = payments.approval(b.text("approvalId", 64), wallet.id);
        const psbt = b.text("psbt", 1_000_000);
        const answer = () => jsonResponse(200, { state: approval.state, approvalId: approval.approvalId, txid: approval.txid });
        if (approval.signedPsbt !== undefined && approval.signedPsbt === psbt) {
          // The same signed operation again (a retry after a lost answer): the same account of it.
          return answer();
        }
        if (approval.state !== "ISSUED") {
          throw new ServiceRefusal(409, "APPROVAL_NOT_OPEN", `the Bitcoin approval is ${approval.state}`);
        }
        const envelope = b.raw("envelope") as Record<string, unknown> | undefined;
        if (
          envelope?.payloadBase64 !== approval.envelope.payloadBase64 ||
          envelope.signatureBase64 !== approval.envelope.signatureBase64
        ) {
          throw new ServiceRefusal(400, "SEND_APPROVAL_MISMATCH", "the envelope is not the approval's");
        }
        const route = approval.route;
        const authorizationText = b.text("authorization", 4096);
        const authorization =
          route === undefined
            ? checkAuthorization(payments, keyC, clock, authorizationText, {
                walletId: wallet.id,
                kind: "noncustodial",
                subject: approval.approvalId,
              })
            : checkRouteAuthorization(payments, keyC, clock, authorizationText, wallet.id, route.subjects);
        if (approval.inputs.some((input) => input.spentBy !== undefined)) {
          throw new ServiceRefusal(409, "SEND_INPUT_SPENT", "an output this approval spends is already spent");
        }
        const check = network.verifySigned(approval.psbt, psbt, approval.inputs);
        if (!check.ok) {
          throw new ServiceRefusal(400, "SEND_SIGNATURE_INVALID", check.reason ?? "the signed PSBT is not valid");
        }
        const txid = approval.preparedTxid;
        network.acceptTransaction(wallet.id, txid, approval.inputs, approval.change);
        authorization.used = true;
        approval.signedPsbt = psbt;
        approval.txid = txid;
        approval.submittedAt = clock.now();
        payments.setApprovalState(approval, payments.submitState);
        route?.submitted(txid);
        return answer();
      },
    },
  ];
}
