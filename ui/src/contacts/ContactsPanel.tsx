// The contacts tab of Settings: add, edit, search and delete the wallet's contacts.
import { LoaderCircle, Pencil, Plus, RefreshCw, Trash2 } from "lucide-react";
import { useState } from "react";

import type { Locale } from "../i18n";
import { useLocale } from "../i18n";
import { textDirection } from "../i18n/text-direction";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import type { BookState } from "./book-state";
import type { Contact, ContactDraft } from "./contact-rules";
import { addOrEdit, MAX_ADDRESS_LENGTH, MAX_NAME_UNITS, normalises, searchContacts } from "./contact-rules";
import type { ContactsKey } from "./contacts-texts";
import { contactsText } from "./contacts-texts";
import { pageBookService } from "./page-book-service";
import { useBookState } from "./use-book";

const field = "w-full rounded-lg border border-line bg-surface-raised px-3 py-2 text-fg focus:outline-none focus:ring-2 focus:ring-focus";
const secondary = "inline-flex items-center gap-1.5 rounded-lg border border-line bg-surface-raised px-3 py-1.5 text-sm hover:border-accent disabled:opacity-50";
const primary = "inline-flex items-center gap-1.5 rounded-lg bg-button px-3 py-1.5 text-sm text-on-button hover:bg-button-hover disabled:opacity-50";

const EMPTY_DRAFT: ContactDraft = { name: "", privateAddress: "", bitcoinAddress: "", network: "mainnet" };

type Text = (key: ContactsKey) => string;

export function networkName(network: string, c: Text): string {
  return network === "signet" ? c("signet") : network === "regtest" ? c("regtest") : c("mainnet");
}

function initialOf(name: string, locale: Locale): string {
  const first = Array.from(name)[0] ?? "";
  return first.toLocaleUpperCase(locale);
}

interface EditorProps {
  readonly id: string | undefined;
  readonly initial: ContactDraft;
  readonly enabled: boolean;
  readonly c: Text;
  readonly onSave: (draft: ContactDraft, id: string | undefined) => void;
  readonly onCancel: () => void;
}

function ContactEditor({ id, initial, enabled, c, onSave, onCancel }: EditorProps) {
  const [draft, setDraft] = useState(initial);
  const valid = normalises(draft);
  const networks = ["mainnet", ...(initial.network === "signet" || initial.network === "regtest" ? [initial.network] : [])];
  const set = (member: keyof ContactDraft) => (event: { target: { value: string } }) =>
    setDraft((d) => ({ ...d, [member]: event.target.value }));
  return (
    <form
      className="flex flex-col gap-3 rounded-xl border border-line bg-surface-raised p-4"
      onSubmit={(event) => {
        event.preventDefault();
        if (valid && enabled) {
          onSave(draft, id);
        }
      }}
    >
      <h3 className="font-semibold">{c(id === undefined ? "add" : "edit")}</h3>
      <label className="flex flex-col gap-1 text-sm">
        {c("name")}
        <input className={field} dir="auto" maxLength={MAX_NAME_UNITS} value={draft.name} onChange={set("name")} />
      </label>
      <label className="flex flex-col gap-1 text-sm">
        <span>
          {c("privateAddress")} ({c("optional")})
        </span>
        <input
          className={`${field} font-mono`}
          dir="ltr"
          maxLength={MAX_ADDRESS_LENGTH}
          value={draft.privateAddress}
          onChange={set("privateAddress")}
          spellCheck={false}
        />
      </label>
      <label className="flex flex-col gap-1 text-sm">
        {c("network")}
        <select className={field} value={draft.network} onChange={set("network")}>
          {networks.map((network) => (
            <option key={network} value={network}>
              {networkName(network, c)}
            </option>
          ))}
        </select>
      </label>
      <label className="flex flex-col gap-1 text-sm">
        <span>
          {c("bitcoinAddress")} ({c("optional")})
        </span>
        <input
          className={`${field} font-mono`}
          dir="ltr"
          maxLength={MAX_ADDRESS_LENGTH}
          value={draft.bitcoinAddress}
          onChange={set("bitcoinAddress")}
          spellCheck={false}
        />
      </label>
      {!valid && <p className="text-sm text-warning">{c("invalid")}</p>}
      <div className="flex gap-2">
        <button type="submit" className={primary} disabled={!valid || !enabled}>
          {c("save")}
        </button>
        <button type="button" className={secondary} onClick={onCancel}>
          {c("cancel")}
        </button>
      </div>
    </form>
  );
}

