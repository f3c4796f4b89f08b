// Saves generated text as a file through the page's download of a blob: the
// desktop program asks where to save it, and tells the page where the file
// was saved or that a save failed.
import { onDownloadFailed, onDownloadSaved, type SavedDownload } from "../../native/native-wallet";
import { pageTimers } from "../../shared/timers";
import { cleanDownloadName } from "./download-name";

const RELEASE_AFTER_MS = 10_000;

/** Starts the download; answers the file name as the program will save it. */
export function downloadText(text: string, fileName: string, mediaType: string): string {
  const name = cleanDownloadName(fileName);
  const url = URL.createObjectURL(new Blob([text], { type: mediaType }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The download has started from the address; it is released shortly after.
    pageTimers.setTimeout(() => URL.revokeObjectURL(url), RELEASE_AFTER_MS);
  }
  return name;
}

/**
 * Keeps a subscription to one of the program's download words until the
 * returned function is called (also when that comes before the subscription
 * is in place). A refused subscription leaves nothing to stop.
 */
function watch<T>(subscribe: (handler: (payload: T) => void) => Promise<() => void>, handler: (payload: T) => void): () => void {
  let stopped = false;
  let unsubscribe: (() => void) | undefined;
  subscribe((payload) => {
    if (!stopped) {
      handler(payload);
    }
  }).then(
    (stop) => {
      if (stopped) {
        stop();
      } else {
        unsubscribe = stop;
      }
    },
    () => {},
  );
  return () => {
    stopped = true;
    unsubscribe?.();
  };
}

/** Calls handler with the name of every file the program could not save, until the returned function is called. */
export function watchDownloadFailures(handler: (fileName: string) => void): () => void {
  return watch(onDownloadFailed, handler);
}

/** Calls handler with every file the program saved (the name asked for, where it is), until the returned function is called. */
export function watchDownloadSaves(handler: (saved: SavedDownload) => void): () => void {
  return watch(onDownloadSaved, handler);
}
