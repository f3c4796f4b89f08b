// @vitest-environment node
import { describe, expect, it } from "vitest";

import { call, signIn, testService } from "./test-support";

const PACKAGES = "/api/auth/recovery-packages";

describe("recovery packages", () => {
  it("stores, lists, reads and deletes the signed-in wallet's packages, and no other wallet's", async () => {
    const { service } = testService();
    const alice = await signIn(service);
    const bob = await signIn(service);
    const created = await call(service, "POST", PACKAGES, { token: alice.token, body: { version: 1, ciphertext: "sealed-1" } });
    expect(created.status).toBe(201);
    const id = String(created.json?.id);

    const listed = await call(service, "GET", PACKAGES, { token: alice.token });
    expect(listed.json).toEqual([{ id, createdAt: created.json?.createdAt }]);
    expect((await call(service, "GET", PACKAGES, { token: bob.token })).json).toEqual([]);

    expect((await call(service, "GET", `${PACKAGES}/${id}`, { token: alice.token })).json?.ciphertext).toBe("sealed-1");
    expect((await call(service, "GET", `${PACKAGES}/${id}`, { token: bob.token })).status).toBe(404);
    expect((await call(service, "DELETE", `${PACKAGES}/${id}`, { token: bob.token })).status).toBe(404);
    expect((await call(service, "DELETE", `${PACKAGES}/${id}`, { token: alice.token })).status).toBe(200);
    expect((await call(service, "GET", PACKAGES, { token: alice.token })).json).toEqual([]);
  });

  it.each([
    ["no bearer", undefined, { version: 1, ciphertext: "x" }, 401],
    ["another version", "token", { version: 2, ciphertext: "x" }, 400],
    ["an empty package", "token", { version: 1, ciphertext: " " }, 400],
  ] as const)("refuses %s", async (_name, token, body, status) => {
    const { service } = testService();
    const { token: real } = await signIn(service);
    const reply = await call(service, "POST", PACKAGES, { token: token === undefined ? undefined : real, body });
    expect(reply.status).toBe(status);
  });
});
