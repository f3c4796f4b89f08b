// Of the interface's own code, only the bridge reaches the page API the
// desktop program injects (test support stands in for it and may name it).
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";

import { expect, it } from "vitest";

const root = join(import.meta.dirname, "..", "..");
const pageApiName = ["_", "_WEBVIEW_", "_"].join("");
const bridge = "src/native/native-wallet.ts";

function* files(folder: string): Generator<string> {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) {
      yield* files(path);
    } else {
      yield relative(root, path).split("\\").join("/");
    }
  }
}

const isTestSupport = (path: string) =>
  path.startsWith("src/testing/") || /\.test\.tsx?$/.test(path);

it("no module but the bridge names the page API", () => {
  const shipped = [...files(join(root, "src")), ...files(join(root, "public")), "index.html"].filter(
    (path) => !isTestSupport(path),
  );
  const naming = shipped.filter((path) =>
    readFileSync(join(root, path), "latin1").includes(pageApiName),
  );
  expect(shipped).toContain(bridge);
  expect(naming).toEqual([bridge]);
});
