// The pieces every set-up panel is built from: the card, the fields, the
// error box and the buttons, all in theme colours.
import type { LucideIcon } from "lucide-react";
import { LoaderCircle } from "lucide-react";
import type { ComponentPropsWithoutRef, ReactNode, Ref } from "react";
import { useId } from "react";

import { ENGLISH_MARKS, LocalisedText } from "../i18n/EnglishText";
import { fieldDirection } from "../shared/field-direction";
import { useFieldPause } from "../shared/field-pause";
import { OutsideText } from "../shared/OutsideText";
import type { PanelMessage } from "./panel-message";
import { useSetupTexts } from "./texts/use-setup-texts";
import { hasWalletName } from "./wallet-name";

export const MAX_WALLET_NAME_UNITS = 64;

export const inputClass =
  "w-full rounded-md border border-line bg-surface-raised px-3 py-2 text-fg placeholder:text-fg-muted focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus disabled:opacity-60";

// A button marked aria-disabled stays a stop of the keyboard, so that it can say why it is unavailable.
export const primaryButtonClass =
  "inline-flex items-center justify-center gap-2 rounded-md bg-button px-4 py-2 font-medium text-on-button hover:bg-button-hover disabled:cursor-not-allowed disabled:opacity-50 aria-disabled:cursor-not-allowed aria-disabled:opacity-50 aria-disabled:hover:bg-button";

export const secondaryButtonClass =
  "inline-flex items-center justify-center gap-2 rounded-md border border-line px-4 py-2 font-medium text-fg hover:bg-surface-raised disabled:cursor-not-allowed disabled:opacity-50";

export const textButtonClass =
  "inline-flex items-center gap-1 text-sm font-medium text-accent underline-offset-4 hover:underline disabled:cursor-not-allowed disabled:opacity-50";

export const dangerButtonClass =
  "inline-flex items-center justify-center gap-2 rounded-md border border-danger-line bg-danger-surface px-4 py-2 font-medium text-danger disabled:cursor-not-allowed disabled:opacity-50";

export interface SetupCardProps {
  readonly icon: LucideIcon;
  readonly title: ReactNode;
  readonly children?: ReactNode;
  /** Headings below the screen's own title are h2. */
  readonly headingLevel?: 2 | 3;
}

/**
 * A bordered card with an icon in a round badge and a title. The title can
 * take the focus (not a stop of the keyboard): the set-up screen puts it
 * there when it opens the card's view.
 */
export function SetupCard({ icon: Icon, title, children, headingLevel = 2 }: SetupCardProps) {
  const Heading = headingLevel === 2 ? "h2" : "h3";
  const id = useId();
  return (
    <section aria-labelledby={id} className="flex flex-col gap-4 rounded-xl border border-line bg-surface p-6 text-fg shadow-sm">
      <div className="flex items-center gap-3">
        <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-full bg-accent/15 text-accent">
          <Icon aria-hidden="true" className="h-5 w-5" />
        </span>
        <Heading id={id} tabIndex={-1} className="text-xl font-semibold outline-none">
          {title}
        </Heading>
      </div>
      {children}
    </section>
  );
}

type InputProps = Omit<ComponentPropsWithoutRef<"input">, "id" | "onChange" | "value"> & {
  /** The field's id, when the form names it or its message; one of its own otherwise. */
  readonly id?: string;
  readonly label: ReactNode;
  readonly value: string;
  readonly onValueChange: (value: string) => void;
  /** Shows the label for assistive technology only. */
  readonly hiddenLabel?: boolean;
  /** Why the value is refused, shown under the field; the field is then marked invalid and described by it. */
  readonly reason?: ReactNode;
};

/** The id of a field's message, from the field's own id. */
export function fieldMessageId(fieldId: string): string {
  return `${fieldId}-message`;
}

/** The attributes that mark a field refused and name its message, or mark it valid. */
export function fieldMessageMarks(fieldId: string, reason: ReactNode | undefined) {
  const refused = reason !== undefined;
  return { "aria-invalid": refused, "aria-describedby": refused ? fieldMessageId(fieldId) : undefined };
}

/** The line under a field that says why its value is refused (one of our own texts); nothing when there is no reason. */
export function FieldMessage({ fieldId, reason }: { readonly fieldId: string; readonly reason: ReactNode | undefined }) {
  if (reason === undefined) {
    return null;
  }
  return (
    <p id={fieldMessageId(fieldId)} className="text-sm text-danger">
      {reason}
    </p>
  );
}

