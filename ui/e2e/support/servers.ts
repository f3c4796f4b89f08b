// Loopback HTTP servers for the browser checks: the built interface served
// as the desktop program serves it (its files, the start page for any other
// path, the content-security policy on every answer), and plain servers that
// stand for other origins and count what reaches them.
import { readFileSync, statSync } from "node:fs";
import type { IncomingMessage, Server, ServerResponse } from "node:http";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, sep } from "node:path";

export const uiRoot = join(import.meta.dirname, "..", "..");
export const repoRoot = join(uiRoot, "..");

/** The built interface: OMBREVALE_UI_DIST when set (the native build's copy), else ui/dist. */
export function builtInterface(): string {
  const folder = process.env.OMBREVALE_UI_DIST ?? join(uiRoot, "dist");
  try {
    statSync(join(folder, "index.html"));
  } catch {
    throw new Error(`${folder} holds no built interface: run npm run build in ui/ first`);
  }
  return folder;
}

/** The program's policy text with its two placeholders filled. */
export function contentSecurityPolicy(serviceOrigin: string): string {
  return readFileSync(join(repoRoot, "config", "content-security-policy.txt"), "utf8")
    .trim()
    .replace("{script_hashes}", "")
    .replace("{service_origin}", serviceOrigin);
}

const types: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".txt": "text/plain; charset=utf-8",
  ".json": "application/json",
};

export interface TestServer {
  origin: string;
  /** Paths requested so far, with their methods ("POST /submit"). */
  readonly requests: string[];
  close(): Promise<void>;
}

async function listen(
  handler: (request: IncomingMessage, response: ServerResponse) => void,
): Promise<TestServer> {
  const requests: string[] = [];
  const server: Server = createServer((request, response) => {
    requests.push(`${request.method ?? "GET"} ${request.url ?? "/"}`);
    handler(request, response);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

/** The origin the native bridge takes for the desktop program's own, as built in. */
const PROGRAM_ORIGIN = JSON.stringify(
  (JSON.parse(readFileSync(join(repoRoot, "config", "app-origin.json"), "utf8")) as { appOrigin: string }).appOrigin,
);

export interface ServeOptions {
  /**
   * Serve the interface as the program's own page: the native bridge is told
   * that this server's origin is the program's, so that a page API put into
   * the page makes it the desktop program for the interface.
   */
  readonly asProgram?: boolean;
}

/** Serves folder as the program does, with policy on every answer. */
export function serveInterface(folder: string, policy: string, options: ServeOptions = {}): Promise<TestServer> {
  return listen((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname);
    let file = normalize(join(folder, path));
    if (!file.startsWith(folder + sep) || !isFile(file)) {
      file = join(folder, "index.html");
    }
    response.writeHead(200, {
      "Content-Type": types[extname(file)] ?? "application/octet-stream",
      "Content-Security-Policy": policy,
    });
    let body = readFileSync(file);
    if (options.asProgram && /[\\/]native-wallet-[\w-]+\.js$/.test(file)) {
      const origin = JSON.stringify(`http://${request.headers.host ?? ""}`);
      body = Buffer.from(body.toString("utf8").replace(PROGRAM_ORIGIN, origin));
    }
    response.end(body);
  });
}

function isFile(path: string): boolean {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

/**
 * Another origin that would answer anything: any page may read it (so only
 * the policy can stop a fetch), pages given by path are served as HTML, and
 * everything else is a small JSON answer.
 */
export function serveOtherOrigin(pages: Record<string, string> = {}): Promise<TestServer> {
  return listen((request, response) => {
    const path = new URL(request.url ?? "/", "http://x").pathname;
    const page = pages[path];
    response.writeHead(200, {
      "Access-Control-Allow-Origin": "*",
      "Content-Type": page === undefined ? "application/json" : "text/html; charset=utf-8",
    });
    response.end(page ?? '{"reached":true}');
  });
}
