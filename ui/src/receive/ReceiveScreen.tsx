// The Receive screen: the private address and a Bitcoin address of the
// configured network, each with its QR code and a copy button.
import { useQuery } from "@tanstack/react-query";
import { Bitcoin, Eye, Shield } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";

import { inDesktopShell } from "../api/desktop-shell";
import { failureText, isolatedOutsideText } from "../shared/outside-text";
import { OutsideText } from "../shared/OutsideText";
import { translate } from "../i18n";
import { nativeWallet } from "../native/native-wallet";
import type { PublicWalletInfo } from "../native/native-wallet";
import type { OverviewTranslate } from "../overview/overview-texts";
import { useOverviewTexts } from "../overview/overview-texts";
import { getDesktopSession } from "../session/service-session";
import { isWatchOnly, useLocalWallet } from "../wallet/local-wallet";
import { CopyButton } from "./CopyButton";
import { QrImage, QrPlaceholder } from "./QrImage";
import type { ReceiveDependencies } from "./receive-address";
import { InvalidServiceAddressError, loadReceiveAddresses } from "./receive-address";
import type { ReceiveModeResult } from "./receive-mode";
import { addressPrefix, chainName, clientReceivingEnabled, receiveMode, watchAddressSlot } from "./receive-mode";
import type { BitcoinStatus } from "./receive-reads";
import { bitcoinStatusQueryOptions, issueReceiveAddress, registerAccount } from "./receive-reads";

const card = "rounded-xl border border-line bg-surface p-5";

const pageDependencies: ReceiveDependencies = {
  session: getDesktopSession,
  publicBitcoinAccount: (network) => nativeWallet.publicBitcoinAccount(network),
  registerAccount,
  issueReceiveAddress,
};

function errorText(error: unknown, o: OverviewTranslate, chain: string): string {
  if (error instanceof InvalidServiceAddressError) {
    return o("invalidServiceAddress", { chain });
  }
  const text = failureText(error);
  return text === "" ? o("createFailed") : text;
}

function chainLabel(status: BitcoinStatus | undefined, o: OverviewTranslate): string | undefined {
  const name = chainName(status?.chain);
  return name === undefined ? (status?.chain === undefined ? undefined : isolatedOutsideText(status.chain)) : o(name);
}

interface AddressState {
  readonly privateAddress: string;
  readonly bitcoinAddress: string;
  readonly error: string | undefined;
  readonly busy: boolean;
}

function useReceiveFlow(status: BitcoinStatus | undefined, local: PublicWalletInfo | undefined, o: OverviewTranslate) {
  const [state, setState] = useState<AddressState>({ privateAddress: "", bitcoinAddress: "", error: undefined, busy: false });
  const generation = useRef(0);
  useEffect(
    () => () => {
      generation.current += 1;
    },
    [],
  );
  const chain = chainLabel(status, o) ?? "";

  const load = useCallback(
    (mode: ReceiveModeResult) => {
      if (!mode.ok) {
        setState((s) => ({ ...s, error: o(mode.reason) }));
        return;
      }
      const network = status?.configuredNetwork ?? "";
      const mine = ++generation.current;
      setState((s) => ({ ...s, busy: true, error: undefined }));
      loadReceiveAddresses(mode.mode, network, pageDependencies).then(
        (addresses) => {
          if (mine === generation.current) {
            setState({ ...addresses, error: undefined, busy: false });
          }
        },
        (error: unknown) => {
          if (mine === generation.current) {
            setState((s) => ({ ...s, busy: false, error: errorText(error, o, chain) }));
          }
        },
      );
    },
    [status, o, chain],
  );

  // A full wallet's private address is known at once; client-owned receiving loads the rest on opening.
  const opened = useRef(false);
  useEffect(() => {
    if (local !== undefined && !isWatchOnly(local)) {
      setState((s) => (s.privateAddress === "" ? { ...s, privateAddress: local.ombrevale_address } : s));
    }
    if (status === undefined || opened.current || isWatchOnly(local)) {
      return;
    }
    opened.current = true;
    const mode = receiveMode(inDesktopShell(), status);
    if (mode.ok && mode.mode === "client-owned") {
      load(mode);
    }
  }, [status, local, load]);

  const generate = useCallback(() => {
    if (isWatchOnly(local)) {
      setState((s) => ({ ...s, error: o("watchOnlyGenerate") }));
      return;
    }
    load(receiveMode(inDesktopShell(), status));
  }, [local, status, load, o]);

  return { state, generate };
}

function AddressText({ address, empty }: { readonly address: string; readonly empty: string }) {
  return address === "" ? (
    <p className="text-sm text-fg-muted">{empty}</p>
  ) : (
    <p className="break-all rounded-lg bg-surface-raised p-3 font-mono text-sm" dir="ltr">
      <bdi>{address}</bdi>
    </p>
  );
}