function LabelledInput({ id: givenId, label, hiddenLabel = false, onValueChange, className, reason, ...input }: InputProps) {
  const ownId = useId();
  const id = givenId ?? ownId;
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className={hiddenLabel ? "sr-only" : "text-sm font-medium text-fg-muted"}>
        {label}
      </label>
      <input
        id={id}
        className={`${inputClass} ${className ?? ""}`}
        onChange={(event) => onValueChange(event.target.value)}
        {...fieldMessageMarks(id, reason)}
        {...input}
      />
      <FieldMessage fieldId={id} reason={reason} />
    </div>
  );
}

type WalletNameProps = Omit<InputProps, "type" | "maxLength" | "reason" | "onBlur"> & {
  /** A blank name is refused: the field says so once the user has paused typing or left it. */
  readonly required?: boolean;
  /** The rest of the form is ready: a required name says it is missing even before the user came to it. */
  readonly insist?: boolean;
};

/** The wallet's name: at most 64 UTF-16 code units, written in its own direction. */
export function WalletNameField({ required = false, insist = false, ...props }: WalletNameProps) {
  const { shown } = useSetupTexts();
  const pause = useFieldPause(props.value);
  const reason = required && (pause.show || insist) && !hasWalletName(props.value) ? shown("walletNameRequired") : undefined;
  return (
    <LabelledInput
      type="text"
      maxLength={MAX_WALLET_NAME_UNITS}
      dir={fieldDirection(props.value)}
      autoComplete="off"
      aria-required={required || undefined}
      reason={reason}
      onBlur={pause.onBlur}
      {...props}
    />
  );
}

/** A masked password input; "12+ characters" (in the locale, or marked English) unless the panel gives a placeholder. */
export function PasswordField(props: Omit<InputProps, "type">) {
  const { text, placeholderMarks } = useSetupTexts();
  const placeholder = props.placeholder === undefined ? { placeholder: text("passwordMinimum"), ...placeholderMarks("passwordMinimum") } : {};
  return (
    <LabelledInput
      type="password"
      autoComplete="new-password"
      autoCapitalize="off"
      autoCorrect="off"
      spellCheck={false}
      {...placeholder}
      {...props}
    />
  );
}

/** A plain text input, for codes and the like. */
export function TextField(props: InputProps) {
  return <LabelledInput type="text" {...props} />;
}

/** A message line's text, as `PanelMessage` says. */
export function MessageText({ message }: { readonly message: PanelMessage }) {
  return typeof message === "string" ? <OutsideText text={message} /> : <LocalisedText text={message.sentence} english={message.english === true} />;
}

/**
 * The one error line of a panel, shown as text. `id` lets a field name it;
 * with `boxRef` the panel can put the focus on it (not a stop of the keyboard).
 */
export function ErrorBox({ message, id, boxRef }: { readonly message: PanelMessage; readonly id?: string; readonly boxRef?: Ref<HTMLParagraphElement> }) {
  if (message === "") {
    return null;
  }
  return (
    <p
      id={id}
      ref={boxRef}
      tabIndex={boxRef === undefined ? undefined : -1}
      role="alert"
      className="rounded-md border border-danger-line bg-danger-surface px-3 py-2 text-sm text-danger outline-none"
    >
      <MessageText message={message} />
    </p>
  );
}

export function NoticeBox({ children, tone = "info" }: { readonly children: ReactNode; readonly tone?: "info" | "success" | "warning" }) {
  const colours = {
    info: "border-info-line bg-info-surface text-info",
    success: "border-success-line bg-success-surface text-success",
    warning: "border-warning-line bg-warning-surface text-warning",
  }[tone];
  return (
    <div role="status" className={`rounded-md border px-3 py-2 text-sm ${colours}`}>
      {children}
    </div>
  );
}

export function Spinner({ className = "h-4 w-4" }: { readonly className?: string }) {
  return <LoaderCircle aria-hidden="true" className={`${className} animate-spin`} />;
}

/** A divider with a word in the middle ("OR"). */
export function Divider({ text }: { readonly text: string }) {
  return (
    <div className="flex items-center gap-3 text-xs font-semibold tracking-widest text-fg-muted" {...ENGLISH_MARKS}>
      <span className="h-px flex-1 bg-line" />
      {text}
      <span className="h-px flex-1 bg-line" />
    </div>
  );
}
