// The normal-access gate around a route's service requests and native
// signing calls: checked before each call and again on its answer. Reads
// and the cancels (of a route or of a challenge) pass without it, so that a
// route can still be checked and cancelled after access was lost.
import type { RouteChainDeps } from "./route-chain";

/** Throws when payments may not proceed. */
export type AccessGate = () => void;

function guarded<A extends unknown[], R>(gate: AccessGate, call: (...args: A) => Promise<R>): (...args: A) => Promise<R> {
  return async (...args: A): Promise<R> => {
    gate();
    const result = await call(...args);
    gate();
    return result;
  };
}

/**
 * A binding preview behind `gate`: an answer dropped because access was lost
 * meanwhile has the challenge it opened cancelled, so none is left behind.
 */
function guardedPreview<A extends unknown[], R extends { readonly challengeId: string }>(
  gate: AccessGate,
  call: (...args: A) => Promise<R>,
  cancel: (challengeId: string) => Promise<void>,
): (...args: A) => Promise<R> {
  return async (...args: A): Promise<R> => {
    gate();
    const answer = await call(...args);
    try {
      gate();
    } catch (error: unknown) {
      await cancel(answer.challengeId).catch(() => undefined);
      throw error;
    }
    return answer;
  };
}

/** `deps` with every request that authorises, creates, prepares, signs or submits a route behind `gate`. */
export function gatedRouteDeps(deps: RouteChainDeps, gate: AccessGate): RouteChainDeps {
  const { api, native } = deps;
  return {
    ...deps,
    api: Object.freeze({
      ...api,
      authorizationPreview: guardedPreview(gate, api.authorizationPreview, api.cancelChallenge),
      sendAuthorizationPreview: guardedPreview(gate, api.sendAuthorizationPreview, api.cancelChallenge),
      authorization: guarded(gate, api.authorization),
      authorize: guarded(gate, api.authorize),
      bridgePrepare: guarded(gate, api.bridgePrepare),
      reauthorize: guarded(gate, api.reauthorize),
      submit: guarded(gate, api.submit),
      continueRoute: guarded(gate, api.continueRoute),
      submitBridge: guarded(gate, api.submitBridge),
    }),
    native: {
      authorizeSend: guarded(gate, (binding: string, password: string) => native.authorizeSend(binding, password)),
      signApprovedBitcoin: guarded(gate, (...args: Parameters<typeof native.signApprovedBitcoin>) => native.signApprovedBitcoin(...args)),
      signCanonical: guarded(gate, (...args: Parameters<typeof native.signCanonical>) => native.signCanonical(...args)),
    },
  };
}
