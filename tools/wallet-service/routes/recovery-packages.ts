import { randomBytes } from "node:crypto";

import type { Clock } from "../clock";
import { invalidRequest, jsonResponse, ServiceRefusal } from "../http";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import { requireActiveWallet } from "../wallet-access";

/** The longest package text kept. */
export const MAX_PACKAGE_CHARS = 65_536;
export const MAX_PACKAGES_PER_WALLET = 20;

export interface StoredPackage {
  readonly id: string;
  readonly createdAt: string;
  readonly ciphertext: string;
}

/** Recovery packages by server wallet id: sealed texts the service cannot open. */
export class RecoveryPackages {
  readonly #byWallet = new Map<string, StoredPackage[]>();

  list(walletId: string): readonly StoredPackage[] {
    return this.#byWallet.get(walletId) ?? [];
  }

  add(walletId: string, ciphertext: string, createdAt: string): StoredPackage {
    const stored: StoredPackage = { id: randomBytes(16).toString("hex"), createdAt, ciphertext };
    this.#byWallet.set(walletId, [...this.list(walletId), stored]);
    return stored;
  }

  find(walletId: string, id: string): StoredPackage | undefined {
    return this.list(walletId).find((p) => p.id === id);
  }

  remove(walletId: string, id: string): boolean {
    const kept = this.list(walletId).filter((p) => p.id !== id);
    const removed = kept.length !== this.list(walletId).length;
    this.#byWallet.set(walletId, kept);
    return removed;
  }
}

function notFound(): ServiceRefusal {
  return new ServiceRefusal(404, "RECOVERY_PACKAGE_NOT_FOUND", "recovery package not found");
}

/** The signed-in wallet's recovery packages: list, store, read and delete. */
export function recoveryPackageRoutes(sessions: Sessions, clock: Clock, packages = new RecoveryPackages()): RouteDefinition[] {
  const walletOf = (request: Parameters<Sessions["require"]>[0]) => {
    const { wallet } = sessions.require(request, "factor-required");
    requireActiveWallet(wallet);
    return wallet;
  };
  return [
    {
      method: "GET",
      pattern: "/auth/recovery-packages",
      handler: ({ request }) => {
        const wallet = walletOf(request);
        return jsonResponse(
          200,
          packages.list(wallet.id).map(({ id, createdAt }) => ({ id, createdAt })),
        );
      },
    },
    {
      method: "POST",
      pattern: "/auth/recovery-packages",
      handler: ({ request, body }) => {
        const wallet = walletOf(request);
        const b = body();
        if (b.raw("version") !== 1) {
          throw invalidRequest("version");
        }
        const ciphertext = b.text("ciphertext", MAX_PACKAGE_CHARS);
        if (ciphertext.trim() === "") {
          throw invalidRequest("ciphertext");
        }
        if (packages.list(wallet.id).length >= MAX_PACKAGES_PER_WALLET) {
          throw new ServiceRefusal(409, "RECOVERY_PACKAGE_LIMIT", "too many recovery packages");
        }
        const stored = packages.add(wallet.id, ciphertext, new Date(clock.now()).toISOString());
        return jsonResponse(201, { id: stored.id, createdAt: stored.createdAt });
      },
    },
    {
      method: "GET",
      pattern: "/auth/recovery-packages/:id",
      handler: ({ request, params }) => {
        const wallet = walletOf(request);
        const stored = packages.find(wallet.id, params.id ?? "");
        if (stored === undefined) {
          throw notFound();
        }
        return jsonResponse(200, { id: stored.id, createdAt: stored.createdAt, ciphertext: stored.ciphertext });
      },
    },
    {
      method: "DELETE",
      pattern: "/auth/recovery-packages/:id",
      handler: ({ request, params }) => {
        const wallet = walletOf(request);
        if (!packages.remove(wallet.id, params.id ?? "")) {
          throw notFound();
        }
        return jsonResponse(200, { deleted: true });
      },
    },
  ];
}
