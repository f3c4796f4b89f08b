// A QR code drawn here from the text, never fetched: level M, a margin of
// four modules, 200 pixels. Scanners need dark modules on a light ground in
// every theme, so the two colours are fixed.
import QRCode from "qrcode";
import { useMemo } from "react";

const MARGIN = 4;
const SIZE = 200;

function modulePath(text: string): { path: string; width: number } | undefined {
  try {
    const { modules } = QRCode.create(text, { errorCorrectionLevel: "M" });
    const parts: string[] = [];
    for (let row = 0; row < modules.size; row += 1) {
      for (let column = 0; column < modules.size; column += 1) {
        if (modules.get(row, column)) {
          parts.push(`M${String(column + MARGIN)} ${String(row + MARGIN)}h1v1h-1z`);
        }
      }
    }
    return { path: parts.join(""), width: modules.size + 2 * MARGIN };
  } catch {
    return undefined;
  }
}

export function QrCode({ text, label, errorText }: { readonly text: string; readonly label: string; readonly errorText: string }) {
  const drawn = useMemo(() => modulePath(text), [text]);
  if (drawn === undefined) {
    return <p role="alert">{errorText}</p>;
  }
  return (
    <svg
      role="img"
      aria-label={label}
      width={SIZE}
      height={SIZE}
      viewBox={`0 0 ${String(drawn.width)} ${String(drawn.width)}`}
      shapeRendering="crispEdges"
    >
      <rect width={drawn.width} height={drawn.width} fill="#fff" />
      <path d={drawn.path} fill="#000" />
    </svg>
  );
}
