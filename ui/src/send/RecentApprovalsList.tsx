// The recent Bitcoin approvals: five to a page, each row expandable to its details.
import { useEffect, useState, useSyncExternalStore } from "react";

import { formatCount } from "../i18n/numbers";
import { getDesktopSession } from "../session/service-session";
import { pageTimers } from "../shared/timers";
import { CARD, MUTED, SECONDARY_BUTTON } from "../security/ui/styles";
import { pagePaymentRequests } from "./payment-requests";
import type { ApprovalRow, ApprovalRowStatus } from "./recent-approvals";
import { APPROVALS_PAGE_SIZE, approvalSatsText, approvalTimeText, RecentApprovals } from "./recent-approvals";
import { isBitcoinNetwork, NETWORK_FACTS } from "../payments/networks";
import type { SendKey } from "./texts/send-texts";
import { sendMessageText, useSendTexts } from "./texts/send-texts";
import { withoutBidiControls } from "../shared/outside-text";

const STATUS_KEYS: Readonly<Record<ApprovalRowStatus, SendKey>> = {
  broadcast: "txStatusBroadcast",
  completed: "txCompleted",
  expired: "txStatusExpired",
  cancelled: "txStatusCancelled",
  conflicted: "txStatusConflicted",
  pending: "txStatusPending",
};

/** A member of the service's answer as shown: a text or number, without direction characters. */
function text(value: unknown): string {
  return typeof value === "string" || typeof value === "number" ? withoutBidiControls(String(value)) : "";
}

function useRecentApprovals(walletId: string): RecentApprovals {
  const [list] = useState(() => new RecentApprovals({ requests: pagePaymentRequests, session: getDesktopSession, timers: pageTimers }, walletId));
  useEffect(() => {
    list.start();
    return () => list.dispose();
  }, [list]);
  return list;
}

export function RecentApprovalsList({ walletId }: { readonly walletId: string }) {
  const { t, locale } = useSendTexts();
  const list = useRecentApprovals(walletId);
  const state = useSyncExternalStore(list.subscribe, list.snapshot);
  const [page, setPage] = useState(0);
  const rows = state.rows ?? [];
  const pages = Math.max(1, Math.ceil(rows.length / APPROVALS_PAGE_SIZE));
  const current = Math.min(page, pages - 1);
  const shown = rows.slice(current * APPROVALS_PAGE_SIZE, (current + 1) * APPROVALS_PAGE_SIZE);
  return (
    <section className={`${CARD} flex flex-col gap-3`} aria-labelledby="send-approvals">
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <h2 id="send-approvals" className="text-lg font-semibold">
          {t("txRecentApprovals")}
        </h2>
        <span className={MUTED}>{t(rows.length === 1 ? "txRecord" : "txRecords", { n: formatCount(locale, rows.length) })}</span>
      </div>
      <p className={MUTED}>{t("txDurableHistory")}</p>
      {state.error !== null && (
        <p role="alert" className="text-sm text-danger" dir="auto">
          {sendMessageText(state.error, locale)}
        </p>
      )}
      {state.rows !== null && rows.length === 0 && <p className={MUTED}>{t("txNoRecentApprovals")}</p>}
      <ul className="flex flex-col gap-2">
        {shown.map((row) => (
          <ApprovalItem key={row.summary.approvalId} row={row} statusText={t(STATUS_KEYS[row.status])} />
        ))}
      </ul>
      {rows.length > APPROVALS_PAGE_SIZE && (
        <div className="flex items-center gap-3">
          <button type="button" className={SECONDARY_BUTTON} disabled={current === 0} onClick={() => setPage(current - 1)}>
            {t("txPrevious")}
          </button>
          <span className={MUTED}>
            {t("txRange", {
              first: formatCount(locale, current * APPROVALS_PAGE_SIZE + 1),
              last: formatCount(locale, current * APPROVALS_PAGE_SIZE + shown.length),
              total: formatCount(locale, rows.length),
            })}
          </span>
          <button type="button" className={SECONDARY_BUTTON} disabled={current >= pages - 1} onClick={() => setPage(current + 1)}>
            {t("txNext")}
          </button>
        </div>
      )}
    </section>
  );
}

function ApprovalItem({ row, statusText }: { readonly row: ApprovalRow; readonly statusText: string }) {
  const { t, locale } = useSendTexts();
  const [open, setOpen] = useState(false);
  const s = row.summary;
  const sats = (value: unknown) => approvalSatsText(value, locale);
  const when = (value: unknown) => approvalTimeText(value, locale);
  const network = isBitcoinNetwork(s.network) ? NETWORK_FACTS[s.network].displayName : text(s.network);
  // Every cell stands on the page's side; inside it, ids and addresses are
  // isolated left to right in the code font, network names and times in
  // their own direction, and amounts come isolated already.
  const details: ReadonlyArray<readonly [SendKey, string, "code" | "auto" | undefined]> = [
    ["txApprovalId", text(s.approvalId), "code"],
    ["txRecipient", text(s.recipient), "code"],
    ["txRecipientAmountRow", sats(s.recipientAmountSats), undefined],
    ["txTotalDebit", sats(s.totalDebitSats), undefined],
    ["txServiceFeeRow", sats(s.serviceFeeSats), undefined],
    ["txNetworkFee", sats(s.minerFeeSats), undefined],
    ["txChange", sats(s.changeSats), undefined],
    ["txNetwork", network, "auto"],
    ["txBitcoinTxid", row.txid ?? "", "code"],
    ["txCreated", when(s.createdAt), "auto"],
    ["txUpdated", when(s.updatedAt), "auto"],
    ["txApprovalExpiresRow", when(s.expiresAt), "auto"],
  ];

  return (
    <li className="rounded-lg border border-line p-3">
      <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
        <span>{when(s.createdAt)}</span>
        <span dir="ltr">{network}</span>
        <span>{sats(s.recipientAmountSats)}</span>
        <span>{statusText}</span>
        <button type="button" className={SECONDARY_BUTTON} aria-expanded={open} onClick={() => setOpen(!open)}>
          {t(open ? "txHideDetails" : "txDetails")}
        </button>
      </div>
      {row.state === "REJECTED" && <p className="mt-2 text-sm text-danger">{t("txApprovalRejected")}</p>}
      {open && (
        <dl className="mt-2 grid gap-x-6 gap-y-1 text-sm sm:grid-cols-[auto_1fr]">
          {details.map(([key, value, kind]) => (
            <div key={key} className="contents">
              <dt className="text-fg-muted">{t(key)}</dt>
              <dd>
                {kind === "code" ? (
                  <bdi dir="ltr" className="break-all font-mono">
                    {value}
                  </bdi>
                ) : kind === "auto" ? (
                  <bdi>{value}</bdi>
                ) : (
                  value
                )}
              </dd>
            </div>
          ))}
        </dl>
      )}
      {open && row.state === "ISSUED" && <p className="mt-2 text-sm text-fg-muted">{t("txIssuedNote")}</p>}
      {open && row.state === "CONFLICTED" && <p className="mt-2 text-sm text-fg-muted">{t("txConflictedNote")}</p>}
    </li>
  );
}
