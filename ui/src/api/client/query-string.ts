export type QueryValue = string | number | boolean | null | undefined;

/**
 * The query string of a parameter record, in the record's own order: absent
 * members are left out and a null member is sent as the text "null".
 */
export function queryString(params: Readonly<Record<string, QueryValue>> | undefined): string {
  const search = new URLSearchParams();
  for (const [name, value] of Object.entries(params ?? {})) {
    if (value !== undefined) {
      search.append(name, value === null ? "null" : String(value));
    }
  }
  const text = search.toString();
  return text === "" ? "" : `?${text}`;
}
