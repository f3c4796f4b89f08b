// The display-name dialog as a keyboard user meets it: the rule is the
// name field's description and marks a name it refuses, and the focus stays
// inside the dialog when "Save" gives way to the authorising step.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import type * as NativeWalletModule from "../../native/native-wallet";
import type * as FlowModule from "./profile-name-flow";
import { DisplayNameField } from "./DisplayNameField";

// Answers the factor check the dialog started, when the test says so.
const requirement = vi.hoisted((): { answer: (required: boolean) => void } => ({ answer: () => undefined }));

vi.mock("../../native/native-wallet", async (importOriginal) => ({
  ...(await importOriginal<typeof NativeWalletModule>()),
  nativeWallet: {
    profileDisplayName: () => Promise.resolve("Main"),
    cancelProfileName: () => Promise.resolve(),
  },
}));
vi.mock("../../session/service-session", () => ({
  getDesktopSession: () => new Promise(() => undefined),
  getWalletSessionIdentitySnapshot: () => "w1",
}));
vi.mock("./profile-name-flow", async (importOriginal) => ({
  ...(await importOriginal<typeof FlowModule>()),
  readFactorRequirement: () =>
    new Promise<boolean>((resolve) => {
      requirement.answer = resolve;
    }),
}));

const RULE = "1–40 letters, numbers and ordinary spaces. No symbols or emojis.";

async function openDialog() {
  render(<DisplayNameField walletId="w1" label="Display Name" fallback="" />);
  await act(() => Promise.resolve());
  fireEvent.click(screen.getByRole("button", { name: "Change display name" }));
  return screen.getByRole("textbox", { name: "New display name" });
}

beforeEach(() => {
  requirement.answer = () => undefined;
});

describe("the display-name dialog", () => {
  it.each([
    ["the current name", "Main", false],
    ["a name with a symbol", "Bad@Name", true],
    ["no name", "", true],
    ["a trailing space", "Main ", true],
    ["41 letters", "x".repeat(41), true],
  ])("describes the name field by its rule, and judges %s", async (_case, name, invalid) => {
    const field = await openDialog();
    fireEvent.change(field, { target: { value: name } });
    expect(field).toHaveAccessibleDescription(RULE);
    expect(field).toHaveAttribute("aria-invalid", String(invalid));
    expect(screen.getByRole("button", { name: "Save" })).toHaveProperty("disabled", invalid);
  });

  it("moves the focus from Save to the password field, by way of the name while the factor check runs", async () => {
    const field = await openDialog();
    const save = screen.getByRole("button", { name: "Save" });
    save.focus();
    fireEvent.click(save);
    // Saving replaces the button with a disabled "Authorize & save".
    expect(screen.getByRole("button", { name: "Authorize & save" })).toBeDisabled();
    expect(field).toHaveFocus();
    await act(() => {
      requirement.answer(false);
      return Promise.resolve();
    });
    expect(screen.getByLabelText("Vault Password")).toHaveFocus();
  });

  it("leaves the focus where the user moved it while the factor check ran", async () => {
    await openDialog();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    const cancel = screen.getByRole("button", { name: "Cancel" });
    cancel.focus();
    await act(() => {
      requirement.answer(false);
      return Promise.resolve();
    });
    expect(cancel).toHaveFocus();
  });
});
