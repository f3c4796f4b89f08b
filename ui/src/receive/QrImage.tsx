// An address's QR code as an image made from a data address: never markup.
import QRCode from "qrcode";
import { useEffect, useState } from "react";

type QrState = { readonly kind: "loading" } | { readonly kind: "ready"; readonly url: string } | { readonly kind: "failed" };

/** Level M, quiet zone of 4 modules, dark on white, 256 px. */
export function qrDataUrl(text: string): Promise<string> {
  return QRCode.toDataURL(text, {
    errorCorrectionLevel: "M",
    margin: 4,
    width: 256,
    color: { dark: "#000000ff", light: "#ffffffff" },
  });
}

export function QrImage({ text, label, errorText }: { readonly text: string; readonly label: string; readonly errorText: string }) {
  const [state, setState] = useState<QrState>({ kind: "loading" });
  useEffect(() => {
    let current = true;
    setState({ kind: "loading" });
    qrDataUrl(text).then(
      (url) => current && setState({ kind: "ready", url }),
      () => current && setState({ kind: "failed" }),
    );
    return () => {
      current = false;
    };
  }, [text]);
  if (state.kind === "failed") {
    return (
      <div className="flex aspect-square w-full max-w-64 items-center justify-center rounded-lg border border-danger-line text-danger">
        {errorText}
      </div>
    );
  }
  if (state.kind === "loading") {
    return <div aria-hidden="true" className="aspect-square w-full max-w-64 rounded-lg bg-surface-raised" />;
  }
  return <img src={state.url} alt={label} className="aspect-square w-full max-w-64 rounded-lg" width={256} height={256} />;
}

export function QrPlaceholder() {
  return (
    <div aria-hidden="true" className="aspect-square w-full max-w-64 rounded-lg border border-dashed border-line bg-surface-raised" />
  );
}
