// A route view's detail cell: it stands on the page's side, and an address
// or id inside it reads left to right as one piece.
import type { ReactNode } from "react";

export function RouteDetailValue({ value, code }: { readonly value: ReactNode; readonly code?: boolean }) {
  return (
    <dd>
      {code === true ? (
        <bdi dir="ltr" className="break-all">
          {value}
        </bdi>
      ) : (
        value
      )}
    </dd>
  );
}
