// What the Send form says about the values typed into it, before anything
// is asked of the service: the send-form schema's rules, the address rules
// for the chosen kind of payment and network, and an amount above the
// balance the screen already knows. Pure, so the rules read in one place.
import { btcTextToSats } from "../payments/amounts";
import { bitcoinDestination, isValidPrivateAddress } from "../payments/address-rules";
import type { FiatRefusal } from "../payments/fiat";
import type { BitcoinNetwork } from "../payments/networks";
import { BITCOIN_NETWORKS } from "../payments/networks";
import type { SendFormTexts } from "../payments/send-form-schema";
import { sendFormSchema } from "../payments/send-form-schema";
import type { FormTextKey } from "./texts/form-texts-en";

export type TransferKind = "private" | "bitcoin";

/** A field's message: one of the form texts, or a Send text raised elsewhere. */
export type FieldMessage =
  | { readonly key: Exclude<FormTextKey, "otherNetwork" | "aboveBalance"> }
  | { readonly key: "otherNetwork"; readonly network: BitcoinNetwork; readonly configured: BitcoinNetwork }
  | { readonly key: "aboveBalance"; readonly sats: bigint }
  | { readonly key: "txInvalidPrivateAddress" | "txInvalidBitcoinAddress" };

export interface FormFeedback {
  readonly recipient: FieldMessage | null;
  readonly amount: FieldMessage | null;
}

export interface FeedbackInput {
  readonly transferType: TransferKind;
  readonly recipient: string;
  readonly amount: string;
  /** The configured Bitcoin network, when the status has said it. */
  readonly network: BitcoinNetwork | undefined;
  /** What this payment can draw on at most, when the balances are known. */
  readonly spendableSats: bigint | undefined;
  /** Why the amount field refuses its text, so it holds no amount. */
  readonly amountRefusal?: AmountRefusal;
}

/**
 * Why an amount field's text is refused, so it holds no amount: a BTC text
 * written with grouping or two separators, a direction character, digits of
 * two scripts, a fiat text the locale and currency do not read (its own
 * reasons), or a fiat amount with no market rate to convert it at.
 */
export type AmountRefusal = "btcNotation" | "amountControls" | "amountScripts" | FiatRefusal | "fiatNoRate";

// The schema's own messages are matched back to their keys, so the field
// says them in the user's language.
type SchemaKey = "amountPattern" | "amountTooSmall" | "amountTooLarge" | "recipientRequired" | "bidiControls";

const SCHEMA_KEYS: Readonly<Record<keyof SendFormTexts, SchemaKey>> = {
  amountPattern: "amountPattern",
  amountTooSmall: "amountTooSmall",
  amountTooLarge: "amountTooLarge",
  recipientRequired: "recipientRequired",
  bidiControls: "bidiControls",
};
const MARKERS = Object.fromEntries(Object.keys(SCHEMA_KEYS).map((key) => [key, key])) as unknown as SendFormTexts;
const SCHEMA = sendFormSchema(MARKERS);

function schemaMessages(input: FeedbackInput): { recipient?: SchemaKey; amount?: SchemaKey } {
  const parsed = SCHEMA.safeParse({ transferType: input.transferType, amount: input.amount, recipient: input.recipient });
  const found: { recipient?: SchemaKey; amount?: SchemaKey } = {};
  if (!parsed.success) {
    for (const issue of parsed.error.issues) {
      const field = issue.path[0];
      const key = SCHEMA_KEYS[issue.message as keyof SendFormTexts] as SchemaKey | undefined;
      if ((field === "recipient" || field === "amount") && key !== undefined && found[field] === undefined) {
        found[field] = key;
      }
    }
  }
  return found;
}

/** The first network whose rules accept `address`, if any. */
function networkOf(address: string): BitcoinNetwork | undefined {
  return BITCOIN_NETWORKS.find((network) => bitcoinDestination(address, network).ok);
}

function recipientMessage(input: FeedbackInput, schema: SchemaKey | undefined): FieldMessage | null {
  if (schema !== undefined) {
    return { key: schema };
  }
  const address = input.recipient.trim();
  if (input.transferType === "private") {
    if (isValidPrivateAddress(address)) {
      return null;
    }
    return networkOf(address) === undefined ? { key: "txInvalidPrivateAddress" } : { key: "bitcoinAddressForPrivate" };
  }
  if (isValidPrivateAddress(address)) {
    return { key: "privateAddressForBitcoin" };
  }
  const { network } = input;
  if (network !== undefined && bitcoinDestination(address, network).ok) {
    return null;
  }
  const other = networkOf(address);
  if (other === undefined) {
    return { key: "txInvalidBitcoinAddress" };
  }
  return network === undefined
    ? null
    : { key: "otherNetwork", network: other, configured: network };
}

function amountMessage(input: FeedbackInput, schema: SchemaKey | undefined): FieldMessage | null {
  if (input.amountRefusal !== undefined) {
    return { key: input.amountRefusal };
  }
  if (schema !== undefined) {
    return { key: schema };
  }
  const sats = btcTextToSats(input.amount);
  if (sats !== undefined && input.spendableSats !== undefined && sats > input.spendableSats) {
    return { key: "aboveBalance", sats: input.spendableSats };
  }
  return null;
}

/**
 * The message each field shows for its value. An empty field that the user
 * has not filled is the caller's to keep quiet about; here it is "required".
 */
export function formFeedback(input: FeedbackInput): FormFeedback {
  const schema = schemaMessages(input);
  return { recipient: recipientMessage(input, schema.recipient), amount: amountMessage(input, schema.amount) };
}

/**
 * What this payment may draw on: the Bitcoin outputs alone, or those and the
 * private balance. Nothing counts as known until it is above zero: the
 * service reports no Bitcoin before the wallet's account is registered (at
 * its first preparation), and with nothing at all the funds check speaks.
 */
export function spendableLimit(
  transferType: TransferKind,
  mainnetOnly: boolean,
  privateSats: bigint | undefined,
  bitcoinSats: bigint | undefined,
): bigint | undefined {
  let limit: bigint | undefined;
  if (transferType === "bitcoin" && mainnetOnly) {
    limit = bitcoinSats;
  } else {
    // A private transfer or a "private first" Bitcoin send can be routed
    // across both balances.
    limit = privateSats === undefined || bitcoinSats === undefined ? undefined : privateSats + bitcoinSats;
  }
  return limit !== undefined && limit > 0n ? limit : undefined;
}

export type PreviewReason = "enterDetails" | "fixFields" | "waitingPolicy" | "waitingNetwork";

/**
 * Why "Preview Transfer" cannot be pressed while no funds check speaks for
 * it; undefined when the funds line (or the busy state) already says so.
 */
export function previewReason(input: {
  readonly transferType: TransferKind;
  readonly recipient: string;
  /** What the amount field shows: a refused text holds no amount, yet the field is filled. */
  readonly amountText: string;
  readonly feedback: FormFeedback;
  readonly policyLoaded: boolean;
  readonly network: BitcoinNetwork | undefined;
}): PreviewReason | undefined {
  if (input.feedback.recipient !== null || input.feedback.amount !== null) {
    return input.recipient.trim() === "" || input.amountText.trim() === "" ? "enterDetails" : "fixFields";
  }
  if (!input.policyLoaded) {
    return "waitingPolicy";
  }
  if (input.transferType === "bitcoin" && input.network === undefined) {
    return "waitingNetwork";
  }
  return undefined;
}
