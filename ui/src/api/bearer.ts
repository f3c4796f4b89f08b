const BEARER_PREFIX = "Bearer ";

/** The token of an "authorization" header that carries a bearer token, else undefined. */
export function bearerToken(headers: Headers): string | undefined {
  const value = headers.get("authorization");
  if (value === null || !value.startsWith(BEARER_PREFIX)) {
    return undefined;
  }
  const token = value.slice(BEARER_PREFIX.length);
  return token === "" ? undefined : token;
}

export function bearerHeader(token: string): string {
  return BEARER_PREFIX + token;
}
