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
        <Dialog.Overlay className="fixed inset-0 z-50 bg-ink" />
        <Dialog.Content
          role="alertdialog"
          onEscapeKeyDown={keepOpen}
          onPointerDownOutside={keepOpen}
          onInteractOutside={keepOpen}
          className="fixed inset-0 z-50 flex flex-col items-center justify-center gap-5 p-8 text-center focus:outline-none"
        >
          <Lock aria-hidden="true" className="h-12 w-12 text-ember" />
          <Dialog.Title className="text-2xl font-medium text-slate-100">{texts.title}</Dialog.Title>
          <Dialog.Description className="max-w-md text-slate-300">{texts.body}</Dialog.Description>
          <button
            type="button"
            onClick={onConfirm}
            className="rounded-lg bg-ember px-8 py-2 font-medium text-white hover:brightness-110 focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-slate-100"
          >
            {texts.button}
          </button>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
