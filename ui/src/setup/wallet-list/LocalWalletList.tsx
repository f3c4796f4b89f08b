// The wallets stored on this computer, six to a page: open one, unlock it,
// enter it, watch a watch-only wallet, lock, remove, export a backup.
import { ArrowRight, Eye, Lock, ShieldAlert, ShieldCheck, Trash2, Wallet } from "lucide-react";
import type { ReactNode } from "react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

import { EnglishText } from "../../i18n/EnglishText";
import { translate } from "../../i18n/use-translation";
import { nativeWallet, type PublicWalletInfo } from "../../native/native-wallet";
import { failureText, isolatedOutsideText, withoutBidiControls } from "../../shared/outside-text";
import { OutsideText } from "../../shared/OutsideText";
import { Pager } from "../../shared/Pager";
import { focusedControl } from "../../shared/return-focus";
import { resetDesktopSession } from "../../session/service-session";
import { ConfirmDialog } from "../dialogs";
import type { PanelMessage } from "../panel-message";
import { resumeSetupViewAfterReset } from "../resume-view";
import {
  dangerButtonClass,
  ErrorBox,
  inputClass,
  primaryButtonClass,
  secondaryButtonClass,
  SetupCard,
  Spinner,
  textButtonClass,
} from "../panel-pieces";
import { MIN_EXISTING_PASSWORD_UNITS } from "../password/password-rules";
import { currentUserProfileKey } from "./user-profile";
import { useSetupTexts } from "../texts/use-setup-texts";
import { PortableBackupExportPanel } from "./PortableBackupExportPanel";
import { dialogMessage } from "../../send/checks/dialog-text";
import { vaultFailureText } from "./vault-failure-text";
import { removeWallet } from "./wallet-removal";
import { ordinal, pageWindow, WALLETS_PER_PAGE } from "./wallet-list-paging";

export interface LocalWalletListProps {
  /** The enter-wallet step, after an unlock, a watch-only switch or "Enter Cockpit". */
  readonly onUnlocked: () => Promise<void>;
  /** The access gate is checking access. */
  readonly accessBusy?: boolean;
  readonly onWalletCountChanged: (count: number) => void;
  /** A wallet whose management (with its removal form) opens once the list has loaded. */
  readonly manageWalletId?: string;
}

type Passwords = Readonly<Record<string, string>>;

/** A password field of one wallet's card. */
interface CardField {
  readonly walletId: string;
  readonly field: "unlock" | "removal";
}

const sameField = (a: CardField | null, b: CardField) => a !== null && a.walletId === b.walletId && a.field === b.field;
const cardErrorId = (walletId: string) => `wallet-card-error-${walletId}`;

