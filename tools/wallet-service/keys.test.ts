// @vitest-environment node
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { describe, expect, it } from "vitest";

import { developmentTls } from "./dev-cert";
import { loadDevServerKeys, parseDevSeeds } from "./dev-keys";
import { startServer } from "./node-server";
import { privateAddress } from "./private-address";
import { publicKeyFromRaw, verifyTextSignature } from "./signatures";
import { newKeyPair, signText, testService } from "./test-support";
import { totpCodeAt } from "./totp";

const repoFile = (path: string) => fileURLToPath(new URL(`../../${path}`, import.meta.url));

describe("the development statement keys", () => {
  it("are the private halves of the keys a development build pins", () => {
    const cmake = readFileSync(repoFile("CMakeLists.txt"), "utf8");
    const keys = loadDevServerKeys();
    for (const name of ["A", "B", "C"] as const) {
      const pinned = new RegExp(`set\\(OMBREVALE_DEV_SERVER_KEY_${name} "([0-9a-f]{64})"\\)`).exec(cmake)?.[1];
      expect(keys[name].publicHex).toBe(pinned);
    }
  });

  it("sign what the pinned public key verifies", () => {
    const key = loadDevServerKeys().C;
    const publicText = Buffer.from(key.publicHex, "hex").toString("base64");
    const signature = key.sign("statement");
    expect(verifyTextSignature(publicText, "statement", signature)).toBe(true);
    expect(verifyTextSignature(publicText, "statement!", signature)).toBe(false);
    expect(() => publicKeyFromRaw(Buffer.from(key.publicHex, "hex"))).not.toThrow();
  });

  it("refuses a header without all three seeds", () => {
    expect(() => parseDevSeeds('kDevServerSeedAHex = "00"')).toThrow(/seed A/);
  });
});

describe("signature checks", () => {
  const key = newKeyPair();
  const signature = signText(key, "text");
  it.each<[string, string, string, boolean]>([
    ["the right key and text", key.publicText, signature, true],
    ["another key", newKeyPair().publicText, signature, false],
    ["a key without padding", key.publicText.slice(0, 43), signature, false],
    ["a signature without padding", key.publicText, signature.slice(0, 86), false],
    ["a signature of the wrong length", key.publicText, Buffer.alloc(63).toString("base64"), false],
    ["an empty signature", key.publicText, "", false],
  ])("%s", (_name, publicKey, sig, valid) => {
    expect(verifyTextSignature(publicKey, "text", sig)).toBe(valid);
  });
});

describe("private addresses", () => {
  // Vectors of the native wallet's own tests.
  it.each([
    ["wxWoBD+ejbLv9IyzSEZvhRpqyQM31HKMQqgLURVnREI=", "umbra1pa850prm38e47d2d2jskpj4custkkt3t6ypf3jd"],
    ["IH+T39USf8mBbh9i8RChhptM2jTuWpd/B3R6hoBiAzA=", "umbra1pf6tfepcagye20qtvg332p736gmxzuz5rdl2qcp"],
  ])("of %s is %s", (identity, address) => {
    expect(privateAddress(Buffer.from(identity, "base64"))).toBe(address);
  });
});

describe("authenticator codes", () => {
  // The SHA-1 vectors of the TOTP standard, cut to six digits.
  const secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
  it.each([
    [59, "287082"],
    [1111111109, "081804"],
    [1234567890, "005924"],
    [20000000000, "353130"],
  ])("at %i s is %s", (seconds, code) => {
    expect(totpCodeAt(secret, Math.floor(seconds / 30))).toBe(code);
  });
});

function hasOpenssl(): boolean {
  try {
    execFileSync("openssl", ["version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

describe("the development certificate", () => {
  it.skipIf(!hasOpenssl())("is for 127.0.0.1 only, good for years, and what the desktop build trusts", () => {
    const { cert } = developmentTls();
    const text = execFileSync("openssl", ["x509", "-noout", "-ext", "subjectAltName"], { input: cert }).toString();
    expect(text).toContain("IP Address:127.0.0.1");
    expect(text).not.toContain("DNS");
    const tenYears = String(10 * 365 * 24 * 3600);
    expect(() => execFileSync("openssl", ["x509", "-noout", "-checkend", tenYears], { input: cert })).not.toThrow();
    const cmake = readFileSync(repoFile("CMakeLists.txt"), "utf8");
    expect(cmake).toContain('set(OMBREVALE_DEV_SERVICE_CERTIFICATE "${CMAKE_SOURCE_DIR}/tests/data/dev-service-cert.pem")');
  });

  it("serves HTTPS on 127.0.0.1 with its key", async () => {
    const tls = developmentTls();
    const server = await startServer(testService().service, { port: 0, tls });
    try {
      expect(server.origin).toMatch(/^https:\/\/127\.0\.0\.1:\d+$/);
      const { request } = await import("node:https");
      const body = await new Promise<string>((resolve, reject) => {
        request(`${server.origin}/api/healthz`, { ca: tls.cert }, (res) => {
          let data = "";
          res.on("data", (chunk: Buffer) => (data += chunk.toString()));
          res.on("end", () => resolve(data));
        })
          .on("error", reject)
          .end();
      });
      expect(body).toBe('{"ok":true}');
    } finally {
      await server.close();
    }
  });
});
