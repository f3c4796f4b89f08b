// Class lists shared by the authenticator, Settings and Security screens; theme tokens only.
export const CARD = "rounded-lg border border-line bg-surface p-5 text-fg shadow-sm";
export const PRIMARY_BUTTON =
  "rounded-md bg-accent px-4 py-2 font-medium text-on-accent focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-focus disabled:cursor-not-allowed disabled:opacity-50";
export const SECONDARY_BUTTON =
  "rounded-md border border-line bg-button px-4 py-2 text-on-button hover:bg-button-hover focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-focus disabled:cursor-not-allowed disabled:opacity-50";
export const DANGER_BUTTON =
  "rounded-md border border-danger-line bg-danger-surface px-4 py-2 text-danger focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-focus disabled:cursor-not-allowed disabled:opacity-50";
export const INPUT =
  "w-full rounded-md border border-line bg-surface-raised px-3 py-2 text-fg placeholder:text-fg-muted focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-focus disabled:opacity-50";
export const MUTED = "text-sm text-fg-muted";
export const ERROR_LINE = "rounded-md border border-danger-line bg-danger-surface px-3 py-2 text-sm text-danger";
export const WARNING_LINE = "rounded-md border border-warning-line bg-warning-surface px-3 py-2 text-sm text-warning";
export const SUCCESS_LINE = "rounded-md border border-success-line bg-success-surface px-3 py-2 text-sm text-success";
export const INFO_LINE = "rounded-md border border-info-line bg-info-surface px-3 py-2 text-sm text-info";
