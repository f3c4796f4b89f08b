// The one card a gate shows in place of the screens: a warning icon, a title,
// a body and the user's way on. Screens that must stop the user (a failed
// check, a hold, a refusal) use it too, so every such card looks and reads alike.
import { TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";

export interface GateCardAction {
  readonly label: string;
  readonly onClick: () => void;
  readonly disabled?: boolean;
  /** For a button that opens and closes a panel: whether it is open. */
  readonly expanded?: boolean;
}

export interface GateCardProps {
  readonly title: string;
  readonly body: string;
  /** The main way on ("Try again"). */
  readonly primary: GateCardAction;
  readonly secondary?: GateCardAction;
  /** Above the icon (a brand line). */
  readonly header?: ReactNode;
  /** Between the body and the buttons (a status line, an address). */
  readonly children?: ReactNode;
  /** Below the buttons, inside the card. */
  readonly footer?: ReactNode;
  /** Below the card (a panel the secondary button opens). */
  readonly after?: ReactNode;
  /** "alert" when the card appears on its own and must be announced. */
  readonly role?: "alert";
  /** For a card that speaks another language than the interface. */
  readonly lang?: string;
  readonly dir?: "ltr" | "rtl";
}

/**
 * Fills the window with one centred card. Every text is rendered as text.
 *
 *   <GateCard title={t("authTitle")} body={t("authBody")}
 *     primary={{ label: t("retry"), onClick: retry }}
 *     secondary={{ label: t("manage"), onClick: manage }} />
 */
export function GateCard({
  title,
  body,
  primary,
  secondary,
  header,
  children,
  footer,
  after,
  role,
  lang,
  dir,
}: GateCardProps) {
  return (
    <main className="flex min-h-screen flex-col items-center justify-center gap-6 p-6">
      <section
        role={role}
        lang={lang}
        dir={dir}
        className="kel-card flex w-full max-w-lg flex-col items-center gap-4 border p-8 text-center"
      >
        {header}
        <TriangleAlert aria-hidden="true" className="h-10 w-10 text-warning" />
        <h1 className="text-2xl font-medium">{title}</h1>
        <p className="kel-muted">{body}</p>
        {children}
        <div className="flex flex-wrap justify-center gap-3">
          <button
            type="button"
            onClick={primary.onClick}
            disabled={primary.disabled}
            aria-expanded={primary.expanded}
            className="kel-button-primary rounded-md px-4 py-2 font-medium disabled:opacity-50"
          >
            {primary.label}
          </button>
          {secondary !== undefined && (
            <button
              type="button"
              onClick={secondary.onClick}
              disabled={secondary.disabled}
              aria-expanded={secondary.expanded}
              className="rounded-md border border-line px-4 py-2 disabled:opacity-50"
            >
              {secondary.label}
            </button>
          )}
        </div>
        {footer}
      </section>
      {after}
    </main>
  );
}