export function LocalWalletList({ onUnlocked, accessBusy = false, onWalletCountChanged, manageWalletId }: LocalWalletListProps) {
  const { locale, text, shown, sentence, placeholderMarks } = useSetupTexts();
  const [wallets, setWallets] = useState<readonly PublicWalletInfo[] | null>(null);
  const [active, setActive] = useState<PublicWalletInfo | null>(null);
  const [page, setPage] = useState(0);
  const [unlockPasswords, setUnlockPasswords] = useState<Passwords>({});
  const [removalPasswords, setRemovalPasswords] = useState<Passwords>({});
  const [opened, setOpened] = useState<string | null>(null);
  const [managed, setManaged] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<PanelMessage>("");
  // The password field whose password the core refused, which names the error.
  const [refused, setRefused] = useState<CardField | null>(null);
  const [removing, setRemoving] = useState<PublicWalletInfo | null>(null);
  const mounted = useRef(true);
  const managementShown = useRef(false);
  const countChanged = useRef(onWalletCountChanged);
  countChanged.current = onWalletCountChanged;

  const refresh = useCallback(async (): Promise<void> => {
    let listed: PublicWalletInfo[];
    try {
      listed = await nativeWallet.list();
    } catch (failure) {
      if (mounted.current) {
        setError(failureText(failure));
      }
      return;
    }
    if (!mounted.current) {
      return;
    }
    setWallets(listed);
    countChanged.current(listed.length);
    const listedIds = new Set(listed.map((w) => w.wallet_id));
    setOpened((id) => (id !== null && listedIds.has(id) ? id : null));
    setManaged((id) => (id !== null && listedIds.has(id) ? id : null));
    if (listed.length === 0) {
      setActive(null);
      return;
    }
    const info = await nativeWallet.publicInfo().catch(() => null);
    if (mounted.current) {
      setActive(info);
    }
  }, []);

  useEffect(() => {
    if (managementShown.current || manageWalletId === undefined || wallets === null) {
      return;
    }
    managementShown.current = true;
    const index = wallets.findIndex((wallet) => wallet.wallet_id === manageWalletId);
    if (index >= 0) {
      // Management shows only inside an opened card.
      setPage(Math.floor(index / WALLETS_PER_PAGE));
      setOpened(manageWalletId);
      setManaged(manageWalletId);
    }
  }, [wallets, manageWalletId]);

  useEffect(() => {
    mounted.current = true;
    void refresh();
    return () => {
      mounted.current = false;
      // Typed passwords go with the list.
      setUnlockPasswords({});
      setRemovalPasswords({});
    };
  }, [refresh]);

  const actionFailureText = (failure: unknown) => vaultFailureText(failure, locale);

  /**
   * Runs one action under the list's busy flag; its failure becomes the error
   * text, and a refused password marks `field`, the field it was typed in.
   */
  const act = async (clearError: boolean, action: () => Promise<void>, field?: CardField) => {
    if (busy) {
      return;
    }
    setBusy(true);
    if (clearError) {
      setError("");
      setRefused(null);
    }
    try {
      await action();
    } catch (failure) {
      if (mounted.current) {
        setError(actionFailureText(failure));
        setRefused(field !== undefined && dialogMessage(failure).key === "txIncorrectPassword" ? field : null);
      }
    } finally {
      if (mounted.current) {
        setBusy(false);
      }
    }
  };

  const unlock = (wallet: PublicWalletInfo) =>
    act(true, async () => {
      const password = unlockPasswords[wallet.wallet_id] ?? "";
      if (password.length < MIN_EXISTING_PASSWORD_UNITS) {
        return;
      }
      const unlocking = nativeWallet.unlock(wallet.wallet_id, password);
      setUnlockPasswords((all) => ({ ...all, [wallet.wallet_id]: "" }));
      await unlocking;
      resetDesktopSession();
      await refresh();
      await onUnlocked();
    }, { walletId: wallet.wallet_id, field: "unlock" });

  const openMonitoring = (wallet: PublicWalletInfo) =>
    act(true, async () => {
      await nativeWallet.switch(wallet.wallet_id);
      resetDesktopSession();
      await refresh();
      await onUnlocked();
    });

  const lockVault = () =>
    act(false, async () => {
      await nativeWallet.lock();
      resumeSetupViewAfterReset("open");
      resetDesktopSession();
      await refresh();
    });

  const remove = (wallet: PublicWalletInfo) =>
    act(true, async () => {
      const password = removalPasswords[wallet.wallet_id] ?? "";
      const removal = removeWallet(wallet.wallet_id, password);
      setRemovalPasswords((all) => ({ ...all, [wallet.wallet_id]: "" }));
      const outcome = await removal;
      if (!outcome.removed) {
        throw outcome.failure;
      }
      resumeSetupViewAfterReset("open");
      resetDesktopSession();
      await refresh();
      if (outcome.failure !== undefined && mounted.current) {
        // The wallet went; what it left behind is reported, not hidden.
        const reason = failureText(outcome.failure);
        setError(sentence("contactsNotRemoved", { name: isolatedOutsideText(wallet.wallet_name), reason: isolatedOutsideText(reason) }));
      }
    }, { walletId: wallet.wallet_id, field: "removal" });

  const enterCockpit = () =>
    act(false, async () => {
      // The access gate reports its own state; the list shows nothing of it.
      await onUnlocked().catch(() => undefined);
    });

  const answerRemoval = (confirmed: boolean) => {
    const wallet = removing;
    setRemoving(null);
    if (wallet === null) {
      return;
    }
    if (confirmed) {
      void remove(wallet);
    } else {
      setRemovalPasswords((all) => ({ ...all, [wallet.wallet_id]: "" }));
    }
  };

  // The set-up screen puts the focus on the heading of the card shown while
  // the wallets are read; the list replaces that card, and its own heading
  // takes the focus on instead of leaving it to the page's body.
  const listed = wallets !== null && wallets.length > 0;
  const focusWasOnCard = useRef(false);
  const listHeading = useRef<HTMLHeadingElement>(null);
  useLayoutEffect(() => {
    if (listed && focusWasOnCard.current) {
      focusWasOnCard.current = false;
      if (focusedControl() === null) {
        listHeading.current?.focus();
      }
    }
  }, [listed]);

  if (wallets === null || wallets.length === 0) {
    return (
      <div
        className="contents"
        onFocus={() => {
          focusWasOnCard.current = true;
        }}
      >
        <SetupCard icon={Wallet} title={shown("localWallets")}>
          {error !== "" ? (
            <ErrorBox message={error} />
          ) : (
            <div role="status" className="flex justify-center py-6 text-fg-muted">
              <Spinner className="h-6 w-6" />
              <span className="sr-only">{translate(locale, "loading")}</span>
            </div>
          )}
        </SetupCard>
      </div>
    );
  }

  const window = pageWindow(page, wallets.length);
  const openedWallet = opened === null ? undefined : wallets.find((w) => w.wallet_id === opened);
  const cards = openedWallet !== undefined ? [openedWallet] : wallets.slice(window.start, window.end);

  return (
    <section className="flex flex-col gap-4" aria-label={text("localWallets")}>
      {openedWallet === undefined && (
        <div className="flex flex-wrap items-center justify-between gap-3">
          <h2 ref={listHeading} tabIndex={-1} aria-live="polite" className="text-lg font-semibold outline-none">
            <span dir="ltr">{`${String(window.first)}–${String(window.last)} / ${String(wallets.length)}`}</span>{" "}
            {shown("localWallets")}
          </h2>
          {window.pages > 1 && (
            <Pager
              previousDisabled={busy || accessBusy || window.page === 0}
              nextDisabled={busy || accessBusy || window.page === window.pages - 1}
              onPrevious={() => setPage(window.page - 1)}
              onNext={() => setPage(window.page + 1)}
            >
              <bdi className="tabular-nums text-fg-muted" dir="ltr">{`${String(window.page + 1)} / ${String(window.pages)}`}</bdi>
            </Pager>
          )}
        </div>
      )}
      {/* An opened card's actions report in that card. */}
      {openedWallet === undefined && <ErrorBox message={error} />}
      <ul className={openedWallet !== undefined ? "mx-auto grid w-full max-w-xl gap-4" : "grid gap-4 md:grid-cols-2 xl:grid-cols-3"}>
        {cards.map((wallet) => {
          const index = wallets.indexOf(wallet);
          const isOpen = wallet.wallet_id === opened;
          const isActive = active?.wallet_id === wallet.wallet_id;
          const full = wallet.wallet_kind === "full";
          const unlockPassword = unlockPasswords[wallet.wallet_id] ?? "";
          const removalPassword = removalPasswords[wallet.wallet_id] ?? "";
          return (
            <li key={wallet.wallet_id} className="flex flex-col gap-4 rounded-xl border border-line bg-surface p-5" data-wallet-card={wallet.wallet_id}>
              <div className="flex items-start gap-3">
                <span className="font-mono text-sm text-fg-muted" dir="ltr">
                  {ordinal(index)}
                </span>
                <div className="flex min-w-0 flex-1 flex-col gap-2">
                  {/* The name runs in its own direction but sits (and is cut) on the page's side, by its ordinal. */}
                  <h3 className="truncate text-lg font-semibold text-start" title={withoutBidiControls(wallet.wallet_name)}>
                    <OutsideText text={wallet.wallet_name} />
                  </h3>
                  <div className="flex flex-wrap gap-2 text-xs font-medium">
                    {isActive && <Badge tone="info">{shown("active")}</Badge>}
                    {!full && (
                      <Badge tone="info" icon={Eye}>
                        {shown("watchOnly")}
                      </Badge>
                    )}
                    {full &&
                      (wallet.backup_verified ? (
                        <Badge tone="success" icon={ShieldCheck}>
                          {shown("backupVerified")}
                        </Badge>
                      ) : (
                        <Badge tone="warning" icon={ShieldAlert}>
                          {shown("backupNotVerified")}
                        </Badge>
                      ))}
                  </div>
                </div>
                <button
                  type="button"
                  className={secondaryButtonClass}
                  disabled={busy}
                  onClick={() => {
                    setOpened(isOpen ? null : wallet.wallet_id);
                    setManaged(null);
                    setError("");
                    setRefused(null);
                  }}
                >
                  {isOpen ? shown("closeWallet") : shown("openWallet")}
                </button>
              </div>

              {isOpen && (
                <div className="flex flex-col gap-4 border-t border-line pt-4">
                  {full && isActive && (
                    <button type="button" className={primaryButtonClass} disabled={busy || accessBusy} onClick={() => void enterCockpit()}>
                      {accessBusy ? (
                        <>
                          <Spinner />
                          <EnglishText text=" Checking wallet access…" />
                        </>
                      ) : (
                        <>
                          {shown("enterCockpit")}
                          <ArrowRight aria-hidden="true" className="h-4 w-4 rtl:rotate-180" />
                        </>
                      )}
                    </button>
                  )}
                  {full && !isActive && (
                    <form
                      className="flex flex-col gap-2"
                      onSubmit={(event) => {
                        event.preventDefault();
                        if (!busy && unlockPassword.length >= MIN_EXISTING_PASSWORD_UNITS) {
                          void unlock(wallet);
                        }
                      }}
                    >
                      <label htmlFor={`unlock-${wallet.wallet_id}`} className="text-sm font-medium text-fg-muted">
                        {shown("vaultPassword")}
                      </label>
                      <input
                        id={`unlock-${wallet.wallet_id}`}
                        type="password"
                        autoComplete="current-password"
                        // eslint-disable-next-line jsx-a11y/no-autofocus -- the one field of the card just opened
                        autoFocus
                        className={inputClass}
                        placeholder={text("vaultPassword")}
                        value={unlockPassword}
                        disabled={busy}
                        aria-invalid={sameField(refused, { walletId: wallet.wallet_id, field: "unlock" })}
                        aria-describedby={
                          sameField(refused, { walletId: wallet.wallet_id, field: "unlock" }) ? cardErrorId(wallet.wallet_id) : undefined
                        }
                        onChange={(event) => {
                          const value = event.target.value;
                          setUnlockPasswords((all) => ({ ...all, [wallet.wallet_id]: value }));
                        }}
                      />
                      <button type="submit" className={primaryButtonClass} disabled={busy || unlockPassword.length < MIN_EXISTING_PASSWORD_UNITS}>
                        {busy ? <Spinner /> : <Lock aria-hidden="true" className="h-4 w-4" />}
                        {shown("unlockWallet")}
                      </button>
                    </form>
                  )}
                  {!full && (
                    <button type="button" className={primaryButtonClass} disabled={busy} onClick={() => void openMonitoring(wallet)}>
                      <Eye aria-hidden="true" className="h-4 w-4" />
                      {shown("openMonitoring")}
                    </button>
                  )}
                  {/* Above the management panel, whose backup export runs long: a refused removal stays in sight. */}
                  <ErrorBox message={error} id={cardErrorId(wallet.wallet_id)} />
                  <button
                    type="button"
                    className={`${textButtonClass} self-start`}
                    aria-expanded={managed === wallet.wallet_id}
                    onClick={() => setManaged(managed === wallet.wallet_id ? null : wallet.wallet_id)}
                  >
                    {managed === wallet.wallet_id ? shown("closeManagement") : shown("manageWallet")}
                  </button>

                  {managed === wallet.wallet_id && (
                    <div className="flex flex-col gap-4 rounded-lg border border-line bg-surface-raised p-4">
                      {/* A watch-only wallet has no name to change in Settings; an active full one is already unlocked. */}
                      {full && <p className="text-sm text-fg-muted">{shown(isActive ? "renameInSettings" : "renameHint")}</p>}
                      {full && isActive && (
                        <button type="button" className={secondaryButtonClass} disabled={busy} onClick={() => void lockVault()}>
                          <Lock aria-hidden="true" className="h-4 w-4" />
                          {shown("lockVault")}
                        </button>
                      )}
                      <div className="flex flex-col gap-2" data-testid="wallet-removal">
                        {full && (
                          <input
                            type="password"
                            autoComplete="current-password"
                            aria-label={text("removePasswordPlaceholder")}
                            className={inputClass}
                            placeholder={text("removePasswordPlaceholder")}
                            {...placeholderMarks("removePasswordPlaceholder")}
                            value={removalPassword}
                            disabled={busy}
                            aria-invalid={sameField(refused, { walletId: wallet.wallet_id, field: "removal" })}
                            aria-describedby={
                              sameField(refused, { walletId: wallet.wallet_id, field: "removal" })
                                ? cardErrorId(wallet.wallet_id)
                                : undefined
                            }
                            onChange={(event) => {
                              const value = event.target.value;
                              setRemovalPasswords((all) => ({ ...all, [wallet.wallet_id]: value }));
                            }}
                          />
                        )}
                        <button
                          type="button"
                          className={`${dangerButtonClass} shrink-0`}
                          disabled={
                            busy ||
                            (full && (!wallet.backup_verified || removalPassword.length < MIN_EXISTING_PASSWORD_UNITS))
                          }
                          onClick={() => setRemoving(wallet)}
                        >
                          <Trash2 aria-hidden="true" className="h-4 w-4" />
                          {shown("removeLocalWallet")}
                        </button>
                      </div>
                      {full && !wallet.backup_verified && (
                        <p role="note" className="rounded-md border border-warning-line bg-warning-surface px-3 py-2 text-sm text-warning">
                          {shown("verifyBeforeRemoval")}
                        </p>
                      )}
                      {full && isActive && wallet.backup_verified && <PortableBackupExportPanel wallet={wallet} />}
                    </div>
                  )}
                </div>
              )}
            </li>
          );
        })}
      </ul>
      <ConfirmDialog
        open={removing !== null}
        title={shown("removeLocalWallet")}
        question={shown("removeWalletConfirmation", { name: isolatedOutsideText(removing?.wallet_name ?? ""), profile: text(currentUserProfileKey()) })}
        confirmLabel={shown("confirmRemoval")}
        cancelLabel={translate(locale, "cancel")}
        danger
        onAnswer={answerRemoval}
      />
    </section>
  );
}

function Badge({
  tone,
  icon: Icon,
  children,
}: {
  readonly tone: "info" | "success" | "warning";
  readonly icon?: typeof Eye;
  readonly children: ReactNode;
}) {
  const colours = {
    info: "border-info-line bg-info-surface text-info",
    success: "border-success-line bg-success-surface text-success",
    warning: "border-warning-line bg-warning-surface text-warning",
  }[tone];
  return (
    <span className={`inline-flex items-center gap-1 whitespace-nowrap rounded-full border px-2 py-0.5 ${colours}`}>
      {Icon !== undefined && <Icon aria-hidden="true" className="h-3 w-3" />}
      {children}
    </span>
  );
}
