// The contacts panel of the Settings screen. Placeholder until it is built.
export function ContactsPanel() {
  return null;
}
