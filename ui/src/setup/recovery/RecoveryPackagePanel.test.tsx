import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type * as SessionModule from "../../session/service-session";
import { recordAuditEvent } from "../../session/service-session";
import type { FakePageApi } from "../../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../../testing/fake-page-api";
import { ApiRuntimeError } from "../../api/runtime-error";
import { LocaleProvider } from "../../i18n";
import { formatDateTime } from "../../i18n/numbers";
import { setupText } from "../texts/setup-texts";
import { deleteRecoveryPackage, fetchRecoveryPackage, listRecoveryPackages, uploadRecoveryPackage } from "./recovery-api";
import type * as RecoveryApi from "./recovery-api";
import { packageDate, RecoveryPackagePanel } from "./RecoveryPackagePanel";

vi.mock("../../session/service-session", async (importOriginal) => ({
  ...(await importOriginal<typeof SessionModule>()),
  getDesktopSession: vi.fn(() => Promise.resolve({ accessToken: "token-1", walletId: "srv-1" })),
  recordAuditEvent: vi.fn(),
}));

vi.mock("./recovery-api", async (importOriginal) => ({
  ...(await importOriginal<typeof RecoveryApi>()),
  listRecoveryPackages: vi.fn(() => Promise.resolve([])),
  uploadRecoveryPackage: vi.fn(() => Promise.resolve()),
  fetchRecoveryPackage: vi.fn(() => Promise.resolve("sealed")),
  deleteRecoveryPackage: vi.fn(() => Promise.resolve()),
}));

const KEY = "a".repeat(43) + "=";
let fake: FakePageApi;
let uninstall: () => void;

beforeEach(() => {
  fake = createFakePageApi();
  // A package is made from the unlocked wallet.
  fake.handle("security_status", () => ({ state: "UNLOCKED" }));
  uninstall = installFakePageApi(fake);
  vi.mocked(uploadRecoveryPackage).mockClear();
  vi.mocked(recordAuditEvent).mockClear();
});
afterEach(() => uninstall());

async function createAndUpload(password: string) {
  render(<RecoveryPackagePanel />);
  await userEvent.click(screen.getByRole("button", { name: "Create & Upload" }));
  const dialog = await screen.findByRole("dialog");
  await userEvent.type(within(dialog).getByPlaceholderText("Vault Password"), password);
  await userEvent.click(within(dialog).getByRole("button", { name: "Create & Upload" }));
}

