// The contacts module's public face: the Settings panel and the Send picker.
export { ContactPicker } from "./ContactPicker";
export type { ContactPickerProps } from "./ContactPicker";
export { ContactsPanel } from "./ContactsPanel";
