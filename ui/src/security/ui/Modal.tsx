// A modal dialog frame: title, optional description, and content. Escape
// and clicks outside ask `onDismiss`, which may refuse (while submitting).
// Closing returns the focus to the control that opened the dialog.
import * as Dialog from "@radix-ui/react-dialog";
import type { ReactNode } from "react";

import { useReturnFocus } from "../../shared/return-focus";
import { CARD } from "./styles";

export interface ModalProps {
  readonly title: string;
  readonly description?: string;
  readonly onDismiss: () => void;
  readonly children: ReactNode;
}

export function Modal({ title, description, onDismiss, children }: ModalProps) {
  const focus = useReturnFocus();
  return (
    <Dialog.Root
      open
      onOpenChange={(open) => {
        if (!open) {
          onDismiss();
        }
      }}
    >
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-overlay/60" />
        <Dialog.Content
          onOpenAutoFocus={focus.onOpenAutoFocus}
          onCloseAutoFocus={focus.onCloseAutoFocus}
          aria-describedby={description === undefined ? undefined : "modal-description"}
          className="fixed inset-0 z-50 flex items-center justify-center p-4"
        >
          <div className={`${CARD} flex max-h-full w-full max-w-md flex-col gap-4 overflow-y-auto`}>
            <Dialog.Title className="text-lg font-semibold">{title}</Dialog.Title>
            {description === undefined ? null : (
              <Dialog.Description id="modal-description" className="text-sm text-fg-muted">
                {description}
              </Dialog.Description>
            )}
            {children}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