function WatchSourceView({ source, format, o }: { readonly source: string; readonly format: string; readonly o: OverviewTranslate }) {
  const { locale } = useOverviewTexts();
  return (
    <div className="flex flex-col gap-6">
      <header className="flex flex-col gap-1">
        <h1 className="text-3xl font-semibold">{translate(locale, "receiveValue")}</h1>
        <p className="text-fg-muted">{translate(locale, "watchMonitoring")}</p>
      </header>
      <section className={`${card} flex flex-col gap-3`}>
        <h2 className="flex items-center gap-2 font-semibold">
          <Eye aria-hidden="true" className="h-5 w-5 text-accent" />
          {translate(locale, "monitored")} {translate(locale, format === "xpub" ? "extendedPublicKey" : "descriptor")}
        </h2>
        <p className="text-sm text-fg-muted">{translate(locale, "watchUnavailable")}</p>
        <AddressText address={source} empty="" />
        <div>
          <CopyButton text={source} />
        </div>
      </section>
      <span className="sr-only">{o("watchOnlyTitle")}</span>
    </div>
  );
}

export function ReceiveScreen() {
  const { locale, o } = useOverviewTexts();
  const local = useLocalWallet();
  const statusQuery = useQuery(bitcoinStatusQueryOptions());
  const status = statusQuery.data;
  const { state, generate } = useReceiveFlow(status, local.data, o);

  const watch = isWatchOnly(local.data)
    ? { source: local.data?.watch_only_source ?? "", format: local.data?.watch_only_format ?? "address" }
    : undefined;
  if (watch !== undefined && watch.format !== "address") {
    return <WatchSourceView source={watch.source} format={watch.format} o={o} />;
  }
  const slot = watch === undefined ? undefined : watchAddressSlot(watch);
  const privateAddress = slot === "private" ? (watch?.source ?? "") : state.privateAddress;
  const bitcoinAddress = slot === "bitcoin" ? (watch?.source ?? "") : state.bitcoinAddress;

  const chain = chainLabel(status, o);
  const prefix = addressPrefix(status?.chain);
  const clientOwned = clientReceivingEnabled(status);
  const statusError = statusQuery.isError ? failureText(statusQuery.error) : undefined;
  const error = state.error ?? statusError;

  return (
    <div className="flex flex-col gap-6">
      <header className="flex flex-col gap-1">
        <h1 className="text-3xl font-semibold">{translate(locale, "receiveBitcoin")}</h1>
        <p className="text-fg-muted">
          {watch !== undefined
            ? translate(locale, "watchMonitoring")
            : chain === undefined
              ? o("checkingNode")
              : translate(locale, "receiveDescription", { chain })}
        </p>
      </header>
      <div className="grid gap-4 lg:grid-cols-2">
        <section className={`${card} flex flex-col gap-3`} aria-labelledby="receive-private">
          <h2 id="receive-private" className="flex items-center gap-2 text-lg font-semibold">
            <Shield aria-hidden="true" className="h-5 w-5 text-accent" />
            {translate(locale, "ombrevalePrivate")}
          </h2>
          <p className="text-sm text-fg-muted">{translate(locale, "internalNetwork")}</p>
          <div className="flex justify-center">
            {privateAddress === "" ? (
              <QrPlaceholder />
            ) : (
              <QrImage text={privateAddress} label={o("qrLabel")} errorText={o("qrError")} />
            )}
          </div>
          <p className="text-sm text-fg-muted">{translate(locale, "authenticatedIdentity")}</p>
          <AddressText address={privateAddress} empty={o(watch !== undefined ? "watchOnlyNoPrivate" : "unlockToReveal")} />
          <div>
            <CopyButton text={privateAddress} />
          </div>
        </section>
        <section className={`${card} flex flex-col gap-3`} aria-labelledby="receive-bitcoin">
          <h2 id="receive-bitcoin" className="flex items-center gap-2 text-lg font-semibold">
            <Bitcoin aria-hidden="true" className="h-5 w-5 text-accent" />
            {o("bitcoin")} {chain}
          </h2>
          <p className="text-sm text-fg-muted">
            {status === undefined
              ? o("checkingNode")
              : o("chainLine", {
                  chain: chain ?? "",
                  blocks: status.blocks ?? 0,
                  confirmations: status.requiredConfirmations ?? 0,
                })}
          </p>
          <div className="flex justify-center">
            {bitcoinAddress === "" ? (
              <button
                type="button"
                onClick={generate}
                disabled={state.busy || status === undefined}
                className="rounded-lg bg-button px-4 py-2 text-on-button hover:bg-button-hover disabled:opacity-50"
              >
                {translate(locale, clientOwned ? "loadAddress" : "generateAddress")}
              </button>
            ) : (
              <QrImage text={bitcoinAddress} label={o("qrLabel")} errorText={o("qrError")} />
            )}
          </div>
          <p className="text-sm text-fg-muted">
            {watch !== undefined ? o("watchOnlyAddressNote") : o(clientOwned ? "clientOwnedNote" : "issuedNote", { prefix })}
          </p>
          <AddressText address={bitcoinAddress} empty={translate(locale, "noAddress")} />
          <div>
            <CopyButton text={bitcoinAddress} />
          </div>
          {error !== undefined && (
            <p role="alert" className="rounded-lg border border-danger-line bg-danger-surface p-3 text-sm text-danger">
              <OutsideText text={error} />
            </p>
          )}
          <p className="text-xs text-fg-muted">{o("networkNote", { chain: chain ?? "", prefix })}</p>
        </section>
      </div>
    </div>
  );
}
