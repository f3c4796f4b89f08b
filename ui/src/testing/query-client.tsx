// The query cache as the screens' tests use it.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";

export interface TestQueries {
  readonly client: QueryClient;
  /** Provides the cache to a rendered screen (the `wrapper` of `render`). */
  readonly wrapper: (props: { readonly children?: ReactNode }) => ReactNode;
}

/**
 * A cache whose failed read fails at once, unless the query itself asks for
 * retries; those follow at once too, so a test waits on no delay of the
 * machine's clock. (A screen's polls repeat only on a test's fake clock; see
 * query-timers.ts.)
 */
export function createTestQueryClient(): TestQueries {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, retryDelay: 0 } } });
  const wrapper = ({ children }: { readonly children?: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  return { client, wrapper };
}
