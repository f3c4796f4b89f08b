// The dialog's confirm step for a payment signed in one go (a Bitcoin send
// from the wallet's own outputs, or a private transfer): the core mints a
// capability for the binding with the password, the service issues its
// authorisation with the entered codes, and the core signs under both.
import type { ApprovalEnvelope, BitcoinSubmission, IssuedAuthorization, IssueRequest, TransferSubmission } from "../send-api";
import type { PrivateIntent } from "./private-intent";

export interface DirectSigningPorts {
  authorizeSend(binding: string, password: string): Promise<string>;
  issueAuthorization(request: IssueRequest): Promise<IssuedAuthorization>;
  signApprovedBitcoin(envelope: ApprovalEnvelope, psbt: string, binding: string, capability: string, authorization: string): Promise<string>;
  signTransaction(intent: PrivateIntent, binding: string, capability: string, authorization: string): Promise<string>;
  /** Runs one step between two checks of the normal-access gate. */
  gated<R>(work: () => Promise<R>): Promise<R>;
}

/** What is signed under: the approval or the intent, and the service's challenge for it. */
export type DirectContext =
  | { readonly kind: "bitcoinClient"; readonly approval: { readonly approvalId: string; readonly psbt: string; readonly envelope: ApprovalEnvelope } }
  | { readonly kind: "private"; readonly intent: PrivateIntent };

export interface HeldChallenge {
  readonly challengeId: string;
  /** The binding as the compact JSON text the core is given unchanged. */
  readonly binding: string;
}

export interface Codes {
  readonly totpCode?: string;
  readonly backupCode?: string;
}

export type DirectSigned =
  | { readonly kind: "bitcoinClient"; readonly operationId: string; readonly bitcoin: BitcoinSubmission }
  | { readonly kind: "private"; readonly operationId: string; readonly transfer: TransferSubmission };

/**
 * Signs `context`. `password` goes to `authorize_send` before the first
 * await, so the caller may drop its copy as soon as this returns a promise.
 */
export function signDirect(
  ports: DirectSigningPorts,
  context: DirectContext,
  held: HeldChallenge,
  password: string,
  codes: Codes,
): Promise<DirectSigned> {
  const authorize = ports.authorizeSend(held.binding, password);
  return finishSigning(ports, context, held, authorize, codes);
}

async function finishSigning(
  ports: DirectSigningPorts,
  context: DirectContext,
  held: HeldChallenge,
  authorize: Promise<string>,
  codes: Codes,
): Promise<DirectSigned> {
  const capability = await ports.gated(() => authorize);
  if (context.kind === "bitcoinClient") {
    const { approval } = context;
    const issued = await ports.gated(() =>
      ports.issueAuthorization({ kind: "NONCUSTODIAL", approvalId: approval.approvalId, challengeId: held.challengeId, ...codes }),
    );
    const psbt = await ports.gated(() =>
      ports.signApprovedBitcoin(approval.envelope, approval.psbt, held.binding, capability, issued.authorization),
    );
    return {
      kind: "bitcoinClient",
      operationId: approval.approvalId,
      bitcoin: { approvalId: approval.approvalId, psbt, envelope: approval.envelope, authorization: issued.authorization },
    };
  }
  const { intent } = context;
  const issued = await ports.gated(() => ports.issueAuthorization({ kind: "PRIVATE", intent, challengeId: held.challengeId, ...codes }));
  const signature = await ports.gated(() => ports.signTransaction(intent, held.binding, capability, issued.authorization));
  return { kind: "private", operationId: intent.paymentIntentId, transfer: { intent, signature, authorization: issued.authorization } };
}
