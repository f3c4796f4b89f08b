// The set-up screen's two modal questions: a confirmation, and a masked
// password prompt whose field is emptied as soon as it answers. Either gives
// the focus back to the control that opened it.
import * as Dialog from "@radix-ui/react-dialog";
import type { ReactNode } from "react";
import { useState } from "react";

import { useReturnFocus } from "../shared/return-focus";
import { PasswordField, dangerButtonClass, primaryButtonClass, secondaryButtonClass } from "./panel-pieces";

export interface ConfirmDialogProps {
  readonly open: boolean;
  readonly title: ReactNode;
  /** A sentence of ours, shown in the page's direction: an outside name inside it comes isolated. */
  readonly question: ReactNode;
  readonly confirmLabel: ReactNode;
  readonly cancelLabel: string;
  readonly danger?: boolean;
  readonly onAnswer: (confirmed: boolean) => void;
}

const overlayClass = "fixed inset-0 z-50 bg-overlay/60";
const contentClass =
  "fixed inset-0 z-50 m-auto flex h-fit w-[min(92vw,28rem)] flex-col gap-4 rounded-xl border border-line bg-surface p-6 text-fg shadow-xl";

export function ConfirmDialog({ open, title, question, confirmLabel, cancelLabel, danger = false, onAnswer }: ConfirmDialogProps) {
  const focus = useReturnFocus(open);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onAnswer(false)}>
      <Dialog.Portal>
        <Dialog.Overlay className={overlayClass} />
        <Dialog.Content role="alertdialog" className={contentClass} onOpenAutoFocus={focus.onOpenAutoFocus} onCloseAutoFocus={focus.onCloseAutoFocus}>
          <Dialog.Title className="text-lg font-semibold">{title}</Dialog.Title>
          <Dialog.Description className="text-sm text-fg-muted">
            {question}
          </Dialog.Description>
          <div className="flex justify-end gap-3">
            <button type="button" className={secondaryButtonClass} onClick={() => onAnswer(false)}>
              {cancelLabel}
            </button>
            <button type="button" className={danger ? dangerButtonClass : primaryButtonClass} onClick={() => onAnswer(true)}>
              {confirmLabel}
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export interface PasswordPromptProps {
  readonly open: boolean;
  readonly title: ReactNode;
  /** The field's label and placeholder. */
  readonly label: string;
  readonly confirmLabel: ReactNode;
  readonly cancelLabel: string;
  /** Called with the typed password, or null on cancel; the field is emptied first. */
  readonly onAnswer: (password: string | null) => void;
}

export function PasswordPrompt({ open, title, label, confirmLabel, cancelLabel, onAnswer }: PasswordPromptProps) {
  const [password, setPassword] = useState("");
  const focus = useReturnFocus(open);
  const answer = (value: string | null) => {
    setPassword("");
    onAnswer(value);
  };
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && answer(null)}>
      <Dialog.Portal>
        <Dialog.Overlay className={overlayClass} />
        <Dialog.Content className={contentClass} aria-describedby={undefined} onOpenAutoFocus={focus.onOpenAutoFocus} onCloseAutoFocus={focus.onCloseAutoFocus}>
          <Dialog.Title className="text-lg font-semibold">{title}</Dialog.Title>
          <form
            className="flex flex-col gap-4"
            onSubmit={(event) => {
              event.preventDefault();
              answer(password);
            }}
          >
            <PasswordField label={label} hiddenLabel value={password} onValueChange={setPassword} placeholder={label} autoComplete="off" />
            <div className="flex justify-end gap-3">
              <button type="button" className={secondaryButtonClass} onClick={() => answer(null)}>
                {cancelLabel}
              </button>
              <button type="submit" className={primaryButtonClass} disabled={password === ""}>
                {confirmLabel}
              </button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
