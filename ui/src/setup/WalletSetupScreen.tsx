// The wallet set-up screen: the way in. A launcher menu and one view at a
// time, hosting the panels that open, create, restore and import wallets.
// It stores nothing; every wallet's state lives in the desktop program.
import type { LucideIcon } from "lucide-react";
import { ArrowLeft, FileUp, KeyRound, MonitorX, RotateCcw, Wallet } from "lucide-react";
import type { ReactNode, Ref } from "react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useLocation, useSearch } from "wouter";

import logoUrl from "../assets/ombrevale_official_logo_76.png";
import type { ExistingWalletAnswer } from "../gates";
import { useAccess } from "../gates";
import { accessText } from "../i18n/access-texts";
import { ENGLISH_MARKS, EnglishText } from "../i18n/EnglishText";
import { translate } from "../i18n/use-translation";
import { isDesktopShell, nativeWallet } from "../native/native-wallet";
import { getDesktopSession, resetDesktopSession } from "../session/service-session";
import { AuthenticatorPanel } from "../security/authenticator/AuthenticatorPanel";
import { focusedControl } from "../shared/return-focus";
import { useNavigateRef } from "../shared/use-navigate-ref";
import { AUTHENTICATOR_SETUP_PATH, REMOVE_WALLET_QUERY, WALLET_SETUP_PATH } from "../shell/routes";
import { CreateWalletPanel } from "./create/CreateWalletPanel";
import { BackupImportPanel } from "./imports/BackupImportPanel";
import { WatchOnlyImportPanel } from "./imports/WatchOnlyImportPanel";
import { Divider, SetupCard, Spinner, textButtonClass } from "./panel-pieces";
import { RecoveryPackagePanel } from "./recovery/RecoveryPackagePanel";
import { resumeSetupViewAfterReset, takeResumedSetupView } from "./resume-view";
import { RestoreWalletPanel } from "./restore/RestoreWalletPanel";
import { type MenuTile, menuTiles, type SetupView, TILE_VIEW, chooseInitialSetupView, tileOfView } from "./setup-view";
import { type SetupTexts, useSetupTexts } from "./texts/use-setup-texts";
import { LocalWalletList } from "./wallet-list/LocalWalletList";

export interface WalletSetupScreenProps {
  /** Only existing wallets may be opened: the access gate shows the screen under its wallet options. */
  readonly existingOnly?: boolean;
  /** The access gate's check, awaited when a wallet is entered in existing-only mode. */
  readonly onEnterExistingWallet?: () => Promise<ExistingWalletAnswer>;
  /** The access gate is checking access. */
  readonly existingLoginBusy?: boolean;
}

export const PERMISSION_REQUIRED = "Server wallet permission must be checked before continuing.";
export const AUTHENTICATOR_REQUIRED = "Authenticator verification is required before wallet access.";

const TILE_ICON: Readonly<Record<MenuTile, LucideIcon>> = {
  open: Wallet,
  create: KeyRound,
  restore: RotateCcw,
  import: FileUp,
};

/** Where the focus goes once `view` is drawn: the opened form's heading, or a menu tile. */
interface FocusOnShow {
  readonly view: SetupView;
  readonly target: "heading" | MenuTile;
}

/**
 * Focuses the view's first heading, or the tile (the first tile when that
 * one is no longer offered), inside `root`.
 */
function focusShown(root: HTMLElement | null, target: FocusOnShow["target"]): void {
  const element =
    target === "heading"
      ? root?.querySelector<HTMLElement>("h2")
      : (root?.querySelector<HTMLElement>(`[data-tile="${target}"]`) ?? root?.querySelector<HTMLElement>("[data-tile]"));
  element?.focus();
}

