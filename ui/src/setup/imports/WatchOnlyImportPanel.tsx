// The "import-watch-only" view: a wallet that only watches a public source
// on regtest or signet. The core judges the source; its commonest refusals
// are told as what to check, the others shown in its own words.
import { Eye } from "lucide-react";
import { useEffect, useId, useRef, useState } from "react";

import { nativeWallet } from "../../native/native-wallet";
import { resetDesktopSession } from "../../session/service-session";
import { fieldDirection } from "../../shared/field-direction";
import { failureText } from "../../shared/outside-text";
import { ErrorBox, inputClass, primaryButtonClass, SetupCard, Spinner, WalletNameField } from "../panel-pieces";
import type { PanelMessage } from "../panel-message";
import type { SetupKey } from "../texts/setup-texts";
import { useSetupTexts } from "../texts/use-setup-texts";
import { watchOnlyRefusalKey } from "./watch-only-failure";

export type SourceFormat = "address" | "xpub" | "descriptor";
export type WatchNetwork = "regtest" | "signet";

const FORMATS: ReadonlyArray<readonly [SourceFormat, SetupKey]> = [
  ["address", "address"],
  ["xpub", "extendedPublicKey"],
  ["descriptor", "outputDescriptor"],
];
const NETWORKS: ReadonlyArray<readonly [WatchNetwork, SetupKey]> = [
  ["regtest", "regtest"],
  ["signet", "signet"],
];

export function WatchOnlyImportPanel({ onImported }: { readonly onImported: () => void }) {
  const { text, shown, sentence, marks, placeholderMarks } = useSetupTexts();
  const [label, setLabel] = useState(() => text("watchOnlyDefaultName"));
  const [format, setFormat] = useState<SourceFormat>("address");
  const [network, setNetwork] = useState<WatchNetwork>("regtest");
  const [source, setSource] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<PanelMessage>("");
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const formatId = useId();
  const networkId = useId();
  const sourceId = useId();

  const ready = !busy && label.trim() !== "" && source.trim() !== "";
  const importWallet = async () => {
    if (!ready) {
      return;
    }
    setBusy(true);
    setError("");
    try {
      await nativeWallet.importWatchOnlyWallet(source.trim(), format, network, label);
      resetDesktopSession();
      onImported();
    } catch (failure) {
      if (mounted.current) {
        const key = watchOnlyRefusalKey(failure);
        setError(key === undefined ? failureText(failure) : sentence(key));
      }
    } finally {
      if (mounted.current) {
        setBusy(false);
      }
    }
  };

  return (
    <SetupCard icon={Eye} title={shown("watchOnlyWallet")}>
      <p className="text-sm text-fg-muted">{shown("watchOnlyDescription")}</p>
      <form
        className="flex flex-col gap-4"
        onSubmit={(event) => {
          event.preventDefault();
          void importWallet();
        }}
      >
        <WalletNameField
          label={shown("label")}
          placeholder={text("tracker")}
          {...placeholderMarks("tracker")}
          value={label}
          onValueChange={setLabel}
          disabled={busy}
        />
        <div className="grid gap-4 sm:grid-cols-2">
          <div className="flex flex-col gap-1">
            <label htmlFor={formatId} className="text-sm font-medium text-fg-muted">
              {shown("format")}
            </label>
            <select id={formatId} className={inputClass} {...marks("extendedPublicKey")} value={format} disabled={busy} onChange={(e) => setFormat(e.target.value as SourceFormat)}>
              {FORMATS.map(([value, key]) => (
                <option key={value} value={value} {...marks(key)}>
                  {text(key)}
                </option>
              ))}
            </select>
          </div>
          <div className="flex flex-col gap-1">
            <label htmlFor={networkId} className="text-sm font-medium text-fg-muted">
              {shown("network")}
            </label>
            <select id={networkId} className={inputClass} {...marks("regtest")} value={network} disabled={busy} onChange={(e) => setNetwork(e.target.value as WatchNetwork)}>
              {NETWORKS.map(([value, key]) => (
                <option key={value} value={value} {...marks(key)}>
                  {text(key)}
                </option>
              ))}
            </select>
          </div>
        </div>
        <div className="flex flex-col gap-1">
          <label htmlFor={sourceId} className="text-sm font-medium text-fg-muted">
            {shown("publicSource")}
          </label>
          <textarea
            id={sourceId}
            rows={3}
            dir={fieldDirection(source)}
            spellCheck={false}
            autoComplete="off"
            className={`${inputClass} font-mono text-sm`}
            placeholder={text("enterSource", { format })}
            {...marks("enterSource")}
            value={source}
            disabled={busy}
            onChange={(event) => setSource(event.target.value)}
          />
        </div>
        <ErrorBox message={error} />
        <button type="submit" className={primaryButtonClass} disabled={!ready}>
          {busy && <Spinner />}
          {shown("importWatchOnly")}
        </button>
      </form>
    </SetupCard>
  );
}
