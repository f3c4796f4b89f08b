import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { afterEach, describe, expect, it, vi } from "vitest";

import { CONSENT_AGREEMENTS_MODULE, consentAgreements, termsJsonFile } from "./consent-agreements";

describe("the agreement data's file", () => {
  let folder: string | undefined;
  afterEach(() => {
    if (folder !== undefined) {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  it("is the one the native build names, without building another", () => {
    folder = mkdtempSync(path.join(tmpdir(), "terms-json-"));
    const named = path.join(folder, "consent-agreements.json");
    writeFileSync(named, "{}");
    const build = vi.fn(() => "/elsewhere.json");
    expect(termsJsonFile({ OMBREVALE_TERMS_JSON: named }, build)).toBe(named);
    expect(() => termsJsonFile({ OMBREVALE_TERMS_JSON: `${named}.missing` }, build)).toThrow(/does not exist/);
    expect(build).not.toHaveBeenCalled();
  });

  it.each([["unset", {}], ["blank", { OMBREVALE_TERMS_JSON: " " }]])("is built here when %s", (_case, environment) => {
    expect(termsJsonFile(environment, () => "/built/consent-agreements.json")).toBe("/built/consent-agreements.json");
  });

  it("is made once, for its module only", () => {
    const file = vi.fn(() => "/built/consent-agreements.json");
    const resolveId = consentAgreements(file).resolveId as (id: string) => string | null;
    expect(resolveId("./agreements")).toBeNull();
    expect(file).not.toHaveBeenCalled();
    expect(resolveId(CONSENT_AGREEMENTS_MODULE)).toBe("/built/consent-agreements.json");
    expect(resolveId(CONSENT_AGREEMENTS_MODULE)).toBe("/built/consent-agreements.json");
    expect(file).toHaveBeenCalledTimes(1);
  });
});
