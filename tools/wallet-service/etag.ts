import { createHash } from "node:crypto";

import type { ServiceRequest, ServiceResponse } from "./http";

function entityTag(body: string): string {
  return `"${createHash("sha256").update(body).digest("base64url").slice(0, 27)}"`;
}

function matches(ifNoneMatch: string, tag: string): boolean {
  return ifNoneMatch
    .split(",")
    .map((candidate) => candidate.trim().replace(/^W\//, ""))
    .some((candidate) => candidate === "*" || candidate === tag);
}

/**
 * Tags every successful read with its content, and answers 304 without a
 * body when the reader already holds that content.
 */
export function withEntityTag(request: ServiceRequest, response: ServiceResponse): ServiceResponse {
  if (request.method !== "GET" || response.status !== 200) {
    return response;
  }
  const tag = entityTag(response.body);
  const headers = { ...response.headers, etag: tag };
  const ifNoneMatch = request.headers["if-none-match"];
  if (ifNoneMatch !== undefined && matches(ifNoneMatch, tag)) {
    return { status: 304, headers, body: "" };
  }
  return { ...response, headers };
}
