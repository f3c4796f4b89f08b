// The contacts tab of Settings: add, edit, search and delete the wallet's contacts.
import { LoaderCircle, Pencil, Plus, RefreshCw, Trash2 } from "lucide-react";
import type { KeyboardEvent, MouseEvent } from "react";
import { useEffect, useRef, useState } from "react";

import type { Locale, PlaceholderValues } from "../i18n";
import { useLocale } from "../i18n";
import { textDirection } from "../i18n/text-direction";
import { isBitcoinNetwork } from "../payments/networks";
import { fieldDirection } from "../shared/field-direction";
import { focusedControl, returnFocusTo } from "../shared/return-focus";
import { useGetBitcoinOperationalStatus } from "../api/client/bitcoin-status";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import type { BookState } from "./book-state";
import type { Contact, ContactDraft } from "./contact-rules";
import type { FieldProblem } from "./contact-rules";
import { addOrEdit, draftProblems, editorNetworks, MAX_ADDRESS_LENGTH, MAX_NAME_UNITS, newContactDraft, searchContacts } from "./contact-rules";
import type { ContactsKey } from "./contacts-texts";
import { contactsText } from "./contacts-texts";
import { pageBookService } from "./page-book-service";
import { useBookState } from "./use-book";

const field = "w-full rounded-lg border border-line bg-surface-raised px-3 py-2 text-fg focus:outline-none focus:ring-2 focus:ring-focus";
const secondary = "inline-flex items-center gap-1.5 rounded-lg border border-line bg-surface-raised px-3 py-1.5 text-sm hover:border-accent disabled:opacity-50";
const primary = "inline-flex items-center gap-1.5 rounded-lg bg-button px-3 py-1.5 text-sm text-on-button hover:bg-button-hover disabled:opacity-50";


type Text = (key: ContactsKey, values?: PlaceholderValues) => string;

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
  /** The network the wallet service is configured for, when known. */
  readonly configuredNetwork: string | undefined;
  readonly enabled: boolean;
  readonly c: Text;
  readonly onSave: (draft: ContactDraft, id: string | undefined) => void;
  readonly onCancel: () => void;
}

type EditorField = "name" | "privateAddress" | "bitcoinAddress";

const FIELD_ORDER: readonly EditorField[] = ["name", "privateAddress", "bitcoinAddress"];
const ADDRESSES_MESSAGE = "contact-addresses-message";
const messageId = (member: EditorField) => `contact-${member}-message`;

/** The message ids a field is described by: its own, and the shared one when no address is given. */
function describedBy(member: EditorField, own: FieldProblem | undefined, addresses: FieldProblem | undefined): string | undefined {
  const ids = [own === undefined ? "" : messageId(member), member !== "name" && addresses !== undefined ? ADDRESSES_MESSAGE : ""].filter((part) => part !== "");
  return ids.length === 0 ? undefined : ids.join(" ");
}

const keepFocus = (event: MouseEvent) => event.preventDefault();

/** A key handler for the controls of an inline editor or question: Escape cancels it. */
const escapeDoes = (cancel: () => void) => (event: KeyboardEvent) => {
  if (event.key === "Escape" && !event.nativeEvent.isComposing) {
    event.preventDefault();
    cancel();
  }
};

function FieldMessage({ id, problem, text }: { readonly id: string; readonly problem: FieldProblem | undefined; readonly text: string }) {
  return problem === undefined ? null : (
    <span id={id} className="text-sm text-warning">
      {text}
    </span>
  );
}

/**
 * The add and edit form. A field's message shows once the user has left the
 * field, or on save; saving with a fault announces the form's error and puts
 * the focus on the first field at fault.
 */
