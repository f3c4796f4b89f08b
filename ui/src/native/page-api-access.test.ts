// Only the bridge reaches the page API the desktop program injects; the
// test fakes are the one other place that names it (to stand in for it).
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";

import { expect, it } from "vitest";

const root = join(import.meta.dirname, "..", "..");
const pageApiName = ["_", "_WEBVIEW_", "_"].join("");
const allowed = new Set([
  "src/native/native-wallet.ts",
  "src/testing/fake-page-api.ts",
  "e2e/support/fake-page-api.ts",
  "eslint.config.js",
]);

function* files(folder: string): Generator<string> {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) {
      yield* files(path);
    } else {
      yield path;
    }
  }
}

it("no other file names the page API", () => {
  const sources = ["src", "e2e", "scripts", "public"].flatMap((folder) => [
    ...files(join(root, folder)),
  ]);
  sources.push(join(root, "index.html"));
  const offenders = sources
    .map((path) => relative(root, path).split("\\").join("/"))
    .filter((path) => !allowed.has(path))
    .filter((path) => readFileSync(join(root, path), "latin1").includes(pageApiName));
  expect(sources.length).toBeGreaterThan(5);
  expect(offenders).toEqual([]);
});
