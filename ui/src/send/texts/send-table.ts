// A locale's Send table: any of the English keys; missing ones read English.
import type { SendKey } from "./send-texts-en";

export type SendTable = Readonly<Partial<Record<SendKey, string>>>;
