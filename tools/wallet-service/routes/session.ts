import { errorResponse, jsonResponse } from "../http";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";

/** What a signed-in device asks about its own session: factor state, wallet access, and ending it. */
export function sessionRoutes(sessions: Sessions): RouteDefinition[] {
  return [
    {
      method: "GET",
      pattern: "/auth/totp/status",
      // Answered before the second factor: the desktop asks it to learn whether one is needed.
      handler: ({ request }) => {
        const { wallet } = sessions.require(request, "factor-optional");
        return jsonResponse(200, { enabled: wallet.totp !== undefined, available: true });
      },
    },
    {
      method: "GET",
      pattern: "/auth/wallet-access-status",
      handler: ({ request }) => {
        const { wallet } = sessions.require(request, "factor-optional");
        return jsonResponse(200, { walletId: wallet.id, status: wallet.accessStatus });
      },
    },
    {
      method: "POST",
      pattern: "/auth/session/revoke",
      handler: ({ request }) => {
        const header = request.headers.authorization ?? "";
        if (!header.startsWith("Bearer ") || header.length === "Bearer ".length) {
          return errorResponse(401, "SESSION_REQUIRED", "missing bearer session");
        }
        return sessions.revoke(header.slice("Bearer ".length))
          ? jsonResponse(200, { revoked: true })
          : errorResponse(401, "SESSION_INVALID", "session is expired, revoked, or unavailable");
      },
    },
  ];
}
