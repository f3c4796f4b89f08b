// Service replies are outside input: each operation owns a zod schema, derives
// its type from it with `z.infer`, and parses its reply here, never casts it.
//
//   export const walletSummary = z.object({ walletId: z.string(), network: z.string().optional() });
//   export type WalletSummary = z.infer<typeof walletSummary>;
//   const reply = await customFetch<unknown>(url, init);
//   return parseReply(walletSummary, reply, url);
//
// Members a reply may leave out are `.optional()`; members the service adds
// are dropped (the default of `z.object`), so a newer service does not break
// the page.
import type { z } from "zod";

/** The text every reply that does not fit carries; the access screens read it as "service unavailable". */
export const UNEXPECTED_REPLY_PREFIX = "Ombrevale API returned unexpected content at ";

/**
 * A reply whose shape is not the one its operation declares. The message names
 * the address and the member paths at fault, never their values.
 */
export class ReplyShapeError extends Error {
  override readonly name = "ReplyShapeError";
  readonly endpoint: string;
  /** The paths of the members that did not fit ("items.0.id"); "(reply)" for the reply itself. */
  readonly members: readonly string[];

  constructor(endpoint: string, members: readonly string[]) {
    // Query strings carry searches and ids: the address is named by its path.
    const path = endpoint.split(/[?#]/)[0] ?? "";
    super(`${UNEXPECTED_REPLY_PREFIX}${path} (${members.join(", ")}).`);
    this.endpoint = path;
    this.members = members;
  }
}

function memberPaths(error: z.ZodError): string[] {
  const paths = error.issues.map((issue) => (issue.path.length === 0 ? "(reply)" : issue.path.join(".")));
  return [...new Set(paths)].slice(0, 5);
}

/**
 * The reply as its schema reads it. A reply that does not fit fails with a
 * `ReplyShapeError` naming `endpoint`, or with
 * `failure()` where an operation's own rules fix the text.
 */
export function parseReply<S extends z.ZodTypeAny>(
  schema: S,
  reply: unknown,
  endpoint: string,
  failure?: () => Error,
): z.infer<S> {
  const parsed = schema.safeParse(reply);
  if (parsed.success) {
    return parsed.data as z.infer<S>;
  }
  if (failure !== undefined) {
    throw failure();
  }
  throw new ReplyShapeError(endpoint, memberPaths(parsed.error));
}
