// The boot screen: drawn with plain document operations before any component
// code has loaded, so it shows even when the rest of the interface never does.
// Its colours are the boot tokens of the style sheet, which the start page
// loads before the boot module runs.

export const BOOT_HEADING = "OMBREVALE";
export const BOOT_LOADING_TEXT = "Initializing Ombrevale...";
export const BOOT_FAILED_TEXT =
  "Ombrevale could not initialize correctly. Please restart the application.";
export const BOOT_RESTART_LABEL = "Restart Ombrevale";

export type BootScreenState = "loading" | "failed";

type Styles = Readonly<Record<string, string>>;

const SCREEN_STYLE: Styles = {
  display: "flex",
  "flex-direction": "column",
  "align-items": "center",
  "justify-content": "center",
  "box-sizing": "border-box",
  "min-height": "100vh",
  width: "100%",
  background: "rgb(var(--c-boot-page))",
  color: "rgb(var(--c-boot-fg))",
  "font-family": "Segoe UI,Arial,sans-serif",
  gap: "20px",
  padding: "32px",
  "text-align": "center",
};

const HEADING_STYLE: Styles = {
  margin: "0",
  "font-size": "32px",
  "font-weight": "500",
  "letter-spacing": "8px",
};

const LINE_STYLE: Styles = {
  margin: "0",
  "font-size": "16px",
  color: "rgb(var(--c-boot-fg-muted))",
  "max-width": "460px",
};

const BUTTON_STYLE: Styles = {
  background: "rgb(var(--c-boot-button))",
  color: "rgb(var(--c-boot-on-button))",
  border: "1px solid rgb(var(--c-boot-button-line))",
  "border-radius": "7px",
  padding: "12px 36px",
  "font-size": "16px",
  cursor: "pointer",
};

function styled<K extends keyof HTMLElementTagNameMap>(
  document: Document,
  tag: K,
  styles: Styles,
  text?: string,
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(styles)) {
    element.style.setProperty(name, value);
  }
  if (text !== undefined) {
    element.textContent = text;
  }
  return element;
}

/**
 * Replaces whatever `host` holds with the boot screen. The failed form adds
 * the restart button, which calls `reload`.
 */
export function showBootScreen(host: HTMLElement, state: BootScreenState, reload: () => void): void {
  const document = host.ownerDocument;
  const screen = styled(document, "div", SCREEN_STYLE);
  screen.append(
    styled(document, "h1", HEADING_STYLE, BOOT_HEADING),
    styled(document, "p", LINE_STYLE, state === "failed" ? BOOT_FAILED_TEXT : BOOT_LOADING_TEXT),
  );
  if (state === "failed") {
    const button = styled(document, "button", BUTTON_STYLE, BOOT_RESTART_LABEL);
    button.type = "button";
    button.addEventListener("click", () => reload());
    screen.append(button);
  }
  host.replaceChildren(screen);
}
