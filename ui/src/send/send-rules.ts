// The send rules as the controller uses them: each check's failure becomes a
// thrown error carrying the text to show, so a preparation step reads as a
// straight line of checks.
import type { ApprovalEconomics, ApprovalPayload } from "./checks/approval";
import { approvalEconomics, checkPreparedApproval, decodeApproval } from "./checks/approval";
import type { ApprovalRequest } from "./checks/approval";
import type { PaymentDirection } from "./checks/policy-version";
import { feePolicyVersion } from "./checks/policy-version";
import type { OfferedTier } from "./fee-policy";
import { builtInTierName, tierWindow } from "./fee-policy";
import type { PreparedApproval } from "./send-api";

function orThrow<T>(checked: { readonly ok: true; readonly value: T } | { readonly ok: false; readonly error: string }): T {
  if (!checked.ok) {
    throw new Error(checked.error);
  }
  return checked.value;
}

export function policyVersionOf(direction: PaymentDirection, version: unknown): string {
  return orThrow(feePolicyVersion(direction, version));
}

export function decodedApproval(approval: PreparedApproval): ApprovalPayload {
  return orThrow(decodeApproval(approval));
}

export function economicsOf(payload: ApprovalPayload): ApprovalEconomics {
  return orThrow(approvalEconomics(payload));
}

export function checkedApproval(payload: ApprovalPayload, request: ApprovalRequest): ApprovalEconomics {
  return orThrow(checkPreparedApproval(payload, request));
}

const FIXED_WINDOWS: Readonly<Record<string, string>> = {
  economy: "up to 3 days",
  standard: "up to 24 hours",
  enhanced: "up to 6 hours",
  priority: "within 2 hours",
  accelerated: "within 1 hour",
  express: "approx. 15–20 min",
};

/** The tier's window in English: the text an intent carries as its timing, whatever the screen's language. */
export function englishTierWindow(tier: OfferedTier): string {
  const window = tierWindow(tier);
  switch (window.kind) {
    case "none":
      return "";
    case "fixed":
      return FIXED_WINDOWS[window.tier] ?? "";
    case "count":
      return `up to ${String(window.count)} ${window.unit}${window.count === 1 ? "" : "s"}`;
  }
}

export function englishTierName(tier: OfferedTier): string {
  const id = builtInTierName(tier.id);
  return id === undefined ? "Tier" : id.charAt(0).toUpperCase() + id.slice(1);
}
