// The plain request facility, for the few service requests that need the raw
// reply or none at all (the announcement's entity tag, revoking a token).
// Outside src/api/ nothing calls `fetch` itself: requests to the service go
// through `apiRequest`, the generated client or this.

/** The page's `fetch`, looked up at each call so tests may replace it. */
export const plainFetch: typeof fetch = (input, init) => fetch(input, init);
