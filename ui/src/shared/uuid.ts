// The one test of the UUID form the service and the native side give ids in,
// and the one form such ids are compared in: the service writes a UUID in
// either case, and the same UUID in capitals is the same payment, approval
// or route.

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** 8-4-4-4-12 hex digits, either case; nothing before or after. */
export function isUuid(value: unknown): value is string {
  return typeof value === "string" && UUID.test(value);
}

/** The form an id is compared in: a UUID in lower case; any other text as it is. */
export function canonicalId(value: string): string {
  return isUuid(value) ? value.toLowerCase() : value;
}

/**
 * True when `a` and `b` are texts naming the same id: equal once in their
 * canonical form. Anything that is not a text names nothing.
 */
export function sameId(a: unknown, b: unknown): boolean {
  return typeof a === "string" && typeof b === "string" && canonicalId(a) === canonicalId(b);
}
