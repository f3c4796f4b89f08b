import { QueryClient } from "@tanstack/react-query";

export const READ_RETRIES = 3;

/** Wait before retry number `failureCount` (from 0): doubling from 1 s, at most 30 s. */
export function readRetryDelay(failureCount: number): number {
  return Math.min(1000 * 2 ** failureCount, 30_000);
}

/**
 * The interface's query cache. A failed read is tried three more times after
 * a doubling wait; a write is never repeated, since the service may already
 * have carried it out.
 */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: { retry: READ_RETRIES, retryDelay: readRetryDelay },
      mutations: { retry: false },
    },
  });
}
