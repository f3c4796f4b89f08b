// The limit of a test's wait for what it then reads (vi.waitFor's own is one
// second): a hang guard, many times what the wait takes on a quiet machine,
// so that a test beside builds on a busy or two-core one still gets there.
// It stays under the test's own limit, so a wait that never ends says so.
export const WAIT_LIMIT = { timeout: 20_000 } as const;
