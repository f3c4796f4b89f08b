// Drives the desktop program's test build end to end, under the display
// xvfb-run gives, through WebKitWebDriver, against the development wallet
// service started here on the origin the program has built in. Each
// scenario starts the program from fresh per-user folders; each leaves a
// screenshot of its end state.
//
//   tsx desktop-e2e/run.ts --program PATH --ui-dist DIR --out DIR [--only NAME]... [--shard K/N]
//
// PATH is ombrevale-desktop-test, DIR the built interface it embeds; OUT
// receives e2e-screenshots/*.png and a scratch folder with each start's
// output. With --shard only the K-th of N shares of the scenarios runs (its
// own scratch folder), so that N runs, each in a network and display of its
// own, take the scenarios between them. Prints one line per check, each
// scenario's time, and "N passed, N failed" last; exits 0 only when every
// check passed.
import { mkdirSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";

import { overviewScenarios } from "./overview-scenarios";
import { privateScenarios } from "./private-scenarios";
import { renewalScenarios } from "./renewal-scenarios";
import { routeScenarios } from "./route-scenarios";
import { scenarios } from "./scenarios";
import { screenTextScenarios } from "./screen-text-scenarios";
import { sendScenarios } from "./send-scenarios";
import { settingsScenarios } from "./settings-scenarios";
import type { ScenarioContext } from "./scenarios";
import { portInUse, SERVICE_PORT, startService } from "./service";
import { parseShard, shareOf } from "./shards";
import { FEED_PORT } from "./update-feed";

const { values } = parseArgs({
  options: {
    program: { type: "string" },
    "ui-dist": { type: "string" },
    out: { type: "string" },
    only: { type: "string", multiple: true, default: [] },
    shard: { type: "string", default: "1/1" },
  },
});
const shard = parseShard(values.shard);
if (!values.program || !values["ui-dist"] || !values.out || shard === undefined) {
  console.error("usage: run.ts --program PATH --ui-dist DIR --out DIR [--only NAME]... [--shard K/N]");
  process.exit(2);
}
const out = resolve(values.out);
const screenshots = join(out, "e2e-screenshots");
const scratch = join(out, shard.count === 1 ? "e2e-scratch" : `e2e-scratch-${String(shard.index)}`);
rmSync(scratch, { recursive: true, force: true });
mkdirSync(screenshots, { recursive: true });
mkdirSync(scratch, { recursive: true });

let passed = 0;
let failed = 0;
const check = (ok: boolean, name: string, detail = "") => {
  if (ok) {
    passed++;
  } else {
    failed++;
  }
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? `: ${detail}` : ""}`);
};

for (const port of [SERVICE_PORT, FEED_PORT]) {
  const refusal = await portInUse(port);
  if (refusal !== undefined) {
    console.error(`desktop-e2e: ${refusal}`);
    process.exit(1);
  }
}
const service = await startService();
try {
  const context: ScenarioContext = {
    program: resolve(values.program),
    uiDist: resolve(values["ui-dist"]),
    screenshots,
    scratch,
    service,
    check,
  };
  const all = [
    ...scenarios,
    ...settingsScenarios,
    ...overviewScenarios,
    ...renewalScenarios,
    ...sendScenarios,
    ...privateScenarios,
    ...routeScenarios,
    ...screenTextScenarios,
  ];
  for (const scenario of shareOf(all, shard)) {
    if (values.only.length > 0 && !values.only.includes(scenario.name)) {
      continue;
    }
    const started = performance.now();
    try {
      await scenario.run(context);
    } catch (error) {
      check(false, `${scenario.name}: runs to its end`, error instanceof Error ? error.message : String(error));
      console.log(`  (the program's output is in ${join(scratch, `${scenario.name}.log`)})`);
    }
    console.log(`-- ${scenario.name}: ${((performance.now() - started) / 1000).toFixed(0)} s`);
  }
} finally {
  await service.close();
}
console.log(`${String(passed)} passed, ${String(failed)} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