function ContactEditor({ id, initial, configuredNetwork, enabled, c, onSave, onCancel }: EditorProps) {
  const [draft, setDraft] = useState(initial);
  const [left, setLeft] = useState<ReadonlySet<EditorField>>(new Set());
  const [submitted, setSubmitted] = useState(false);
  const inputs = useRef(new Map<EditorField, HTMLInputElement>());
  const problems = draftProblems(draft);
  const faulty = Object.keys(problems).length > 0;
  const networks = editorNetworks(configuredNetwork, initial.network);
  const network = isBitcoinNetwork(draft.network) ? draft.network : "mainnet";
  const shown = (member: EditorField): FieldProblem | undefined => (submitted || left.has(member) ? problems[member] : undefined);
  const addresses = submitted || left.has("bitcoinAddress") ? problems.addresses : undefined;
  const cancelOnEscape = escapeDoes(onCancel);
  const problemText = (problem: FieldProblem | undefined) =>
    problem === undefined ? "" : problem === "bitcoinInvalid" ? c("bitcoinInvalid", { network: networkName(network, c) }) : c(problem);

  useEffect(() => {
    inputs.current.get("name")?.focus();
  }, []);

  const set = (member: keyof ContactDraft) => (event: { target: { value: string } }) =>
    setDraft((d) => ({ ...d, [member]: event.target.value }));
  const leave = (member: EditorField) => () => setLeft((done) => (done.has(member) ? done : new Set([...done, member])));
  const register = (member: EditorField) => (element: HTMLInputElement | null) => {
    if (element === null) {
      inputs.current.delete(member);
    } else {
      inputs.current.set(member, element);
    }
  };
  const fieldProps = (member: EditorField) => {
    const own = shown(member);
    const invalid = own !== undefined || (member !== "name" && addresses !== undefined);
    return {
      id: `contact-${member}`,
      ref: register(member),
      value: draft[member],
      onChange: set(member),
      onBlur: leave(member),
      onKeyDown: cancelOnEscape,
      "aria-invalid": invalid,
      "aria-describedby": describedBy(member, own, member === "name" ? undefined : addresses),
    };
  };

  return (
    <form
      className="flex flex-col gap-3 rounded-xl border border-line bg-surface-raised p-4"
      aria-labelledby="contact-editor-title"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        if (!enabled) {
          return;
        }
        if (faulty) {
          setSubmitted(true);
          const first = FIELD_ORDER.find((member) => problems[member] !== undefined) ?? (problems.addresses === undefined ? undefined : "privateAddress");
          if (first !== undefined) {
            inputs.current.get(first)?.focus();
          }
          return;
        }
        onSave(draft, id);
      }}
    >
      <h3 id="contact-editor-title" className="font-semibold">
        {c(id === undefined ? "add" : "edit")}
      </h3>
      <div role="alert" className="empty:hidden">
        {submitted && faulty ? <p className="text-sm text-warning">{c("invalid")}</p> : null}
      </div>
      <div className="flex flex-col gap-1 text-sm">
        <label htmlFor="contact-name">{c("name")}</label>
        <input className={field} dir="auto" maxLength={MAX_NAME_UNITS} {...fieldProps("name")} />
        <FieldMessage id={messageId("name")} problem={shown("name")} text={problemText(shown("name"))} />
      </div>
      <div className="flex flex-col gap-1 text-sm">
        <label htmlFor="contact-privateAddress">
          {c("privateAddress")} ({c("optional")})
        </label>
        <input className={`${field} font-mono`} dir="ltr" maxLength={MAX_ADDRESS_LENGTH} spellCheck={false} {...fieldProps("privateAddress")} />
        <FieldMessage id={messageId("privateAddress")} problem={shown("privateAddress")} text={problemText(shown("privateAddress"))} />
      </div>
      <label className="flex flex-col gap-1 text-sm">
        {c("network")}
        <select id="contact-network" className={field} value={draft.network} onChange={set("network")} onKeyDown={cancelOnEscape}>
          {networks.map((option) => (
            <option key={option} value={option}>
              {networkName(option, c)}
            </option>
          ))}
        </select>
      </label>
      <div className="flex flex-col gap-1 text-sm">
        <label htmlFor="contact-bitcoinAddress">
          {c("bitcoinAddress")} ({c("optional")})
        </label>
        <input className={`${field} font-mono`} dir="ltr" maxLength={MAX_ADDRESS_LENGTH} spellCheck={false} {...fieldProps("bitcoinAddress")} />
        <FieldMessage id={messageId("bitcoinAddress")} problem={shown("bitcoinAddress")} text={problemText(shown("bitcoinAddress"))} />
        <FieldMessage id={ADDRESSES_MESSAGE} problem={addresses} text={problemText(addresses)} />
      </div>
      {/* Pressing a button keeps the focus in the field, so leaving it does not
          show a message that moves the button away under the pointer. */}
      <div className="flex gap-2">
        <button type="submit" className={primary} disabled={!enabled} onMouseDown={keepFocus} onKeyDown={cancelOnEscape}>
          {c("save")}
        </button>
        <button type="button" className={secondary} onClick={onCancel} onMouseDown={keepFocus} onKeyDown={cancelOnEscape}>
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
        {/* The row keeps the page's side; the name reads in its own direction. */}
        <p className="font-medium">
          <bdi dir={textDirection(contact.name)}>{contact.name}</bdi>
        </p>
        {contact.privateAddress !== "" && (
          <p className="break-all font-mono text-xs text-fg-muted">
            <bdi dir="ltr">{contact.privateAddress}</bdi>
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
        <button type="button" className={secondary} onClick={onEdit} disabled={disabled} aria-label={c("editNamed", { name: contact.name })}>
          <Pencil aria-hidden="true" className="h-4 w-4" />
          {c("edit")}
        </button>
        <button type="button" className={secondary} onClick={onDelete} disabled={disabled} aria-label={c("removeNamed", { name: contact.name })}>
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
          <li key={contact.id}>
            <bdi dir={textDirection(contact.name)}>{contact.name}</bdi>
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

/** The open editor, with the control that opened it (the focus goes back there when it closes). */
type Editing = { readonly id: string | undefined; readonly initial: ContactDraft; readonly opener: HTMLElement | null } | undefined;
type Confirming = { readonly contact: Contact; readonly opener: HTMLElement | null } | undefined;

function BookPanel({ serverWalletId }: { readonly serverWalletId: string }) {
  const { locale } = useLocale();
  const c: Text = (key, values) => contactsText(locale, key, values);
  const configuredNetwork = useGetBitcoinOperationalStatus().data?.configuredNetwork;
  const { state, snapshot } = useBookState(serverWalletId);
  const [query, setQuery] = useState("");
  const [editing, setEditing] = useState<Editing>(undefined);
  const [saved, setSaved] = useState(false);
  const [confirming, setConfirming] = useState<Confirming>(undefined);
  const addButton = useRef<HTMLButtonElement>(null);
  const confirmCancel = useRef<HTMLButtonElement>(null);
  const { book, busy, error, legacyConflict } = snapshot;
  const allowed = () => pageBookService.allowed(serverWalletId);
  const ready = book !== undefined && !busy;
  // Where the focus returns once the editor or the confirmation has closed;
  // tried after each render, since the control may still be disabled while
  // the book is busy. A control that has left the page gives way to "Add contact".
  const restoreFocus = useRef<HTMLElement | null>(null);
  useEffect(() => {
    const target = restoreFocus.current;
    if (target === null) {
      return;
    }
    if (!target.isConnected) {
      restoreFocus.current = addButton.current;
    } else if (returnFocusTo(target)) {
      restoreFocus.current = null;
    }
  });
  useEffect(() => {
    if (confirming !== undefined) {
      confirmCancel.current?.focus();
    }
  }, [confirming]);

  const closeEditor = () => {
    restoreFocus.current = editing?.opener ?? addButton.current;
    setEditing(undefined);
  };
  const closeConfirmation = () => {
    restoreFocus.current = confirming?.opener ?? addButton.current;
    setConfirming(undefined);
  };
  const escapeCloses = escapeDoes(closeConfirmation);
  const save = (draft: ContactDraft, id: string | undefined) => {
    setSaved(false);
    void state?.change((list) => addOrEdit(list, draft, id), allowed).then((ok) => {
      if (ok) {
        closeEditor();
        setSaved(true);
      }
    });
  };
  const remove = (contact: Contact) => {
    closeConfirmation();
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
          ref={addButton}
          disabled={!ready}
          onClick={() => {
            setSaved(false);
            setEditing({ id: undefined, initial: newContactDraft(configuredNetwork), opener: focusedControl() });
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
          dir={fieldDirection(query)}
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
          configuredNetwork={configuredNetwork}
          enabled={ready}
          c={c}
          onSave={save}
          onCancel={closeEditor}
        />
      )}
      {confirming !== undefined && (
        <div
          role="alertdialog"
          aria-labelledby="confirm-remove"
          className="flex flex-col gap-2 rounded-xl border border-danger-line bg-danger-surface p-4 text-danger"
        >
          <p id="confirm-remove" className="font-semibold">
            {c("confirmRemove")}
          </p>
          <p>
            <bdi dir={textDirection(confirming.contact.name)}>{confirming.contact.name}</bdi>
          </p>
          <div className="flex gap-2">
            <button type="button" className={primary} disabled={!ready} onClick={() => remove(confirming.contact)} onKeyDown={escapeCloses}>
              {c("remove")}
            </button>
            <button ref={confirmCancel} type="button" className={secondary} onClick={closeConfirmation} onKeyDown={escapeCloses}>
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
                setEditing({ id: contact.id, initial: contact, opener: focusedControl() });
              }}
              onDelete={() => setConfirming({ contact, opener: focusedControl() })}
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
