// Where toasts appear: bottom right, one at a time.
import * as Toast from "@radix-ui/react-toast";
import { X } from "lucide-react";

import { useLocale } from "../i18n";
import { useToasts, useToastStore } from "./toast-context";

export function ToastArea() {
  const toasts = useToasts();
  const store = useToastStore();
  const { t } = useLocale();
  return (
    <Toast.Provider swipeDirection="right">
      {toasts.map((toast) => (
        <Toast.Root
          key={toast.id}
          open={toast.open}
          onOpenChange={(open) => {
            if (!open) {
              store.dismiss(toast.id);
            }
          }}
          className="kel-card relative flex w-full items-start gap-3 rounded-lg border border-slate-700 bg-slate-900 p-4 pr-10 text-slate-100 shadow-lg"
        >
          <div className="grid gap-1">
            <Toast.Title className="text-sm font-semibold">{toast.title}</Toast.Title>
            <Toast.Description className="text-sm opacity-90">{toast.description}</Toast.Description>
          </div>
          <Toast.Close
            aria-label={t("close")}
            className="absolute right-2 top-2 rounded-md p-1 text-slate-400 hover:text-slate-100"
          >
            <X className="h-4 w-4" aria-hidden="true" />
          </Toast.Close>
        </Toast.Root>
      ))}
      <Toast.Viewport className="fixed bottom-0 right-0 z-[100] flex max-h-screen w-full flex-col-reverse gap-2 p-4 sm:max-w-[420px]" />
    </Toast.Provider>
  );
}
