// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../i18n";
import type { FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { copySecret, secretCopyRefusal } from "./secret-clipboard";
import { SECRET_COPY_TEXTS, secretCopyTexts } from "./secret-copy-texts";

describe("the secret clipboard", () => {
  let fake: FakePageApi;
  let uninstall: () => void;
  beforeEach(() => {
    fake = createFakePageApi();
    uninstall = installFakePageApi(fake);
  });
  afterEach(() => uninstall());

  it("hands the text to the program and passes its refusal on unchanged", async () => {
    await copySecret("key-1");
    fake.handleCopy(() => {
      // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
      throw "copy refused: no wallet is unlocked";
    });
    await expect(copySecret("key-2")).rejects.toBe("copy refused: no wallet is unlocked");
    expect(fake.copies).toEqual(["key-1", "key-2"]);
  });

  it.each([
    ["copy refused: a secret is copied only right after the user's own click, or Enter or Space, in the window", "needsInput"],
    ["copy refused: no wallet is unlocked", "locked"],
    ["copy refused: no wallet is unlocked.", undefined],
    ["the clipboard is unavailable", undefined],
    [new Error("copy refused: no wallet is unlocked"), undefined],
    [undefined, undefined],
  ])("reads the refusal %j as %s", (failure, refusal) => {
    expect(secretCopyRefusal(failure)).toBe(refusal);
  });
});

describe("the secret-copy texts", () => {
  const english = SECRET_COPY_TEXTS["en-US"];

  it.each(SUPPORTED_LOCALES)("%s has all three, none blank", (locale) => {
    const texts = SECRET_COPY_TEXTS[locale] as Readonly<Record<string, string>> | undefined;
    expect(Object.keys(texts ?? {})).toEqual(Object.keys(english));
    for (const text of Object.values(texts ?? {})) {
      expect(text.trim()).not.toBe("");
    }
  });

  it("are translated wherever the language is not English", () => {
    for (const locale of SUPPORTED_LOCALES.filter((code) => !code.startsWith("en"))) {
      const texts = secretCopyTexts(locale);
      for (const key of Object.keys(english) as (keyof typeof english)[]) {
        expect(texts[key], `${locale}.${key}`).not.toBe(english[key]);
      }
    }
  });
});
