// The portable backup export: the keys leave only with the vault password,
// every password is emptied as the command starts, a refusal is shown as the
// program words it, and where the file was saved, or that it could not be,
// is told.
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { FakePageApi } from "../../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../../testing/fake-page-api";
import { walletInfo } from "../../testing/fake-gate-session";
import { PortableBackupExportPanel } from "./PortableBackupExportPanel";

const BACKUP_PASSWORD = "Backup-Secret-42!";
const VAULT_PASSWORD = "Correct-Horse-7-Battery";
const BACKUP_NAME = /^daily_spending-\d+\.ombrevale-wallet-backup\.json$/;

let fake: FakePageApi;
let uninstall: () => void;
let saved: string[];

beforeEach(() => {
  fake = createFakePageApi();
  uninstall = installFakePageApi(fake);
  saved = [];
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    saved.push(this.download);
  });
  Object.assign(URL, { createObjectURL: vi.fn(() => "blob:app://localhost/1"), revokeObjectURL: vi.fn() });
});

afterEach(() => {
  uninstall();
  vi.restoreAllMocks();
});

function showPanel() {
  render(<PortableBackupExportPanel wallet={walletInfo({ wallet_name: "Daily Spending" })} />);
  return {
    vault: screen.getByPlaceholderText("Vault Password"),
    backup: screen.getByPlaceholderText("New backup encryption password"),
    confirmation: screen.getByPlaceholderText("Confirm backup password"),
    button: screen.getByRole("button", { name: /Download Encrypted Backup/ }),
  };
}

async function fill(fields: ReturnType<typeof showPanel>, vault: string) {
  if (vault !== "") {
    await userEvent.type(fields.vault, vault);
  }
  await userEvent.type(fields.backup, BACKUP_PASSWORD);
  await userEvent.type(fields.confirmation, BACKUP_PASSWORD);
}

describe("the portable backup export", () => {
  it("needs the vault password and sends it with the backup password, all three emptied at once", async () => {
    let answer: (backup: string) => void = () => {};
    fake.handle("export_portable_backup", () => new Promise<string>((resolve) => (answer = resolve)));
    const fields = showPanel();
    await fill(fields, "");
    expect(fields.button).toBeDisabled();
    await userEvent.type(fields.vault, VAULT_PASSWORD);
    expect(fields.button).toBeEnabled();

    await userEvent.click(fields.button);
    expect(fake.argsOf("export_portable_backup")).toEqual([
      { backupPassword: BACKUP_PASSWORD, passwordConfirmation: BACKUP_PASSWORD, vaultPassword: VAULT_PASSWORD },
    ]);
    for (const field of [fields.vault, fields.backup, fields.confirmation]) {
      expect(field).toHaveValue("");
    }
    answer('{"version":1}');
    await waitFor(() => expect(saved).toHaveLength(1));
    expect(saved[0]).toMatch(BACKUP_NAME);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["a wrong vault password", "vault authentication failed", "Incorrect vault password."],
    ["the password back-off", "security hold is active", "security hold is active"],
  ])("shows %s and saves nothing", async (_, refusal, shown) => {
    fake.handle("export_portable_backup", () => {
      // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
      throw refusal;
    });
    const fields = showPanel();
    await fill(fields, "not the vault password");
    await userEvent.click(fields.button);
    expect(await screen.findByRole("alert")).toHaveTextContent(shown);
    expect(saved).toEqual([]);
    expect(fields.vault).toHaveValue("");
  });

  it("tells when the program could not save the backup it was given", async () => {
    fake.handle("export_portable_backup", () => '{"version":1}');
    const fields = showPanel();
    await waitFor(() => expect(fake.listenerCount("download-failed")).toBe(1));
    // Before any export, and for another file, the word is not this panel's.
    await fake.emitDownloadFailed("daily_spending-1.ombrevale-wallet-backup.json");
    await fill(fields, VAULT_PASSWORD);
    await userEvent.click(fields.button);
    await waitFor(() => expect(saved).toHaveLength(1));
    await fake.emitDownloadFailed("another.json");
    expect(screen.queryByRole("alert")).toBeNull();

    await fake.emitDownloadFailed(saved[0] ?? "");
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "The backup file could not be saved. Try again and choose another folder.",
    );
  });

  it("says where the program saved this panel's backup, the path isolated and without direction characters", async () => {
    fake.handle("export_portable_backup", () => '{"version":1}');
    const fields = showPanel();
    await waitFor(() => expect(fake.listenerCount("download-saved")).toBe(1));
    await fill(fields, VAULT_PASSWORD);
    await userEvent.click(fields.button);
    await waitFor(() => expect(saved).toHaveLength(1));
    // Another file's save, or a payload of another shape, is not this panel's.
    await fake.emit("download-saved", { name: "another.json", path: "/home/u/another.json" });
    await fake.emit("download-saved", saved[0]);
    expect(screen.queryByText(/saved to/)).toBeNull();

    await fake.emit("download-saved", { name: saved[0], path: "/home/u/Backups/\u202Enosj.pukcab" });
    const notice = await screen.findByText(/saved to/);
    expect(notice.textContent).toBe("Encrypted backup saved to \u2066/home/u/Backups/nosj.pukcab\u2069.");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("stops listening when it is removed", async () => {
    const { unmount } = render(<PortableBackupExportPanel wallet={walletInfo()} />);
    await waitFor(() => expect(fake.listenerCount("download-failed")).toBe(1));
    await waitFor(() => expect(fake.listenerCount("download-saved")).toBe(1));
    unmount();
    await waitFor(() => expect(fake.listenerCount("download-failed")).toBe(0));
    await waitFor(() => expect(fake.listenerCount("download-saved")).toBe(0));
  });
});