function ContactRow({
  contact,
  locale,
  c,
  disabled,
  onEdit,
  onDelete,
}: {
  readonly contact: Contact;
  readonly locale: Locale;
  readonly c: Text;
  readonly disabled: boolean;
  readonly onEdit: () => void;
  readonly onDelete: () => void;
}) {
  return (
    <li className="flex items-start gap-3 border-b border-line py-3 last:border-b-0">
      <span aria-hidden="true" className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-accent font-semibold text-on-accent">
        {initialOf(contact.name, locale)}
      </span>
      <div className="min-w-0 flex-1">
        <p className="font-medium" dir={textDirection(contact.name)}>
          {contact.name}
        </p>
        {contact.privateAddress !== "" && (
          <p className="break-all font-mono text-xs text-fg-muted" dir="ltr">
            {contact.privateAddress}
          </p>
        )}
        {contact.bitcoinAddress !== "" && (
          <p className="break-all text-xs text-fg-muted">
            <bdi className="font-mono" dir="ltr">
              {contact.bitcoinAddress}
            </bdi>
            {" · "}
            {networkName(contact.network, c)}
          </p>
        )}
      </div>
      <div className="flex shrink-0 gap-2">
        <button type="button" className={secondary} onClick={onEdit} disabled={disabled}>
          <Pencil aria-hidden="true" className="h-4 w-4" />
          {c("edit")}
        </button>
        <button type="button" className={secondary} onClick={onDelete} disabled={disabled}>
          <Trash2 aria-hidden="true" className="h-4 w-4" />
          {c("remove")}
        </button>
      </div>
    </li>
  );
}

function LegacyConflictNotice({ lost, c, state, busy }: { readonly lost: readonly Contact[]; readonly c: Text; readonly state: BookState; readonly busy: boolean }) {
  return (
    <div role="alertdialog" aria-labelledby="legacy-title" className="flex flex-col gap-2 rounded-xl border border-warning-line bg-warning-surface p-4 text-warning">
      <h3 id="legacy-title" className="font-semibold">
        {c("legacyTitle")}
      </h3>
      <p className="text-sm">{c("legacyBody")}</p>
      <ul className="list-disc ps-5 text-sm">
        {lost.map((contact) => (
          <li key={contact.id} dir={textDirection(contact.name)}>
            {contact.name}
          </li>
        ))}
      </ul>
      <div>
        <button type="button" className={primary} disabled={busy} onClick={() => void state.discardLegacy()}>
          {c("legacyDiscard")}
        </button>
      </div>
    </div>
  );
}

type Editing = { readonly id: string | undefined; readonly initial: ContactDraft } | undefined;

