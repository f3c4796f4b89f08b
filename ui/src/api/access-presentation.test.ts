import { describe, expect, it } from "vitest";

import {
  AccessLoginError,
  accessPresentationKey,
  bodyKeyForServiceCode,
  titleKeyForBodyKey,
} from "./access-presentation";
import { ACCESS_TEXT_KEYS, ACCESS_TEXTS_EN, type AccessTextKey } from "./access-texts";
import { ApiError } from "./custom-fetch-errors";
import { accessText } from "../i18n/access-texts";
import { ApiRuntimeError, type ApiRuntimeErrorKind } from "./runtime-error";

function runtimeError(
  kind: ApiRuntimeErrorKind,
  status?: number,
  payload?: unknown,
  code?: string,
  message = "m",
): ApiRuntimeError {
  return new ApiRuntimeError(kind, message, { endpoint: "/api/x", status, payload }, code);
}

function apiError(status: number, data: unknown): ApiError {
  return new ApiError(new Response(null, { status }), data, "GET", "/api/x");
}

describe("accessPresentationKey", () => {
  // One row per rule, in the order the rules are tried; the later rows also
  // show that an earlier rule wins over a later one.
  it.each<[string, unknown, AccessTextKey]>([
    // 1. The error's own key.
    ["an access login error", new AccessLoginError("mfa"), "mfa"],
    // 2. No usable reply, or a status that means the service is unavailable.
    ["an unreachable service", runtimeError("API_UNREACHABLE"), "serviceBody"],
    ["unexpected content, even with a region code", runtimeError("UNEXPECTED_CONTENT_TYPE", 200, undefined, "UK_REGION_BLOCKED"), "serviceBody"],
    ["a 404 rejection", runtimeError("REQUEST_REJECTED", 404, {}), "serviceBody"],
    ["a 408", runtimeError("REQUEST_REJECTED", 408, {}), "serviceBody"],
    ["a 429 with a region code", runtimeError("REQUEST_REJECTED", 429, { code: "REGION_UNAVAILABLE" }), "serviceBody"],
    ["a 503 from the generated client", apiError(503, "down"), "serviceBody"],
    // 3. Access codes, from the payload first, else the error's own code.
    ["a UK block", runtimeError("REQUEST_REJECTED", 451, { code: "UK_REGION_BLOCKED" }), "regionBody"],
    ["an unavailable region, on a 403", runtimeError("AUTHENTICATION_FAILED", 403, { code: "REGION_UNAVAILABLE" }), "regionBody"],
    ["a proxy block", apiError(403, { code: "VPN_PROXY_BLOCKED" }), "connectionBody"],
    ["an unverified region", runtimeError("REQUEST_REJECTED", 400, { code: "REGION_UNVERIFIED" }), "serviceBody"],
    ["an unverified connection, from the error's code", runtimeError("REQUEST_REJECTED", 400, [], "VPN_STATUS_UNVERIFIED"), "serviceBody"],
    ["an unavailable connection policy", Object.assign(new Error("x"), { code: "VPN_POLICY_UNAVAILABLE" }), "serviceBody"],
    // 4. Authentication failures.
    ["a 401", runtimeError("AUTHENTICATION_FAILED", 401, { code: "SESSION_INVALID" }), "authBody"],
    ["a generated 403", apiError(403, "forbidden"), "authBody"],
    // 5. Network failures and aborts.
    ["a failed fetch", new TypeError("whatever"), "serviceBody"],
    ["an abort", new DOMException("stop", "AbortError"), "serviceBody"],
    ["a time-out", new DOMException("The request timed out", "TimeoutError"), "serviceBody"],
    // 6. Messages that are one of the four body texts.
    ["the region text", new Error(ACCESS_TEXTS_EN.regionBody), "regionBody"],
    ["the connection text as a string", ACCESS_TEXTS_EN.connectionBody, "connectionBody"],
    ["the auth text behind Error:", `Error: ${ACCESS_TEXTS_EN.authBody}`, "authBody"],
    ["the service text, a 400 rejection", runtimeError("REQUEST_REJECTED", 400, {}, undefined, ACCESS_TEXTS_EN.serviceBody), "serviceBody"],
    // 7. Messages that name a service failure.
    ["unexpected content", new Error("ombrevale api returned unexpected content at /api/x"), "serviceBody"],
    ["an insecure connection", new Error("Ombrevale could not connect securely to the service"), "serviceBody"],
    ["a rejected 502", new Error("Ombrevale API rejected /api/x with HTTP 502."), "serviceBody"],
    ["a rejected 404", new Error("Ombrevale API rejected /api/x with HTTP 404."), "serviceBody"],
    ["an invalid access status", new Error("Invalid wallet access status"), "serviceBody"],
    ["region verification", new Error("Region verification is unavailable"), "serviceBody"],
    ["the whole word timeout", "TIMEOUT", "serviceBody"],
    ["Failed to fetch", new Error("Failed to fetch"), "serviceBody"],
    ["NetworkError", new Error("NetworkError when attempting to fetch resource."), "serviceBody"],
    ["Load failed", new Error("Load failed"), "serviceBody"],
    // 8. Everything else.
    ["a rejected 400", new Error("Ombrevale API rejected /api/x with HTTP 400."), "authBody"],
    ["a rejected 5000", new Error("Ombrevale API rejected /api/x with HTTP 5000."), "authBody"],
    ["timeout inside a sentence", new Error("connect timeout"), "authBody"],
    ["a 409 rejection", runtimeError("REQUEST_REJECTED", 409, { walletId: "w" }), "authBody"],
    ["a value that is no error", 42, "authBody"],
    ["nothing", undefined, "authBody"],
  ])("%s gives %s", (_name, error, key) => {
    expect(accessPresentationKey(error)).toBe(key);
  });
});

describe("access texts", () => {
  it("maps service codes to body keys and body keys to title keys", () => {
    expect(
      ["UK_REGION_BLOCKED", "REGION_UNAVAILABLE", "VPN_PROXY_BLOCKED", "REGION_UNVERIFIED", "ANY"].map(
        bodyKeyForServiceCode,
      ),
    ).toEqual(["regionBody", "regionBody", "connectionBody", "serviceBody", "serviceBody"]);
    expect(
      (["regionBody", "connectionBody", "serviceBody", "authBody", "mfa"] as const).map(titleKeyForBodyKey),
    ).toEqual(["regionTitle", "connectionTitle", "serviceTitle", "authTitle", "authTitle"]);
  });

  it("gives an access login error the English text of its key", () => {
    const error = new AccessLoginError("regionBody");
    expect([error.name, error.message]).toEqual(["AccessLoginError", ACCESS_TEXTS_EN.regionBody]);
  });

  it("has a text for all fourteen keys, falling back to US English", () => {
    expect(ACCESS_TEXT_KEYS).toHaveLength(14);
    for (const key of ACCESS_TEXT_KEYS) {
      expect(accessText("xx", key)).toBe(ACCESS_TEXTS_EN[key]);
      expect(accessText("en-CA", key)).toBe(accessText("en-US", key));
    }
  });
});
