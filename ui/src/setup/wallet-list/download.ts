// Saves generated text as a file through the page's download of a blob: the
// desktop program asks where to save it.
import { pageTimers } from "../../shared/timers";

const RELEASE_AFTER_MS = 10_000;

export function downloadText(text: string, fileName: string, mediaType: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: mediaType }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.rel = "noopener";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The download has started from the address; it is released shortly after.
    pageTimers.setTimeout(() => URL.revokeObjectURL(url), RELEASE_AFTER_MS);
  }
}
