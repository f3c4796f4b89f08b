import { LoaderCircle } from "lucide-react";
import type { KeyboardEvent, ReactNode } from "react";
import { useEffect, useRef, useState, useSyncExternalStore } from "react";

import { closeAppWindow, isDesktopShell } from "../../native/native-wallet";
import { pageStorage } from "../../storage/page-storage";
import type { AgreementData } from "./agreement-data";
import { BUILT_IN_AGREEMENTS } from "./agreements";
import type { AgreementStorage, ScrollMetrics } from "./terms-gate-machine";
import {
  isTermsGateActive,
  READING_KEYS,
  TERMS_TEXTS,
  TermsGateController,
  webCryptoDigest,
} from "./terms-gate-machine";

export interface TermsEnvironment {
  readonly desktop: boolean;
  readonly platform: string;
  readonly userAgent: string;
}

export interface TermsGateProps {
  readonly children?: ReactNode;
  /** Where the page runs; read from the bridge and the browser by default. */
  readonly environment?: TermsEnvironment;
  readonly agreements?: AgreementData;
  readonly storage?: AgreementStorage | null;
  readonly closeWindow?: () => Promise<void>;
  readonly now?: () => Date;
}

function pageEnvironment(): TermsEnvironment {
  return {
    desktop: isDesktopShell(),
    platform: typeof navigator === "undefined" ? "" : navigator.platform,
    userAgent: typeof navigator === "undefined" ? "" : navigator.userAgent,
  };
}

function metricsOf(box: HTMLElement): ScrollMetrics {
  return { position: box.scrollTop, contentHeight: box.scrollHeight, boxHeight: box.clientHeight };
}

/**
 * Asks for explicit acceptance of the licence agreement before anything
 * else, in the desktop program on macOS only; elsewhere (Windows has the
 * installer's consent step) it renders its children at once.
 */
export function TermsGate({
  children,
  environment,
  agreements = BUILT_IN_AGREEMENTS,
  storage,
  closeWindow = closeAppWindow,
  now = () => new Date(),
}: TermsGateProps) {
  const [controller] = useState(() => {
    const { desktop, platform, userAgent } = environment ?? pageEnvironment();
    return new TermsGateController({
      active: isTermsGateActive(desktop, platform, userAgent),
      agreements,
      digest: webCryptoDigest(),
      storage: storage === undefined ? pageStorage() : storage,
      now,
      closeWindow,
    });
  });
  useEffect(() => {
    void controller.start();
  }, [controller]);
  const snapshot = useSyncExternalStore(controller.subscribe, controller.getSnapshot);

  if (controller.isOpen()) {
    return <>{children}</>;
  }
  if (snapshot.state === "checking" && !snapshot.closing) {
    return (
      <main className="flex min-h-screen items-center justify-center gap-3 p-6">
        <p role="status" className="flex items-center gap-3 text-fg-muted">
          <LoaderCircle aria-hidden="true" className="h-6 w-6 animate-spin" />
          {TERMS_TEXTS.verifying}
        </p>
      </main>
    );
  }
  if (snapshot.state === "error") {
    return (
      <main className="flex min-h-screen items-center justify-center p-6">
        <p role="alert" className="max-w-lg text-center text-fg">
          {snapshot.errorText}
        </p>
      </main>
    );
  }
  return <AgreementScreen controller={controller} />;
}

function AgreementScreen({ controller }: { readonly controller: TermsGateController }) {
  const snapshot = useSyncExternalStore(controller.subscribe, controller.getSnapshot);
  const box = useRef<HTMLDivElement>(null);
  const shown = controller.shownDocument();

  // Any change of the box's size means the end must be reached again.
  useEffect(() => {
    const element = box.current;
    if (element === null || typeof ResizeObserver === "undefined") {
      return undefined;
    }
    let first = true;
    const observer = new ResizeObserver(() => {
      if (first) {
        first = false;
        return;
      }
      controller.forgetEnd();
      element.scrollTop = 0;
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [controller]);

  if (shown === undefined) {
    return null;
  }

  const noteReading = () => {
    if (box.current !== null) {
      controller.noteReading(metricsOf(box.current));
    }
  };
  const onScroll = () => {
    if (box.current !== null && box.current.scrollTop !== 0) {
      noteReading();
    }
  };
  const onKeyUp = (event: KeyboardEvent) => {
    if (READING_KEYS.has(event.key)) {
      noteReading();
    }
  };
  const selectLanguage = (id: string) => {
    controller.selectLanguage(id);
    if (box.current !== null) {
      box.current.scrollTop = 0;
    }
  };
  const accept = () => {
    if (box.current !== null) {
      controller.accept(metricsOf(box.current));
    }
  };
  const direction = shown.id === "fa" ? "rtl" : "ltr";

  return (
    <main lang={shown.id} dir={direction} className="mx-auto flex min-h-screen max-w-3xl flex-col gap-4 p-6">
      <h1 className="text-2xl font-medium text-fg">{shown.title}</h1>
      <p className="text-sm text-fg-muted">
        {TERMS_TEXTS.versionPrefix}
        {controller.version()}
      </p>
      <label className="flex items-center gap-3 text-sm text-fg-muted">
        {shown.languageSelectorLabel}
        <select
          value={snapshot.language}
          onChange={(event) => selectLanguage(event.target.value)}
          className="rounded-md border border-line bg-surface px-2 py-1 text-fg"
        >
          {controller.documents().map((doc) => (
            <option key={doc.id} value={doc.id}>
              {doc.displayName}
            </option>
          ))}
        </select>
      </label>
      <p className="text-fg">{shown.instruction}</p>
      {/* The box scrolls, so keyboard users must be able to focus it; its key
          releases are how reading with the keyboard is noticed. */}
      {/* eslint-disable-next-line jsx-a11y/no-noninteractive-element-interactions */}
      <div
        ref={box}
        role="document"
        aria-label={shown.title}
        // eslint-disable-next-line jsx-a11y/no-noninteractive-tabindex
        tabIndex={0}
        dir={direction}
        onScroll={onScroll}
        onKeyUp={onKeyUp}
        onWheel={noteReading}
        style={{ height: "55vh" }}
        className="overflow-y-auto whitespace-pre-wrap rounded-lg border border-line bg-surface-raised p-4 text-fg"
      >
        {shown.text}
      </div>
      <p className="text-sm text-fg-muted">{shown.ageClause}</p>
      {!controller.allApproved() && (
        <p role="alert" className="text-sm text-warning">
          {TERMS_TEXTS.approvalOutstanding}
        </p>
      )}
      {snapshot.closeFailed && (
        <p role="alert" className="text-sm text-warning">
          {TERMS_TEXTS.closeFailed}
        </p>
      )}
      <div className="flex justify-end gap-3">
        <button
          type="button"
          onClick={() => void controller.decline()}
          disabled={snapshot.closing}
          className="rounded-lg border border-line px-4 py-2 text-fg disabled:opacity-50"
        >
          {shown.declineLabel}
        </button>
        <button
          type="button"
          onClick={accept}
          disabled={!controller.canAccept()}
          className="kel-button-primary rounded-lg px-4 py-2 font-medium disabled:opacity-50"
        >
          {shown.acceptLabel}
        </button>
      </div>
    </main>
  );
}
