// The wallet service's route endpoints. Each answer is checked against its
// own schema; route ids are encoded before they go into a path.
import { z } from "zod";

import { parseReply } from "../../api/reply-schema";
import type { HoldCancels } from "../cancels/pending-cancels";
import { SEND_PATHS } from "../send-api";
import type { Route, RouteBinding } from "./route-model";
import { routeBindingSchema, routeSchema, routeSegment } from "./route-model";

/**
 * Sends one request to a service path (without "/api"), with the desktop
 * session's bearer token, and answers the parsed JSON reply.
 */
export type RouteTransport = (path: string, init: { readonly method: "GET" | "POST"; readonly body?: string }) => Promise<unknown>;

const authorizationPreviewReply = z.object({
  binding: routeBindingSchema,
  challengeId: z.string(),
  bindingHash: z.string().optional(),
});
export type AuthorizationPreview = z.infer<typeof authorizationPreviewReply>;

const sendAuthorizationPreviewReply = z.object({ binding: routeBindingSchema, challengeId: z.string() });

const routeAuthorizationReply = z.object({ authorization: z.string().min(1) });

const bridgePrepareReply = z.object({
  approvalId: z.string().min(1),
  psbt: z.string().min(1),
  envelope: z.object({ payloadBase64: z.string(), signatureBase64: z.string() }),
});
export type BridgeApproval = z.infer<typeof bridgePrepareReply>;

const bridgeSubmitReply = z.object({ state: z.string(), txid: z.string().nullable().optional() });
export type BridgeSubmission = z.infer<typeof bridgeSubmitReply>;

const activeRouteReply = z.union([routeSchema, z.null()]);

export interface SecondFactorCodes {
  readonly totpCode?: string;
  readonly backupCode?: string;
}

export interface AuthorizeRequest {
  readonly destination: string;
  readonly amountSats: string;
  readonly idempotencyKey: string;
  readonly authorization: string;
  readonly prepareNonce: string;
  readonly tierId: string;
}

function path(routeId: string, tail = ""): string {
  return `/balance-routing/${routeSegment(routeId)}${tail}`;
}

function codes(entered: SecondFactorCodes): Record<string, string> {
  const body: Record<string, string> = {};
  if (entered.totpCode !== undefined && entered.totpCode !== "") {
    body.totpCode = entered.totpCode;
  }
  if (entered.backupCode !== undefined && entered.backupCode !== "") {
    body.backupCode = entered.backupCode;
  }
  return body;
}

/** The route endpoints over one transport. */
export function routeApi(send: RouteTransport) {
  const post = (target: string, body: unknown) => send(target, { method: "POST", body: JSON.stringify(body) });
  return Object.freeze({
    async authorizationPreview(binding: RouteBinding): Promise<AuthorizationPreview> {
      const target = "/balance-routing/authorization/preview";
      return parseReply(authorizationPreviewReply, await post(target, { binding }), target);
    },
    async sendAuthorizationPreview(binding: RouteBinding, feePolicyVersion: string): Promise<AuthorizationPreview> {
      const target = "/bitcoin/send-authorization/preview";
      const reply = await post(target, { kind: "BALANCE_ROUTE", binding, feePolicyVersion });
      return parseReply(sendAuthorizationPreviewReply, reply, target);
    },
    async authorization(binding: RouteBinding, challengeId: string, entered: SecondFactorCodes): Promise<string> {
      const target = "/balance-routing/authorization";
      const reply = await post(target, { binding, challengeId, ...codes(entered) });
      return parseReply(routeAuthorizationReply, reply, target).authorization;
    },
    async authorize(request: AuthorizeRequest): Promise<Route> {
      const target = "/balance-routing/authorize";
      return parseReply(routeSchema, await post(target, { ...request, jointFundingVersion: 1 }), target);
    },
    async bridgePrepare(routeId: string, tierId: string, policyVersion: unknown): Promise<BridgeApproval> {
      const target = path(routeId, "/bridge-prepare");
      const reply = await post(target, { tierId, policyVersion, jointFundingVersion: 1 });
      return parseReply(bridgePrepareReply, reply, target);
    },
    async reauthorize(routeId: string, authorization: string, binding: RouteBinding): Promise<void> {
      await post(path(routeId, "/reauthorize"), { authorization, binding });
    },
    async submit(routeId: string, customerSignature: string, sendAuthorization: string): Promise<Route> {
      const target = path(routeId, "/submit");
      return parseReply(routeSchema, await post(target, { customerSignature, sendAuthorization }), target);
    },
    async continueRoute(routeId: string): Promise<Route> {
      const target = path(routeId, "/continue");
      return parseReply(routeSchema, await post(target, {}), target);
    },
    async cancel(routeId: string): Promise<void> {
      await post(SEND_PATHS.cancelRoute(routeId), {});
    },
    async read(routeId: string): Promise<Route> {
      const target = path(routeId);
      return parseReply(routeSchema, await send(target, { method: "GET" }), target);
    },
    async active(): Promise<Route | null> {
      const target = "/balance-routing/active?direction=JOINT_FUNDING";
      return parseReply(activeRouteReply, await send(target, { method: "GET" }), target);
    },
    /** Cancels a send-authorisation challenge the service opened for a binding this side then refused. */
    async cancelChallenge(challengeId: string): Promise<void> {
      await post(SEND_PATHS.cancelAuthorization(challengeId), {});
    },
    async submitBridge(approval: BridgeApproval, psbt: string, authorization: string): Promise<BridgeSubmission> {
      const target = "/bitcoin/noncustodial/submit";
      const reply = await post(target, {
        approvalId: approval.approvalId,
        psbt,
        envelope: approval.envelope,
        authorization,
      });
      return parseReply(bridgeSubmitReply, reply, target);
    },
  });
}

export type RouteApi = ReturnType<typeof routeApi>;

/**
 * `api` with its two cancels (of a route, of a challenge) sent through the
 * wallet's pending cancels: with the session in force when sent, again after
 * a renewal, and kept for the next Send visit while the service does not answer.
 */
export function withPendingCancels(api: RouteApi, cancels: HoldCancels): RouteApi {
  return Object.freeze({
    ...api,
    cancel: (routeId: string) => cancels.cancel({ kind: "route", id: routeId }),
    cancelChallenge: (challengeId: string) => cancels.cancel({ kind: "challenge", id: challengeId }),
  });
}