describe("recovery packages", () => {
  it("shows the fallback for a wrong vault password and uploads nothing", async () => {
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
    fake.handle("export_recovery_package", () => Promise.reject("vault authentication failed"));
    await createAndUpload("Wrong-Password-1");
    expect(await screen.findByText("Recovery package failed")).toBeInTheDocument();
    expect(uploadRecoveryPackage).not.toHaveBeenCalled();
    expect(fake.argsOf("export_recovery_package")).toEqual([{ vaultPassword: "Wrong-Password-1" }]);
  });

  // Locked, the panel says so: at the press, or when the wallet locked while the password was asked.
  it.each([
    { when: "before the password is asked", locked: true, refusal: undefined },
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
    { when: "while the password is asked", locked: false, refusal: () => Promise.reject("wallet is locked") },
  ])("says the wallet must be unlocked when it is locked $when, and uploads nothing", async ({ locked, refusal }) => {
    if (locked) {
      fake.handle("security_status", () => ({ state: "LOCKED" }));
      render(<RecoveryPackagePanel />);
      await userEvent.click(screen.getByRole("button", { name: "Create & Upload" }));
      expect(screen.queryByRole("dialog")).toBeNull();
    } else if (refusal !== undefined) {
      fake.handle("export_recovery_package", refusal);
      await createAndUpload("Correct-Horse-7-Battery");
    }
    expect(await screen.findByText(setupText("en-US", "recoveryPackageLocked"))).toBeInTheDocument();
    expect(screen.queryByText("Recovery package failed")).toBeNull();
    expect(uploadRecoveryPackage).not.toHaveBeenCalled();
    expect(fake.argsOf("export_recovery_package")).toHaveLength(locked ? 0 : 1);
    expect(screen.getByRole("button", { name: "Create & Upload" })).toBeEnabled();
  });

  it("uploads the package, records it, and lets the user show and keep the new key", async () => {
    fake.handle("export_recovery_package", () => ({ package: "sealed-package", recoveryKey: KEY }));
    await createAndUpload("Correct-Horse-7-Battery");
    expect(await screen.findByText(/Package uploaded\./)).toBeInTheDocument();
    expect(uploadRecoveryPackage).toHaveBeenCalledWith("token-1", "sealed-package");
    expect(recordAuditEvent).toHaveBeenCalledWith("RECOVERY_PACKAGE_UPLOADED", "srv-1");
    const field = screen.getByPlaceholderText("Recovery Key (local only)");
    expect(field).toHaveAttribute("type", "password");
    await userEvent.click(screen.getByRole("button", { name: "Show Recovery Key" }));
    expect(field).toHaveAttribute("type", "text");
    expect(field).toHaveValue(KEY);
    // No second package until the user says the key is kept.
    expect(screen.getByRole("button", { name: "Create & Upload" })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "I have saved the Recovery Key" }));
    expect(screen.getByRole("button", { name: "Create & Upload" })).toBeEnabled();
  });

  it("copies the new key as a secret and says why the program refused a copy", async () => {
    fake.handle("export_recovery_package", () => ({ package: "sealed-package", recoveryKey: KEY }));
    await createAndUpload("Correct-Horse-7-Battery");
    const copy = await screen.findByRole("button", { name: "Copy Recovery Key" });
    const cases: readonly (readonly [string | undefined, string])[] = [
      ["copy refused: no wallet is unlocked", "Not copied. The wallet is locked. Unlock it to copy this secret."],
      [
        "copy refused: a secret is copied only right after the user's own click, or Enter or Space, in the window",
        "Not copied. A secret is copied only right after you click, or press Enter or Space, in this window. Try again.",
      ],
      ["the clipboard is unavailable", "Could not copy. Copy the text by hand."],
      [undefined, "Recovery Key copied"],
    ];
    for (const [refusal, shown] of cases) {
      fake.handleCopy(() => {
        if (refusal !== undefined) {
          // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
          throw refusal;
        }
      });
      await userEvent.click(copy);
      expect(await screen.findByText(shown)).toBeInTheDocument();
      // One message at a time: the last copy's.
      expect(screen.queryAllByRole("alert")).toHaveLength(refusal === undefined ? 0 : 1);
    }
    expect(fake.copies).toEqual([KEY, KEY, KEY, KEY]);
  });

  it("asks before deleting a package, naming its date, and deletes its own id", async () => {
    vi.mocked(listRecoveryPackages).mockResolvedValue([
      { id: "p/1", createdAt: "2026-01-15T12:00:00.000Z" },
      { id: "p2", createdAt: "2026-01-15T12:00:00.000Z" },
    ]);
    render(<RecoveryPackagePanel />);
    const deletes = await screen.findAllByRole("button", { name: "Delete" });
    await userEvent.click(deletes[1] as HTMLElement);
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog).toHaveTextContent(packageDate("2026-01-15T12:00:00.000Z", "en-US"));
    await userEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(deleteRecoveryPackage).not.toHaveBeenCalled();
    await userEvent.click(deletes[0] as HTMLElement);
    await userEvent.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(deleteRecoveryPackage).toHaveBeenCalledWith("token-1", "p/1"));
  });

  it("writes a package's date with the formatter's own marks kept; a date it cannot read is the service's text, without direction characters, isolated", () => {
    const at = "2026-01-15T12:00:00.000Z";
    const written = formatDateTime("ar", new Date(at), { dateStyle: "medium", timeStyle: "short" });
    // Arabic dates carry right-to-left marks between their figures.
    expect(written).toContain("\u200F");
    expect(packageDate(at, "ar")).toBe(written);
    expect(packageDate("\u202Enot a date", "ar")).toBe("\u2066not a date\u2069");
  });

  it.each([
    ["a right-to-left override", "Package \u202Edeniaw dleh\u202C until 22:00"],
    ["a right-to-left mark before figures", "Package \u200F1 000 000 is held"],
  ])("shows the service's fetch refusal as typed (%s), isolated; an odd date as sent", async (_case, refusal) => {
    vi.mocked(listRecoveryPackages).mockResolvedValue([{ id: "p1", createdAt: "\u202Enot a date" }]);
    vi.mocked(fetchRecoveryPackage).mockRejectedValueOnce(new ApiRuntimeError("REQUEST_REJECTED", refusal, { endpoint: "/auth/recovery-packages/p1" }));
    render(<RecoveryPackagePanel />);
    const row = await screen.findByRole("button", { name: "not a date" });
    await userEvent.click(row);
    const shown = refusal.replace(/[\u200f\u202c\u202e]/gu, "");
    const line = await screen.findByText(shown);
    expect(line.tagName).toBe("BDI");
    expect(line).toHaveAttribute("dir", "ltr");
    // The service's words: their language is not ours to tell.
    expect(line).not.toHaveAttribute("lang");
  });

  // Persian lacks most of the panel's texts: they read in US English, marked
  // so and left to right (the colon after "account" at its end), beside the
  // texts Persian has, which follow the page.
  it("marks the English Persian falls back to, and only that", async () => {
    vi.mocked(listRecoveryPackages).mockResolvedValue([{ id: "p1", createdAt: "2026-01-15T12:00:00.000Z" }]);
    const storage = { getItem: () => "fa", setItem: () => undefined };
    render(
      <LocaleProvider storage={storage}>
        <RecoveryPackagePanel />
      </LocaleProvider>,
    );
    const listed = await screen.findByText("Encrypted packages stored on this account:");
    expect(listed).toHaveAttribute("lang", "en");
    expect(listed).toHaveAttribute("dir", "ltr");
    expect(screen.getByText("Encrypted Recovery Package")).toHaveAttribute("lang", "en");
    expect(screen.getByText(setupText("fa", "packageRestoreUnavailable"))).not.toHaveAttribute("lang");
    await userEvent.click(screen.getByRole("button", { name: packageDate("2026-01-15T12:00:00.000Z", "fa") }));
    expect(await screen.findByText(/^Ciphertext fetched\./)).toHaveAttribute("lang", "en");
  });
});

