// The contact picker under the Send screen's recipient field: fills the
// recipient from a contact, and saves a typed recipient as a contact.
import { ChevronDown, UserPlus } from "lucide-react";
import { useMemo, useState } from "react";
import type { KeyboardEvent } from "react";

import { useLocale } from "../i18n";
import { textDirection } from "../i18n/text-direction";
import { fieldDirection } from "../shared/field-direction";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import type { AddressKind, Contact } from "./contact-rules";
import { addressFor, MAX_NAME_UNITS, normaliseAddress, saveAddress, searchContacts } from "./contact-rules";
import type { ContactsKey } from "./contacts-texts";
import { contactsText } from "./contacts-texts";
import { pageBookService } from "./page-book-service";
import { useBookState } from "./use-book";

export interface ContactPickerProps {
  readonly kind: AddressKind;
  /** The Bitcoin network of the payment; undefined while unknown. */
  readonly network: string | undefined;
  readonly recipient: string;
  /** The Send screen is busy: the picker waits. */
  readonly sendBusy?: boolean;
  readonly onChoose: (address: string) => void;
}

const field = "w-full rounded-lg border border-line bg-surface-raised px-3 py-1.5 text-sm text-fg focus:outline-none focus:ring-2 focus:ring-focus disabled:opacity-50";
const secondary = "inline-flex items-center gap-1.5 rounded-lg border border-line bg-surface-raised px-3 py-1.5 text-sm hover:border-accent disabled:opacity-50";

/** The recipient in its stored form, or undefined when it does not normalise. */
export function normalisedRecipient(recipient: string, kind: AddressKind, network: string | undefined): string | undefined {
  try {
    return normaliseAddress(recipient, kind, network ?? "");
  } catch {
    return undefined;
  }
}

// The picker's fields never submit the Send form.
function keepEnter(event: KeyboardEvent) {
  if (event.key === "Enter") {
    event.preventDefault();
  }
}

function Picker({ serverWalletId, kind, network, recipient, sendBusy = false, onChoose }: ContactPickerProps & { readonly serverWalletId: string }) {
  const { locale } = useLocale();
  const c = (key: ContactsKey) => contactsText(locale, key);
  const { state, snapshot } = useBookState(serverWalletId);
  const { book, busy, error } = snapshot;
  const [query, setQuery] = useState("");
  const [open, setOpen] = useState(false);
  const [naming, setNaming] = useState<{ readonly recipient: string; readonly name: string } | undefined>(undefined);
  const [saved, setSaved] = useState(false);

  const disabled = book === undefined || busy || sendBusy || (kind === "bitcoin" && network === undefined);
  const offered = useMemo(
    () => (book === undefined ? [] : book.contacts.filter((contact) => addressFor(contact, kind, network) !== undefined)),
    [book, kind, network],
  );
  const shown = searchContacts(offered, query, locale);
  const typed = normalisedRecipient(recipient, kind, network);
  const holders = typed === undefined ? [] : offered.filter((contact) => addressFor(contact, kind, network) === typed);
  // A change of the recipient closes the name field.
  const nameOpen = naming !== undefined && naming.recipient === recipient;

  const choose = (contact: Contact) => {
    const address = addressFor(contact, kind, network);
    if (address === undefined || !pageBookService.allowed(serverWalletId)) {
      return;
    }
    const normalised = normalisedRecipient(address, kind, network);
    if (normalised !== undefined) {
      onChoose(normalised);
    }
    setOpen(false);
    setQuery("");
  };

  const saveRecipient = () => {
    if (naming === undefined || typed === undefined) {
      return;
    }
    void state
      ?.change((list) => saveAddress(list, naming.name, recipient, kind, network ?? ""), () => pageBookService.allowed(serverWalletId))
      .then((ok) => {
        if (ok) {
          setNaming(undefined);
          setSaved(true);
        }
      });
  };

  return (
    <div className="flex flex-col gap-2 rounded-lg border border-line bg-surface p-3 text-sm">
      <div className="flex gap-2">
        <input
          type="search"
          className={field}
          dir={fieldDirection(query)}
          maxLength={MAX_NAME_UNITS}
          placeholder={c("search")}
          aria-label={c("search")}
          value={query}
          disabled={disabled}
          onKeyDown={keepEnter}
          onChange={(event) => {
            setQuery(event.target.value);
            setOpen(true);
          }}
        />
        <button
          type="button"
          className={secondary}
          disabled={disabled}
          aria-expanded={open}
          aria-label={c("showContacts")}
          onClick={() => setOpen((o) => !o)}
        >
          <ChevronDown aria-hidden="true" className="h-4 w-4" />
        </button>
      </div>
      {open && !disabled && (
        <ul className="max-h-56 overflow-y-auto rounded-lg border border-line bg-surface-raised">
          {shown.length === 0 ? (
            <li className="px-3 py-2 text-fg-muted">{c("noMatches")}</li>
          ) : (
            shown.map((contact) => (
              <li key={contact.id}>
                {/* Name and address keep their own direction and sit at the start of the page's. */}
                <button type="button" className="flex w-full flex-col items-start px-3 py-2 text-start hover:bg-surface" onClick={() => choose(contact)}>
                  <span className="font-medium" dir={textDirection(contact.name)}>
                    {contact.name}
                  </span>
                  <span className="break-all font-mono text-xs text-fg-muted" dir="ltr">
                    {addressFor(contact, kind, network)}
                  </span>
                </button>
              </li>
            ))
          )}
        </ul>
      )}
      {holders.length > 0 && (
        <p>
          {c("title")}: <bdi>{holders.map((contact) => contact.name).join(", ")}</bdi>
        </p>
      )}
      <div>
        <button
          type="button"
          className={secondary}
          disabled={typed === undefined || book === undefined || busy || sendBusy}
          onClick={() => {
            setSaved(false);
            setNaming({ recipient, name: query });
          }}
        >
          <UserPlus aria-hidden="true" className="h-4 w-4" />
          {c("saveAddress")}
        </button>
      </div>
      {nameOpen && (
        <div className="flex flex-col gap-2">
          <p className="self-start break-all font-mono text-xs" dir="ltr">
            {typed}
          </p>
          <label className="flex flex-col gap-1">
            {c("name")}
            <input
              className={field}
              dir="auto"
              maxLength={MAX_NAME_UNITS}
              value={naming.name}
              onKeyDown={keepEnter}
              onChange={(event) => setNaming({ recipient, name: event.target.value })}
            />
          </label>
          <div>
            <button
              type="button"
              className={secondary}
              disabled={naming.name.trim() === "" || busy || book === undefined}
              onClick={saveRecipient}
            >
              {c("save")}
            </button>
          </div>
        </div>
      )}
      {saved && error === undefined && <p role="status" className="text-success">{c("saved")}</p>}
      {error !== undefined ? (
        <div className="flex items-center gap-2">
          <p role="alert" className="text-danger">
            {c(error)}
          </p>
          <button type="button" className={secondary} disabled={busy} onClick={() => void state?.load()}>
            {c("retry")}
          </button>
        </div>
      ) : (
        <p className="text-fg-muted">{c("choose")}</p>
      )}
    </div>
  );
}

/** The Send screen's contact picker; built anew for each wallet, kind and network. */
export function ContactPicker(props: ContactPickerProps) {
  const serverWalletId = useWalletSessionIdentity();
  if (serverWalletId === null) {
    return null;
  }
  return <Picker key={`${serverWalletId}:${props.kind}:${props.network ?? ""}`} serverWalletId={serverWalletId} {...props} />;
}
