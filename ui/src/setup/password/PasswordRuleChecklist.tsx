// The live checklist under every field that sets a new password.
import { Check, Circle, X } from "lucide-react";
import { useId } from "react";

import { useLocale } from "../../i18n";
import { passwordRuleResults, passwordsMatch, passwordsMismatch } from "./password-rules";
import { passwordTexts } from "./password-texts";

export type ChecklistRowState = "met" | "failed" | "waiting";

/** The six rows' states: the five rules, then the match. */
export function checklistStates(password: string, confirmation: string): readonly ChecklistRowState[] {
  const results = [...passwordRuleResults(password), passwordsMatch(password, confirmation)];
  const typed = password !== "" || confirmation !== "";
  return results.map((met) => (met ? "met" : typed ? "failed" : "waiting"));
}

const LOOK: Readonly<Record<ChecklistRowState, { icon: typeof Check; className: string }>> = {
  met: { icon: Check, className: "text-success" },
  failed: { icon: X, className: "text-danger" },
  waiting: { icon: Circle, className: "text-fg-muted" },
};

/**
 * The confirmation field's marks and the id of the note that names its
 * mismatch: the field is invalid, and described by that note, while it holds
 * another text than the password.
 */
export function useConfirmationMarks(password: string, confirmation: string) {
  const mismatchId = useId();
  const mismatched = passwordsMismatch(password, confirmation);
  return {
    mismatchId,
    confirmationMarks: { "aria-invalid": mismatched, "aria-describedby": mismatched ? mismatchId : undefined },
  };
}

export function PasswordRuleChecklist({
  password,
  confirmation,
  mismatchId,
}: {
  readonly password: string;
  readonly confirmation: string;
  /** The mismatch note's id, which the confirmation field names (`useConfirmationMarks`). */
  readonly mismatchId: string;
}) {
  const { locale } = useLocale();
  const texts = passwordTexts(locale);
  const states = checklistStates(password, confirmation);
  return (
    <>
      <ul aria-live="polite" className="grid gap-1 text-sm sm:grid-cols-2" data-testid="password-checklist">
        {texts.rows.map((label, index) => {
          const state = states[index] ?? "waiting";
          const { icon: Icon, className } = LOOK[state];
          return (
            <li key={label} className={`flex items-center gap-2 ${className}`} data-state={state}>
              <Icon aria-hidden="true" className="h-4 w-4 shrink-0" />
              {label}
            </li>
          );
        })}
      </ul>
      {passwordsMismatch(password, confirmation) && (
        <p id={mismatchId} role="status" className="text-sm text-danger">
          {texts.mismatch}
        </p>
      )}
    </>
  );
}
