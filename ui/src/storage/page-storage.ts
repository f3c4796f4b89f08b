// The page's local storage. Reading the property itself can throw where the
// page may not use storage, so every module asks here.

export type PageStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

/** The page's local storage, or null where the page may not use it. */
export function pageStorage(): PageStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}