function BookPanel({ serverWalletId }: { readonly serverWalletId: string }) {
  const { locale } = useLocale();
  const c: Text = (key) => contactsText(locale, key);
  const { state, snapshot } = useBookState(serverWalletId);
  const [query, setQuery] = useState("");
  const [editing, setEditing] = useState<Editing>(undefined);
  const [saved, setSaved] = useState(false);
  const [confirming, setConfirming] = useState<Contact | undefined>(undefined);
  const { book, busy, error, legacyConflict } = snapshot;
  const allowed = () => pageBookService.allowed(serverWalletId);
  const ready = book !== undefined && !busy;

  const save = (draft: ContactDraft, id: string | undefined) => {
    setSaved(false);
    void state?.change((list) => addOrEdit(list, draft, id), allowed).then((ok) => {
      if (ok) {
        setEditing(undefined);
        setSaved(true);
      }
    });
  };
  const remove = (contact: Contact) => {
    setConfirming(undefined);
    void state?.change((list) => list.filter((entry) => entry.id !== contact.id), allowed);
  };
  const shown = book === undefined ? [] : searchContacts(book.contacts, query, locale);

  return (
    <section className="flex flex-col gap-4" aria-labelledby="contacts-title">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 id="contacts-title" className="text-xl font-semibold">
            {c("title")}
          </h2>
          <p className="text-sm text-fg-muted">{c("privacy")}</p>
        </div>
        <button
          type="button"
          className={primary}
          disabled={!ready}
          onClick={() => {
            setSaved(false);
            setEditing({ id: undefined, initial: EMPTY_DRAFT });
          }}
        >
          <Plus aria-hidden="true" className="h-4 w-4" />
          {c("add")}
        </button>
      </header>
      <div className="flex gap-2">
        <input
          type="search"
          className={field}
          dir="auto"
          placeholder={c("search")}
          aria-label={c("search")}
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
        <button type="button" className={secondary} disabled={busy} onClick={() => void state?.load()}>
          <RefreshCw aria-hidden="true" className="h-4 w-4" />
          {c("retry")}
        </button>
      </div>
      {error !== undefined && (
        <p role="alert" className="rounded-lg border border-danger-line bg-danger-surface p-3 text-sm text-danger">
          {c(error)}
        </p>
      )}
      {saved && error === undefined && (
        <p role="status" className="text-sm text-success">
          {c("saved")}
        </p>
      )}
      {legacyConflict !== undefined && state !== undefined && (
        <LegacyConflictNotice lost={legacyConflict.lost} c={c} state={state} busy={busy} />
      )}
      {editing !== undefined && (
        <ContactEditor
          key={editing.id ?? "new"}
          id={editing.id}
          initial={editing.initial}
          enabled={ready}
          c={c}
          onSave={save}
          onCancel={() => setEditing(undefined)}
        />
      )}
      {confirming !== undefined && (
        <div role="alertdialog" aria-labelledby="confirm-remove" className="flex flex-col gap-2 rounded-xl border border-danger-line bg-danger-surface p-4 text-danger">
          <p id="confirm-remove" className="font-semibold">
            {c("confirmRemove")}
          </p>
          <p dir={textDirection(confirming.name)}>{confirming.name}</p>
          <div className="flex gap-2">
            <button type="button" className={primary} disabled={!ready} onClick={() => remove(confirming)}>
              {c("remove")}
            </button>
            <button type="button" className={secondary} onClick={() => setConfirming(undefined)}>
              {c("cancel")}
            </button>
          </div>
        </div>
      )}
      {book === undefined ? (
        busy && (
          <div role="status" className="flex justify-center py-6">
            <LoaderCircle aria-hidden="true" className="h-6 w-6 animate-spin text-accent" />
          </div>
        )
      ) : shown.length === 0 ? (
        <p className="py-4 text-center text-fg-muted">{c(query.trim() === "" ? "empty" : "noMatches")}</p>
      ) : (
        <ul className="rounded-xl border border-line bg-surface px-4">
          {shown.map((contact) => (
            <ContactRow
              key={contact.id}
              contact={contact}
              locale={locale}
              c={c}
              disabled={!ready}
              onEdit={() => {
                setSaved(false);
                setEditing({ id: contact.id, initial: contact });
              }}
              onDelete={() => setConfirming(contact)}
            />
          ))}
        </ul>
      )}
    </section>
  );
}

/** The Settings screen's contacts tab; it needs nothing from its host. */
export function ContactsPanel() {
  const { locale } = useLocale();
  const serverWalletId = useWalletSessionIdentity();
  if (serverWalletId === null) {
    return <p className="text-fg-muted">{contactsText(locale, "unavailable")}</p>;
  }
  return <BookPanel key={serverWalletId} serverWalletId={serverWalletId} />;
}
