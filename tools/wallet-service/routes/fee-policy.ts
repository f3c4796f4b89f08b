// The published fee policy: public, like the market rates it is read with.
import type { FeePolicy } from "../fee-policy";
import { jsonResponse } from "../http";
import type { RouteDefinition } from "../router";

export function feePolicyRoutes(policy: FeePolicy): RouteDefinition[] {
  return [{ method: "GET", pattern: "/fee-policy", handler: () => jsonResponse(200, policy) }];
}
