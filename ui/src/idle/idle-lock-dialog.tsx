// The full-window notice that the core locked the wallet for idleness. Its
// one way out is the button; Escape and clicks elsewhere do nothing.
import * as Dialog from "@radix-ui/react-dialog";
import { Lock } from "lucide-react";

import type { IdleLockTexts } from "./idle-lock-texts";

export interface IdleLockDialogProps {
  readonly texts: IdleLockTexts;
  readonly onConfirm: () => void;
}

const keepOpen = (event: Event): void => {
  event.preventDefault();
};

export function IdleLockDialog({ texts, onConfirm }: IdleLockDialogProps) {
  return (
    <Dialog.Root open>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-overlay/60" />
        <Dialog.Content
          role="alertdialog"
          onEscapeKeyDown={keepOpen}
          onPointerDownOutside={keepOpen}
          onInteractOutside={keepOpen}
          className="fixed inset-0 z-50 flex items-center justify-center p-8"
        >
          <div className="kel-card flex w-full max-w-md flex-col items-center gap-5 border p-8 text-center">
            <Lock aria-hidden="true" className="h-12 w-12 text-warning" />
            <Dialog.Title className="text-2xl font-medium">{texts.title}</Dialog.Title>
            <Dialog.Description className="kel-muted">{texts.body}</Dialog.Description>
            <button type="button" onClick={onConfirm} className="kel-button-primary rounded-md px-8 py-2 font-medium">
              {texts.button}
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
