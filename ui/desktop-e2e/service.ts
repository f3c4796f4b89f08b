// The development wallet service, in this process, on the origin a
// development build of the program has built in (https://127.0.0.1:18443),
// presenting the committed certificate that build trusts. Every request is
// recorded so scenarios can tell what the program's page asked for.
import { execFileSync } from "node:child_process";
import { request } from "node:https";
import { createServer } from "node:net";

import { developmentTls } from "../../tools/wallet-service/dev-cert";
import { startServer } from "../../tools/wallet-service/node-server";
import type { RequestLogEntry, WalletService } from "../../tools/wallet-service/service";
import { APPLICATION_ORIGIN, createWalletService } from "../../tools/wallet-service/service";

export const SERVICE_HOST = "127.0.0.1";
export const SERVICE_PORT = 18443;

export interface RunningService {
  readonly origin: string;
  readonly service: WalletService;
  /** "POST /auth/register 200", in the order answered. */
  readonly requests: string[];
  /** A GET of the service's interface with a bearer token, as JSON, over HTTPS. */
  getJson(path: string, bearer: string): Promise<{ status: number; body: unknown }>;
  close(): Promise<void>;
}

export async function startService(): Promise<RunningService> {
  const requests: string[] = [];
  const service = createWalletService({
    allowedOrigins: [APPLICATION_ORIGIN],
    onRequest: (entry: RequestLogEntry) => {
      requests.push(`${entry.method} ${entry.endpoint} ${String(entry.status)}`);
    },
  });
  const tls = developmentTls();
  const server = await startServer(service, { host: SERVICE_HOST, port: SERVICE_PORT, tls });
  const getJson = (path: string, bearer: string) =>
    new Promise<{ status: number; body: unknown }>((resolve, reject) => {
      // Trusts exactly the committed certificate, as the program does.
      const call = request(
        `${server.origin}/api${path}`,
        { ca: tls.cert, headers: { authorization: `Bearer ${bearer}`, accept: "application/json" } },
        (response) => {
          let text = "";
          response.on("data", (chunk: Buffer) => (text += chunk.toString()));
          response.on("end", () => {
            try {
              resolve({ status: response.statusCode ?? 0, body: JSON.parse(text) as unknown });
            } catch (error) {
              reject(error instanceof Error ? error : new Error(String(error)));
            }
          });
        },
      );
      call.on("error", reject);
      call.end();
    });
  return { origin: server.origin, service, requests, getJson, close: () => server.close() };
}

/** Who holds a listening TCP port, as `ss -ltnp` names it ("node (pid 123)"); undefined when it names nobody. */
function holderOf(port: number): string | undefined {
  try {
    const listing = execFileSync("ss", ["-ltnpH", `sport = :${String(port)}`], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
    const match = /users:\(\("([^"]*)",pid=(\d+)/.exec(listing);
    return match ? `${match[1] ?? ""} (pid ${match[2] ?? ""})` : undefined;
  } catch {
    return undefined;
  }
}

/**
 * Whether `port` on the service's host is free to listen on: undefined when
 * it is, otherwise one line that names the port and what holds it. The run
 * serves on fixed ports, so anything already there (a development service
 * that scripts/run started) would answer in its place.
 */
export function portInUse(port: number): Promise<string | undefined> {
  return new Promise((resolve) => {
    const probe = createServer();
    probe.once("error", (error: NodeJS.ErrnoException) => {
      const holder = holderOf(port) ?? "a process ss -ltnp does not name to this user";
      resolve(
        error.code === "EADDRINUSE"
          ? `port ${String(port)} of ${SERVICE_HOST} is in use, held by ${holder}: run this in a network namespace of its own (scripts/in-own-network)`
          : `port ${String(port)} of ${SERVICE_HOST} cannot be listened on: ${error.message}`,
      );
    });
    probe.listen(port, SERVICE_HOST, () => probe.close(() => resolve(undefined)));
  });
}
