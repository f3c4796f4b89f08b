// The one test of the UUID form the service and the native side give ids in.

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** 8-4-4-4-12 hex digits, either case; nothing before or after. */
export function isUuid(value: unknown): value is string {
  return typeof value === "string" && UUID.test(value);
}