export function WalletSetupScreen({
  existingOnly = false,
  onEnterExistingWallet,
  existingLoginBusy = false,
}: WalletSetupScreenProps) {
  const texts = useSetupTexts();
  const { locale, shown } = texts;
  const [path] = useLocation();
  const navigate = useNavigateRef();
  const { canCreateWallet } = useAccess();
  const creationOffered = canCreateWallet && !existingOnly;

  const [view, setView] = useState<SetupView>("loading");
  const [nativeRequired, setNativeRequired] = useState(false);
  const [hasWallets, setHasWallets] = useState(false);
  const [refresh, setRefresh] = useState(0);
  const [finalizing, setFinalizing] = useState(false);
  const authenticatorRoute = path === AUTHENTICATOR_SETUP_PATH;
  // Settings sends the user here to remove a wallet: the list opens with
  // that wallet's removal form.
  const removalTarget = new URLSearchParams(useSearch()).get(REMOVE_WALLET_QUERY) ?? undefined;
  const opensForRemoval = useRef(removalTarget !== undefined);
  // The control the user pressed leaves the page with the view it belonged
  // to, and the focus would fall to the body: it goes where this says once
  // the view asked for is drawn.
  const focusOnShow = useRef<FocusOnShow | null>(null);
  const content = useRef<HTMLDivElement>(null);
  const showView = useCallback((next: SetupView, target: FocusOnShow["target"] | null) => {
    focusOnShow.current = target === null ? null : { view: next, target };
    setView(next);
  }, []);

  useEffect(() => {
    const wanted = focusOnShow.current;
    if (wanted?.view !== view) {
      return;
    }
    focusOnShow.current = null;
    focusShown(content.current, wanted.target);
  }, [view]);

  useEffect(() => {
    let current = true;
    const resume = takeResumedSetupView();
    void chooseInitialSetupView(
      {
        isDesktop: isDesktopShell,
        listWallets: () => nativeWallet.list(),
        publicInfo: () => nativeWallet.publicInfo(),
        getDesktopSession,
      },
      authenticatorRoute,
    ).then((choice) => {
      if (!current) {
        return;
      }
      if (choice.kind === "native-required") {
        setNativeRequired(true);
        return;
      }
      if (choice.hasWallets !== undefined) {
        setHasWallets(choice.hasWallets);
      }
      if (resume !== null && (choice.view === "menu" || choice.view === "open")) {
        // Drawn anew right after the user's own action: the focus went with
        // the screen that was, and goes to the heading of the view resumed.
        showView(resume, focusedControl() === null ? "heading" : null);
      } else if (opensForRemoval.current && (choice.view === "menu" || choice.view === "open")) {
        setView("open");
      } else {
        setView(choice.view);
      }
    });
    return () => {
      current = false;
    };
  }, [authenticatorRoute, refresh, showView]);

  const enterWallet = useCallback(async (): Promise<void> => {
    if (!existingOnly) {
      navigate("/");
      return;
    }
    if (onEnterExistingWallet === undefined) {
      throw new Error(PERMISSION_REQUIRED);
    }
    const answer = await onEnterExistingWallet();
    if (answer === "mfa-required") {
      setView("authenticator");
      navigate(AUTHENTICATOR_SETUP_PATH);
      throw new Error(AUTHENTICATOR_REQUIRED);
    }
    if (answer !== "checked") {
      throw new Error(accessText(locale, "authBody"));
    }
  }, [existingOnly, onEnterExistingWallet, locale, navigate]);

  const lockAndReturn = useCallback(async (): Promise<void> => {
    // The user left the panel: a pending return to it no longer holds.
    takeResumedSetupView();
    await nativeWallet.lock().catch(() => undefined);
    resetDesktopSession();
    setView("menu");
    navigate(WALLET_SETUP_PATH);
  }, [navigate]);

  const openTile = useCallback(async (tile: MenuTile): Promise<void> => {
    if (tile === "create") {
      // Creation locks whatever wallet is unlocked; ending its session first
      // lets the gates settle before the new wallet's words are on screen.
      const state = await nativeWallet.status().then((s) => s.state, () => "LOCKED");
      if (state === "UNLOCKED") {
        resumeSetupViewAfterReset("create");
        await nativeWallet.lock().catch(() => undefined);
        resetDesktopSession();
      }
    }
    showView(TILE_VIEW[tile], "heading");
  }, [showView]);

  const onWalletCountChanged = useCallback((count: number) => {
    setHasWallets(count > 0);
    if (count === 0) {
      setView((current) => (current === "open" ? "menu" : current));
    }
  }, []);

  if (nativeRequired) {
    return (
      <ScreenFrame width="narrow" embedded={existingOnly}>
        <Logo size="small" />
        <SetupCard icon={MonitorX} title={shown("nativeRequired")}>
          <p className="text-fg-muted">{shown("nativeBoundary")}</p>
        </SetupCard>
      </ScreenFrame>
    );
  }

  if (view === "loading") {
    return (
      <ScreenFrame width="narrow" embedded={existingOnly}>
        <Logo size="small" />
        <div role="status" className="flex justify-center py-12 text-fg-muted">
          <Spinner className="h-8 w-8" />
          <span className="sr-only">{translate(locale, "loading")}</span>
        </div>
      </ScreenFrame>
    );
  }

  if (view === "menu") {
    return (
      <ScreenFrame width="menu" embedded={existingOnly} contentRef={content}>
        <Logo size="large" />
        <p {...ENGLISH_MARKS} className="-mt-2 text-center text-xs font-semibold uppercase tracking-[0.35em] text-fg-muted">
          Secure Hardware Interface
        </p>
        <h1 className="sr-only" dir="ltr">
          Ombrevale
        </h1>
        <ul className="mt-4 grid w-full gap-4 sm:grid-cols-2" data-testid="setup-menu">
          {menuTiles(hasWallets, creationOffered).map((tile) => (
            <li key={tile}>
              <MenuTileButton tile={tile} onOpen={() => void openTile(tile)} texts={texts} />
            </li>
          ))}
        </ul>
      </ScreenFrame>
    );
  }

  const backShown = view !== "authenticator" && (view !== "open" || hasWallets);
  return (
    <ScreenFrame width={view === "open" ? "wide" : "narrow"} embedded={existingOnly} contentRef={content}>
      <Logo size="small" />
      {backShown && (
        <button
          type="button"
          className={`${textButtonClass} self-start`}
          disabled={finalizing}
          data-testid="back-to-menu"
          onClick={() => {
            // The user chose: nothing is to be resumed any more.
            takeResumedSetupView();
            showView("menu", tileOfView(view));
          }}
        >
          <ArrowLeft aria-hidden="true" className="h-4 w-4 rtl:rotate-180" />
          {" "}
          {shown("backToMenu")}
        </button>
      )}
      {view === "open" && (
        <LocalWalletList
          onUnlocked={enterWallet}
          accessBusy={existingLoginBusy}
          onWalletCountChanged={onWalletCountChanged}
          manageWalletId={removalTarget}
        />
      )}
      {view === "create" && creationOffered && <CreateWalletPanel onCreated={() => setRefresh((n) => n + 1)} />}
      {view === "recover" && (
        <>
          <RestoreWalletPanel
            onRestored={() => navigate("/")}
            onCommitted={() => setHasWallets(true)}
            onFinalizingChange={setFinalizing}
          />
          <Divider text="OR" />
          <RecoveryPackagePanel />
        </>
      )}
      {view === "import" && (
        <>
          <BackupImportPanel />
          <Divider text="OR" />
          <button
            type="button"
            className={`${textButtonClass} self-center`}
            disabled={finalizing}
            onClick={() => showView("import-watch-only", "heading")}
            {...ENGLISH_MARKS}
          >
            Import Watch-Only Wallet
          </button>
        </>
      )}
      {view === "import-watch-only" && <WatchOnlyImportPanel onImported={() => navigate("/receive")} />}
      {view === "authenticator" && (
        <AuthenticatorPanel
          key={refresh}
          explicitEnrollment={authenticatorRoute}
          onComplete={enterWallet}
          onLockAndReturn={() => void lockAndReturn()}
          onSessionReplacing={() => resumeSetupViewAfterReset("authenticator")}
        />
      )}
    </ScreenFrame>
  );
}

