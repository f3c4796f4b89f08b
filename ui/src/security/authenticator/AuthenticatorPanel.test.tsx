import { act, cleanup, fireEvent, render, screen } from "@testing-library/react"; // eslint-disable-line testing-library/no-manual-cleanup -- one test shows the panel twice
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ApiRuntimeError } from "../../api/runtime-error";
import { AuthenticatorPanel } from "./AuthenticatorPanel";

const local = { wallet_id: "local-1", device_public_key: "dev", wallet_kind: "full" };
const session = { walletId: "w1", deviceId: "d1", accessToken: "tok", mfaComplete: true, local };
const CODES = Array.from({ length: 10 }, (_, i) => `${"A".repeat(31)}${String(i)}`);

const mocks = vi.hoisted(() => ({
  getDesktopSession: vi.fn(),
  authenticateWithTotp: vi.fn(),
  markDesktopSessionMfaComplete: vi.fn(),
  recordAuditEvent: vi.fn(),
  resetDesktopSession: vi.fn(),
  totpStatus: vi.fn(),
  totpEnroll: vi.fn(),
  totpVerify: vi.fn(),
  copySecretToClipboard: vi.fn(),
}));

vi.mock("../../session/service-session", () => ({
  getDesktopSession: mocks.getDesktopSession,
  authenticateWithTotp: mocks.authenticateWithTotp,
  markDesktopSessionMfaComplete: mocks.markDesktopSessionMfaComplete,
  recordAuditEvent: mocks.recordAuditEvent,
  resetDesktopSession: mocks.resetDesktopSession,
}));
vi.mock("../../api/second-factor-requests", () => ({
  secondFactorRequests: { totpStatus: mocks.totpStatus, totpEnroll: mocks.totpEnroll, totpVerify: mocks.totpVerify },
}));
vi.mock("../../native/native-wallet", () => ({
  nativeWallet: { publicInfo: () => Promise.resolve(local) },
  copySecretToClipboard: mocks.copySecretToClipboard,
}));

function refusal(code: string) {
  return new ApiRuntimeError("AUTHENTICATION_FAILED", "refused", { endpoint: "x", status: 401 }, code);
}

/** Lets the panel's pending answers arrive. */
async function settle() {
  for (let i = 0; i < 5; i += 1) {
    await act(() => Promise.resolve());
  }
}

const onSessionReplacing = vi.fn();

async function show(explicitEnrollment = false, onComplete = vi.fn(() => Promise.resolve())) {
  render(
    <AuthenticatorPanel
      explicitEnrollment={explicitEnrollment}
      onComplete={onComplete}
      onLockAndReturn={() => undefined}
      onSessionReplacing={onSessionReplacing}
    />,
  );
  await settle();
  return onComplete;
}

beforeEach(() => {
  for (const mock of [...Object.values(mocks), onSessionReplacing]) {
    mock.mockReset();
  }
  mocks.getDesktopSession.mockResolvedValue(session);
  mocks.totpStatus.mockResolvedValue({ enabled: false, available: true });
  localStorage.clear();
});

afterEach(() => {
  localStorage.clear();
});

