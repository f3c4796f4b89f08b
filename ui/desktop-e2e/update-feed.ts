// A loopback update feed on the address a development build of the program
// has built in (https://127.0.0.1:18444/updates/latest.json), presenting the
// committed development certificate that build trusts for the feed's host.
// It offers one release, whose package it signs here in minisign's format
// with the test-only development update key, as a real release is signed.
import { createHash, createPrivateKey, createPublicKey, sign } from "node:crypto";
import { readFileSync } from "node:fs";
import type { IncomingMessage, ServerResponse } from "node:http";
import { createServer } from "node:https";
import { arch, platform } from "node:process";
import { fileURLToPath } from "node:url";

import { developmentTls } from "../../tools/wallet-service/dev-cert";

export const FEED_HOST = "127.0.0.1";
export const FEED_PORT = 18444;
export const FEED_PATH = "/updates/latest.json";

const DEV_UPDATE_KEY_PATH = fileURLToPath(new URL("../../tests/data/dev-update-key.pem", import.meta.url));

export interface Release {
  readonly version: string;
  readonly notes: string;
  /** The installation package's bytes, which the feed serves beside the description. */
  readonly package: Uint8Array;
}

export interface RunningFeed {
  /** "GET /updates/latest.json ombrevale-desktop/1.0.76": method, path and User-Agent, in order. */
  readonly requests: string[];
  close(): Promise<void>;
}

/** The feed's key for the running system, as the program names its own ("linux-x86_64"). */
function feedPlatform(): string {
  const systems: Record<string, string> = { linux: "linux", win32: "windows", darwin: "darwin" };
  const processors: Record<string, string> = { x64: "x86_64", arm64: "aarch64", ia32: "i686", arm: "armv7" };
  return `${systems[platform] ?? platform}-${processors[arch] ?? arch}`;
}

/**
 * The whole minisign signature file of `data`, prehashed ("ED": Ed25519
 * over the BLAKE2b-512 of the data), with the key id minisign would give
 * the development key: the first 8 bytes of the SHA-256 of its public key.
 */
function minisignSignature(data: Uint8Array, fileName: string): string {
  const key = createPrivateKey(readFileSync(DEV_UPDATE_KEY_PATH, "utf8"));
  const publicKey = createPublicKey(key).export({ format: "der", type: "spki" }).subarray(-32);
  const keyId = createHash("sha256").update(publicKey).digest().subarray(0, 8);
  const signature = sign(null, createHash("blake2b512").update(data).digest(), key);
  const trusted = `timestamp:${String(Math.floor(Date.now() / 1000))}\tfile:${fileName}`;
  const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), key);
  return [
    "untrusted comment: signature from minisign secret key",
    Buffer.concat([Buffer.from("ED"), keyId, signature]).toString("base64"),
    `trusted comment: ${trusted}`,
    global.toString("base64"),
    "",
  ].join("\n");
}

/** Serves `release` until closed. */
export async function startUpdateFeed(release: Release): Promise<RunningFeed> {
  const origin = `https://${FEED_HOST}:${String(FEED_PORT)}`;
  const packagePath = `/updates/ombrevale-${release.version}.bin`;
  const signature = minisignSignature(release.package, packagePath.slice(packagePath.lastIndexOf("/") + 1));
  const description = JSON.stringify({
    version: release.version,
    notes: release.notes,
    pub_date: new Date().toISOString().replace(/\.\d+Z$/, "Z"),
    platforms: {
      [feedPlatform()]: {
        url: `${origin}${packagePath}`,
        // The feed carries the whole signature file as Base64.
        signature: Buffer.from(signature).toString("base64"),
      },
    },
  });
  const requests: string[] = [];
  const server = createServer(developmentTls(), (request: IncomingMessage, response: ServerResponse) => {
    const path = new URL(request.url ?? "/", origin).pathname;
    requests.push(`${request.method ?? "?"} ${path} ${request.headers["user-agent"] ?? "-"}`);
    if (request.method === "GET" && path === FEED_PATH) {
      response.writeHead(200, { "content-type": "application/json" }).end(description);
    } else if (request.method === "GET" && path === packagePath) {
      response.writeHead(200, { "content-type": "application/octet-stream" }).end(release.package);
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(FEED_PORT, FEED_HOST, () => resolve());
  });
  return {
    requests,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
