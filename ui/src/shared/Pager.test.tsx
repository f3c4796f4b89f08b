import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";

import { LocaleProvider } from "../i18n";
import { Pager } from "./Pager";

/** Three pages, with the pager's owner saying the range as the pagers of the interface do. */
function ThreePages() {
  const [page, setPage] = useState(1);
  return (
    <LocaleProvider storage={{ getItem: () => "en-US", setItem: () => undefined }}>
      <p role="status">{`Page ${String(page)} of 3`}</p>
      <Pager
        previousDisabled={page <= 1}
        nextDisabled={page >= 3}
        onPrevious={() => setPage(page - 1)}
        onNext={() => setPage(page + 1)}
      />
    </LocaleProvider>
  );
}

describe("the pager", () => {
  it("keeps the focus on the button that reached an end, which then says it is unavailable and ignores a press", () => {
    render(<ThreePages />);
    const previous = screen.getByRole("button", { name: "Previous page" });
    const next = screen.getByRole("button", { name: "Next page" });
    expect(previous).toHaveAttribute("aria-disabled", "true");
    expect(next).toHaveAttribute("aria-disabled", "false");
    next.focus();
    fireEvent.click(next);
    fireEvent.click(next);
    expect(screen.getByRole("status")).toHaveTextContent("Page 3 of 3");
    expect(next).toHaveAttribute("aria-disabled", "true");
    // A disabled attribute would have dropped the focus to the page's body.
    expect(next).not.toBeDisabled();
    expect(next).toHaveFocus();
    fireEvent.click(next);
    expect(screen.getByRole("status")).toHaveTextContent("Page 3 of 3");
    fireEvent.click(previous);
    fireEvent.click(previous);
    fireEvent.click(previous);
    expect(screen.getByRole("status")).toHaveTextContent("Page 1 of 3");
    expect(previous).not.toBeDisabled();
  });
});
