// Where the Send screen hands a payment over to the balance routes: a route
// quote that needs routing becomes a reviewed route there. Until the routes
// are built every such payment stops with the expiry text, so nothing is
// authorised for a route this screen cannot follow.
import type { RouteQuote } from "../send-api";

export const ROUTE_UNAVAILABLE = "Transfer authorisation expired. Review the transfer again.";

export interface BalanceRouteSeam {
  /** Checks the quote and prepares its reviewed route; fails when the route cannot be offered. */
  preview(quote: RouteQuote): Promise<void>;
}

export const unavailableBalanceRoutes: BalanceRouteSeam = {
  preview: () => Promise.reject(new Error(ROUTE_UNAVAILABLE)),
};
