// The live checklist under every field that sets a new password.
import { Check, Circle, X } from "lucide-react";

import { useLocale } from "../../i18n";
import { passwordRuleResults, passwordsMatch } from "./password-rules";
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

export function PasswordRuleChecklist({
  password,
  confirmation,
}: {
  readonly password: string;
  readonly confirmation: string;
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
      {confirmation !== "" && confirmation !== password && (
        <p role="status" className="text-sm text-danger">
          {texts.mismatch}
        </p>
      )}
    </>
  );
}
