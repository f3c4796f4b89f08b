// "{name}" placeholders in dictionary texts.

export type PlaceholderValues = Readonly<Record<string, string | number>>;

const PLACEHOLDER = /\{([A-Za-z][A-Za-z0-9_]*)\}/g;

/**
 * Replaces every occurrence of "{name}" in `text` by the value given for
 * name, in one pass, so a value that itself looks like a placeholder is
 * never expanded again. Placeholders without a value stay as written, so
 * a missing value shows rather than vanishing.
 */
export function fillPlaceholders(text: string, values?: PlaceholderValues): string {
  if (!values) {
    return text;
  }
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.hasOwn(values, name) ? String(values[name]) : whole,
  );
}

/** The distinct placeholder names of `text`, sorted. */
export function placeholderNames(text: string): string[] {
  const names = new Set<string>();
  for (const match of text.matchAll(PLACEHOLDER)) {
    names.add(match[1] ?? "");
  }
  return [...names].sort();
}

/**
 * `text` cut at its first "{name}": what comes before it and after it, for
 * a value shown as an element of its own (an id in its own font). Without
 * the placeholder, the whole text comes before.
 */
export function aroundPlaceholder(text: string, name: string): readonly [string, string] {
  const placeholder = `{${name}}`;
  const at = text.indexOf(placeholder);
  return at < 0 ? [text, ""] : [text.slice(0, at), text.slice(at + placeholder.length)];
}