/**
 * The screen's frame: the page's main region, or, inside the access gate's
 * wallet options, a plain section of the page that gate already frames.
 */
function ScreenFrame({
  width,
  embedded,
  contentRef,
  children,
}: {
  readonly width: "narrow" | "wide" | "menu";
  readonly embedded: boolean;
  /** The column that holds the view. */
  readonly contentRef?: Ref<HTMLDivElement>;
  readonly children: ReactNode;
}) {
  const Frame = embedded ? "div" : "main";
  const widths = { narrow: "max-w-[540px]", wide: "max-w-[1120px]", menu: "max-w-3xl items-center" };
  return (
    <Frame className={`flex justify-center bg-page px-6 py-10 text-fg ${embedded ? "" : "min-h-screen items-center"}`}>
      <div ref={contentRef} className={`flex w-full flex-col gap-6 ${widths[width]}`}>
        {children}
      </div>
    </Frame>
  );
}

function Logo({ size }: { readonly size: "large" | "small" }) {
  return size === "large" ? (
    <img src={logoUrl} alt="Ombrevale" width={76} height={76} className="h-20 w-20 self-center rounded-2xl" />
  ) : (
    <img src={logoUrl} alt="Ombrevale" width={56} height={56} className="h-14 w-14 self-center rounded-xl" />
  );
}

function MenuTileButton({ tile, onOpen, texts }: { readonly tile: MenuTile; readonly onOpen: () => void; readonly texts: SetupTexts }) {
  const Icon = TILE_ICON[tile];
  const { shown } = texts;
  const { title, description } = {
    open: { title: shown("openExistingWallet"), description: <EnglishText text="Unlock a local wallet to access the Ombrevale cockpit." /> },
    create: { title: shown("createNewWallet"), description: shown("createWalletDescription") },
    restore: { title: shown("restoreWallet"), description: shown("restoreWalletDescription") },
    import: { title: shown("importBackup"), description: shown("importBackupDescription") },
  }[tile];
  return (
    <button
      type="button"
      onClick={onOpen}
      data-tile={tile}
      className="flex h-full w-full flex-col items-start gap-3 rounded-xl border border-line bg-surface p-6 text-start transition-colors hover:border-accent hover:bg-surface-raised focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus"
    >
      <span className="flex h-11 w-11 items-center justify-center rounded-full bg-accent/15 text-accent">
        <Icon aria-hidden="true" className="h-5 w-5" />
      </span>
      <span className="text-lg font-semibold text-fg">{title}</span>
      <span className="text-sm text-fg-muted">{description}</span>
    </button>
  );
}
