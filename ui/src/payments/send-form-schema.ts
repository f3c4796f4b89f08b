// The Send form's validator, with the texts the caller's dictionary gives.
import { z } from "zod";

import { BTC_AMOUNT_PATTERN, btcTextToSats, MAX_SUPPLY_SATS } from "./amounts";

export interface SendFormTexts {
  readonly amountPattern: string;
  readonly amountTooSmall: string;
  readonly amountTooLarge: string;
  readonly recipientRequired: string;
  readonly bidiControls: string;
}

export const ENGLISH_SEND_FORM_TEXTS: SendFormTexts = {
  amountPattern: "Use a positive BTC amount with at most 8 decimals",
  amountTooSmall: "Amount must be at least 0.00000001 BTC",
  amountTooLarge: "Amount exceeds Bitcoin's maximum supply",
  recipientRequired: "Recipient address is required",
  bidiControls: "Destination contains unsupported bidirectional control characters.",
};

/** Characters that could make a destination read differently in right-to-left text. */
export const BIDI_CONTROLS = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069\u206a-\u206f]/u;

export function sendFormSchema(texts: SendFormTexts) {
  return z.object({
    transferType: z.enum(["private", "bitcoin"]),
    amount: z
      .string()
      .regex(BTC_AMOUNT_PATTERN, texts.amountPattern)
      .refine((text) => (btcTextToSats(text) ?? 0n) > 0n, texts.amountTooSmall)
      .refine((text) => (btcTextToSats(text) ?? 0n) <= MAX_SUPPLY_SATS, texts.amountTooLarge),
    recipient: z
      .string()
      .min(1, texts.recipientRequired)
      .refine((text) => !BIDI_CONTROLS.test(text), texts.bidiControls),
    feeTierId: z.string().optional(),
  });
}

export type SendFormValues = z.infer<ReturnType<typeof sendFormSchema>>;