describe("AuthenticatorPanel", () => {
  it.each([
    [false, false, true],
    [true, false, false],
    [true, true, true],
  ])("with the dismissal marker %s and explicit %s, the offer shows: %s", async (dismissed, explicit, shown) => {
    if (dismissed) {
      localStorage.setItem("ombrevale.authenticator.dismissed.local-1", "1");
    }
    await show(explicit);
    expect(screen.queryByRole("button", { name: "Set up Authenticator" }) !== null).toBe(shown);
  });

  it("enrols, shows the key's QR code, and keeps Continue disabled until the codes are saved", async () => {
    mocks.totpEnroll.mockResolvedValue({ secret: "jbsw y3dp-ehpk 3pxp==" });
    mocks.totpVerify.mockResolvedValue({ verified: true, backupCodes: CODES });
    const onComplete = await show(true);
    fireEvent.click(screen.getByRole("button", { name: "Set up Authenticator" }));
    await settle();
    expect(screen.getByRole("img", { name: "1. Scan with an Authenticator app" })).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Authenticator code"), { target: { value: "12a3456" } });
    expect(screen.getByLabelText("Authenticator code")).toHaveValue("123456");
    fireEvent.click(screen.getByRole("button", { name: "Verify" }));
    await settle();
    expect(mocks.totpVerify).toHaveBeenCalledWith("tok", "123456");
    expect(screen.getByText("Authenticator verified successfully")).toBeInTheDocument();
    const continueButton = screen.getByRole("button", { name: "Continue to wallet" });
    expect(continueButton).toBeDisabled();
    fireEvent.click(screen.getByLabelText("I saved these codes securely."));
    expect(continueButton).toBeEnabled();
    fireEvent.click(continueButton);
    await settle();
    expect(onComplete).toHaveBeenCalled();
    expect(mocks.recordAuditEvent).toHaveBeenCalledWith("TOTP_VERIFIED", "w1");
  });

  /** Enrols and verifies the code; the codes then show unless the wallet changed meanwhile. */
  async function enrolAndVerify(onComplete = vi.fn(() => Promise.resolve())) {
    mocks.totpEnroll.mockResolvedValue({ secret: "JBSWY3DPEHPK3PXP" });
    mocks.totpVerify.mockResolvedValue({ verified: true, backupCodes: CODES });
    await show(true, onComplete);
    fireEvent.click(screen.getByRole("button", { name: "Set up Authenticator" }));
    await settle();
    fireEvent.change(screen.getByLabelText("Authenticator code"), { target: { value: "123456" } });
    fireEvent.click(screen.getByRole("button", { name: "Verify" }));
    await settle();
    return onComplete;
  }

  it.each([
    ["a renewed access token", { accessToken: "renewed" }, true],
    ["another service wallet", { walletId: "w2" }, false],
    ["another service device", { deviceId: "d2" }, false],
  ])("with %s between the enrolment's requests, the backup codes show: %s", async (_case, change, shown) => {
    // The first answers serve the start, the enrolment, the verification and its "before".
    mocks.getDesktopSession.mockResolvedValue({ ...session, ...change });
    mocks.getDesktopSession.mockResolvedValueOnce(session).mockResolvedValueOnce(session).mockResolvedValueOnce(session).mockResolvedValueOnce(session);
    await enrolAndVerify();
    expect(screen.queryByText("Save these backup codes once:") !== null).toBe(shown);
  });

  it.each([
    ["copied", () => Promise.resolve(), "Copied"],
    [
      "refused without the user's input",
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
      () => Promise.reject("copy refused: a secret is copied only right after the user's own click, or Enter or Space, in the window"),
      "Not copied. A secret is copied only right after you click, or press Enter or Space, in this window. Try again.",
    ],
    [
      "refused while locked",
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
      () => Promise.reject("copy refused: no wallet is unlocked"),
      "Not copied. The wallet is locked. Unlock it to copy this secret.",
    ],
    [
      "failed otherwise",
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
      () => Promise.reject("the clipboard is unavailable"),
      "Could not copy the setup key. Select and copy it manually.",
    ],
  ])("copies the setup key as a secret: %s", async (_case, answer, shown) => {
    mocks.totpEnroll.mockResolvedValue({ secret: "JBSWY3DPEHPK3PXP" });
    mocks.copySecretToClipboard.mockImplementation(answer);
    await show(true);
    fireEvent.click(screen.getByRole("button", { name: "Set up Authenticator" }));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Can't scan? Show setup key" }));
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    await settle();
    expect(mocks.copySecretToClipboard).toHaveBeenCalledWith("JBSWY3DPEHPK3PXP");
    expect(screen.getByText(shown)).toBeInTheDocument();
  });

  it("awaits the wallet's entry after enrolment and says so in the panel when it fails", async () => {
    const onComplete = vi.fn(() => Promise.reject(new Error("Access could not be confirmed. Please try again.")));
    await enrolAndVerify(onComplete);
    fireEvent.click(screen.getByLabelText("I saved these codes securely."));
    fireEvent.click(screen.getByRole("button", { name: "Continue to wallet" }));
    await settle();
    expect(onComplete).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("alert")).toHaveTextContent("Wallet access could not be confirmed. Check your connection and retry.");
    expect(screen.queryByText("Checking wallet access…")).toBeNull();
  });

  it("signs in with a typed backup code only when the sign-in asks for a factor", async () => {
    mocks.getDesktopSession.mockRejectedValue(refusal("TOTP_REQUIRED"));
    mocks.authenticateWithTotp.mockResolvedValue(session);
    await show();
    fireEvent.click(screen.getByRole("button", { name: "Use a backup code" }));
    fireEvent.change(screen.getByPlaceholderText("Backup code"), { target: { value: "abcdef0123" } });
    expect(screen.getByPlaceholderText("Backup code")).toHaveValue("ABCDEF0123");
    fireEvent.click(screen.getByRole("button", { name: "Verify & Enter Ombrevale" }));
    await settle();
    expect(mocks.authenticateWithTotp).toHaveBeenCalledWith("ABCDEF0123", true);
    // The set-up screen is told first, so that it can come back to the panel when the gates show it anew.
    expect(onSessionReplacing.mock.invocationCallOrder[0]).toBeLessThan(mocks.authenticateWithTotp.mock.invocationCallOrder[0] ?? 0);

    mocks.authenticateWithTotp.mockClear();
    onSessionReplacing.mockClear();
    mocks.getDesktopSession.mockRejectedValue(new ApiRuntimeError("API_UNREACHABLE", "down", { endpoint: "x" }));
    cleanup();
    mocks.totpStatus.mockRejectedValueOnce(refusal("TOTP_REQUIRED"));
    mocks.getDesktopSession.mockRejectedValueOnce(refusal("TOTP_REQUIRED"));
    await show();
    fireEvent.change(screen.getByPlaceholderText("000000"), { target: { value: "123456" } });
    fireEvent.click(screen.getByRole("button", { name: "Verify & Enter Ombrevale" }));
    await settle();
    expect(mocks.authenticateWithTotp).not.toHaveBeenCalled();
    expect(onSessionReplacing).not.toHaveBeenCalled();
    expect(screen.getByRole("alert")).toHaveTextContent("Verification failed. Check your code and connection, then retry.");
  });
});
