// Where toasts appear: one at a time, in the floating stack above the update banner.
import * as Toast from "@radix-ui/react-toast";
import { X } from "lucide-react";

import { useLocale } from "../i18n";
import { OutsideText } from "../shared/OutsideText";
import { Floating } from "./floating-stack";
import { shellTexts, toastTitleEnd } from "./shell-texts";
import { useToasts, useToastStore } from "./toast-context";

export function ToastArea() {
  const toasts = useToasts();
  const store = useToastStore();
  const { locale, t } = useLocale();
  const names = shellTexts(locale);
  return (
    // The library's own names ("Notification", "Notifications (F8)") are English: a screen reader hears ours.
    <Toast.Provider swipeDirection="right" label={names.notification}>
      {toasts.map((toast) => (
        <Toast.Root
          key={toast.id}
          open={toast.open}
          onOpenChange={(open) => {
            if (!open) {
              store.dismiss(toast.id);
            }
          }}
          className="kel-card pointer-events-auto relative flex w-full items-start gap-3 rounded-lg border p-4 pe-10 shadow-lg"
        >
          <div className="grid gap-1">
            <Toast.Title className="text-sm font-semibold">
              <OutsideText text={toast.title} />
              {/* The toast is announced as one text: this keeps its title and its text two phrases. */}
              <span className="sr-only">{toastTitleEnd(locale, toast.title)}</span>
            </Toast.Title>
            <Toast.Description className="text-sm opacity-90">
              <OutsideText text={toast.description} />
            </Toast.Description>
          </div>
          <Toast.Close
            aria-label={t("close")}
            className="absolute end-2 top-2 rounded-md p-1 text-fg-muted hover:text-fg"
          >
            <X className="h-4 w-4" aria-hidden="true" />
          </Toast.Close>
        </Toast.Root>
      ))}
      <Floating slot="toasts">
        <Toast.Viewport label={names.notificationsRegion} className="flex w-full flex-col-reverse gap-2" />
      </Floating>
    </Toast.Provider>
  );
}
