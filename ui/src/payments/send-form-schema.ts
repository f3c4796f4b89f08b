// The Send form's validator, with the texts the caller's dictionary gives.
import { z } from "zod";

import { hasBidiControl } from "../i18n/bidi";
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
      // A direction character could make the destination read otherwise than it is.
      .refine((text) => !hasBidiControl(text), texts.bidiControls),
    feeTierId: z.string().optional(),
  });
}

export type SendFormValues = z.infer<ReturnType<typeof sendFormSchema>>;
