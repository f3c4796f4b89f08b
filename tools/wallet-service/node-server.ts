import { createServer as createHttpServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import type { AddressInfo } from "node:net";

import { errorResponse, type ServiceRequest, type ServiceResponse } from "./http";
import type { WalletService } from "./service";

/** The largest request body the service reads; larger ones are refused unread. */
export const MAX_BODY_BYTES = 64 * 1024;

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "::1", "localhost"]);

export interface ServerOptions {
  /** A loopback address; 127.0.0.1 by default. */
  readonly host?: string;
  /** 0 picks a free port. */
  readonly port: number;
  /** PEM texts; without them the server speaks plain HTTP (tests only). */
  readonly tls?: { readonly key: string; readonly cert: string };
}

export interface RunningServer {
  /** The origin it answers on, such as https://127.0.0.1:18443. */
  readonly origin: string;
  close(): Promise<void>;
}

class BodyTooLarge extends Error {}

// A body over the limit is read to its end but not kept, so the client
// still receives the refusal rather than a closed connection.
function readBody(message: IncomingMessage): Promise<string> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    message.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size <= MAX_BODY_BYTES) {
        chunks.push(chunk);
      }
    });
    message.on("end", () => {
      if (size > MAX_BODY_BYTES) {
        reject(new BodyTooLarge());
      } else {
        resolve(Buffer.concat(chunks).toString("utf8"));
      }
    });
    message.on("error", reject);
  });
}

async function toServiceRequest(message: IncomingMessage): Promise<ServiceRequest> {
  const url = new URL(message.url ?? "/", "http://service.invalid");
  const headers: Record<string, string> = {};
  for (const [name, value] of Object.entries(message.headers)) {
    if (value !== undefined) {
      headers[name] = Array.isArray(value) ? value.join(", ") : value;
    }
  }
  return {
    method: message.method ?? "GET",
    path: url.pathname,
    query: url.searchParams,
    headers,
    body: await readBody(message),
  };
}

function send(res: ServerResponse, reply: ServiceResponse): void {
  res.writeHead(reply.status, reply.headers);
  res.end(reply.body === "" ? undefined : reply.body);
}

/** Serves the service on a loopback address until closed. */
export async function startServer(service: WalletService, options: ServerOptions): Promise<RunningServer> {
  const host = options.host ?? "127.0.0.1";
  if (!LOOPBACK_HOSTS.has(host)) {
    throw new Error(`the development service listens on loopback addresses only, not ${host}`);
  }
  const listener = (message: IncomingMessage, res: ServerResponse) => {
    toServiceRequest(message)
      .then((request) => service.handle(request))
      .then(
        (reply) => send(res, reply),
        (error: unknown) =>
          send(
            res,
            error instanceof BodyTooLarge
              ? errorResponse(413, "BODY_TOO_LARGE", "request body is too large")
              : errorResponse(500, "INTERNAL", "internal error"),
          ),
      );
  };
  const server: Server = options.tls
    ? createHttpsServer({ key: options.tls.key, cert: options.tls.cert }, listener)
    : createHttpServer(listener);
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port, host, () => resolve());
  });
  const { port } = server.address() as AddressInfo;
  const shownHost = host.includes(":") ? `[${host}]` : host;
  return {
    origin: `${options.tls ? "https" : "http"}://${shownHost}:${String(port)}`,
    close: () =>
      new Promise<void>((resolve, reject) => {
        server.closeAllConnections();
        server.close((error) => (error ? reject(error) : resolve()));
      }),
  };
}
