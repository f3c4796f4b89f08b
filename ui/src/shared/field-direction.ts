// The writing direction of a field that holds outside text.

/**
 * `dir` for a text field whose content may run either way: the content's own
 * direction once there is some, the page's while it is empty, so that the
 * placeholder sits on the page's side like the label above it (an empty
 * field with `dir="auto"` counts as left to right).
 */
export function fieldDirection(value: string): "auto" | undefined {
  return value === "" ? undefined : "auto";
}
