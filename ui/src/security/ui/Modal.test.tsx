import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";

import { ConfirmDialog } from "../../setup/dialogs";
import { Modal } from "./Modal";

function ModalHost() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button">Elsewhere</button>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      {open && (
        <Modal title="Question" onDismiss={() => setOpen(false)}>
          <button type="button" onClick={() => setOpen(false)}>
            Cancel
          </button>
        </Modal>
      )}
    </>
  );
}

function ConfirmHost() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      <ConfirmDialog open={open} title="Sure?" question="Really" confirmLabel="Yes" cancelLabel="Cancel" onAnswer={() => setOpen(false)} />
    </>
  );
}

describe("closing a dialog gives the focus back to its opener", () => {
  it.each([
    ["the modal frame, by Escape", ModalHost, "{Escape}"],
    ["the modal frame, by its Cancel", ModalHost, "cancel"],
    ["the confirmation, by Escape", ConfirmHost, "{Escape}"],
    ["the confirmation, by its Cancel", ConfirmHost, "cancel"],
  ] as const)("%s", async (_name, Host, how) => {
    const user = userEvent.setup();
    render(<Host />);
    const opener = screen.getByRole("button", { name: "Open" });
    await user.click(opener);
    await screen.findByRole(Host === ModalHost ? "dialog" : "alertdialog");
    if (how === "cancel") {
      await user.click(screen.getByRole("button", { name: "Cancel" }));
    } else {
      await user.keyboard(how);
    }
    await waitFor(() => expect(opener).toHaveFocus());
  });
});
