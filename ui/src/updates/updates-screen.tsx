// The Updates screen: what is installed, what the program's update check
// found, and a way to check again. It never installs anything.
import { CircleCheck, LoaderCircle, PackageCheck, RefreshCw, TriangleAlert } from "lucide-react";

import { useLocale } from "../i18n";
import { ENGLISH_MARKS } from "../i18n/EnglishText";
import { UNKNOWN_VERSION } from "./update-checker";
import { useUpdates } from "./update-context";
import { updateStatusTexts, updateTexts } from "./update-texts";
import { withoutBidiControls } from "../shared/outside-text";
import { OutsideText } from "../shared/OutsideText";

export const PRODUCT_NAME = "Ombrevale Wallet";
export const PRODUCT_MAKER = "Fenn Moor Systems Ltd";

const card = "kel-card border p-5";

export function UpdatesScreen() {
  const { locale } = useLocale();
  const texts = updateTexts(locale);
  const status = updateStatusTexts(locale);
  const { installed, available, phase, check } = useUpdates();
  const checking = phase === "checking";
  const current = phase === "current" && available === null;

  const availableText = current ? status.upToDate : (available?.version ?? UNKNOWN_VERSION);
  const notes = available?.notes;
  const bareNotes = notes === null || notes === undefined ? "" : withoutBidiControls(notes);
  const shownNotes = bareNotes.trim() === "" ? null : bareNotes;

  return (
    <div className="flex flex-col gap-6">
      <header className="flex flex-col gap-1">
        <h1 className="text-3xl font-semibold">{texts.title}</h1>
        <p className="kel-muted">{texts.description}</p>
      </header>

      <section className={`${card} flex items-center gap-4`}>
        <PackageCheck aria-hidden="true" className="h-8 w-8 text-accent" />
        <div {...ENGLISH_MARKS}>
          <p className="font-semibold">{PRODUCT_NAME}</p>
          <p className="kel-muted text-sm">{PRODUCT_MAKER}</p>
        </div>
      </section>

      <div className="grid gap-4 sm:grid-cols-2">
        <VersionTile label={texts.installed} value={installed} />
        <VersionTile label={texts.available} value={availableText} />
      </div>

      {phase === "available" && <p className="font-medium text-accent">{texts.notification}</p>}

      {current && (
        <div role="status" className="flex items-start gap-3 rounded-xl border border-success-line bg-success-surface p-4">
          <CircleCheck aria-hidden="true" className="mt-0.5 h-5 w-5 shrink-0 text-success" />
          <div>
            <p className="font-medium">{status.noUpdates}</p>
            <p className="kel-muted text-sm">{status.latest}</p>
          </div>
        </div>
      )}

      {checking && (
        <p role="status" className="kel-muted flex items-center gap-2">
          <LoaderCircle aria-hidden="true" className="h-4 w-4 animate-spin" />
          {texts.checking}
        </p>
      )}

      {phase === "error" && (
        <div role="alert" className="flex items-start gap-3 rounded-xl border border-warning-line bg-warning-surface p-4">
          <TriangleAlert aria-hidden="true" className="mt-0.5 h-5 w-5 shrink-0 text-warning" />
          <div>
            <p className="font-medium">{status.unableToCheck}</p>
            <p className="kel-muted text-sm">{texts.failed}</p>
          </div>
        </div>
      )}

      <div>
        <button
          type="button"
          className="kel-button-primary inline-flex items-center gap-2 rounded-md px-4 py-2 font-medium disabled:cursor-not-allowed disabled:opacity-60"
          disabled={checking}
          onClick={() => void check()}
        >
          {checking ? (
            <LoaderCircle aria-hidden="true" className="h-4 w-4 animate-spin" />
          ) : (
            <RefreshCw aria-hidden="true" className="h-4 w-4" />
          )}
          {checking ? texts.checking : texts.check}
        </button>
      </div>

      {available !== null && (
        <section className={`${card} flex flex-col gap-3`} aria-labelledby="ombrevale-update-notes">
          <h2 id="ombrevale-update-notes" className="text-lg font-semibold">
            {texts.notes}
          </h2>
          {/* The release's notes, as text with their line breaks. */}
          <p className="whitespace-pre-wrap">{shownNotes === null ? texts.noNotes : <OutsideText text={shownNotes} />}</p>
          <div className="flex flex-col items-start gap-2">
            <button
              type="button"
              className="rounded-md border border-line px-4 py-2 font-medium disabled:cursor-not-allowed disabled:opacity-60"
              disabled
            >
              {texts.updateNow}
            </button>
            <p className="kel-muted text-sm">{texts.pending}</p>
          </div>
        </section>
      )}
    </div>
  );
}

function VersionTile({ label, value }: { readonly label: string; readonly value: string }) {
  return (
    <div className={card}>
      <p className="kel-muted text-sm">{label}</p>
      <p className="mt-1 text-2xl font-semibold tabular-nums" dir="ltr">
        {value}
      </p>
    </div>
  );
}
