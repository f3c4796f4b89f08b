// Drives the desktop program's test build end to end, under the display
// xvfb-run gives, through WebKitWebDriver, against the development wallet
// service started here on the origin the program has built in. Each
// scenario starts the program from fresh per-user folders; each leaves a
// screenshot of its end state.
//
//   tsx desktop-e2e/run.ts --program PATH --ui-dist DIR --out DIR [--only NAME]...
//
// PATH is ombrevale-desktop-test, DIR the built interface it embeds; OUT
// receives e2e-screenshots/*.png and a scratch folder with each start's
// output. Prints one line per check and "N passed, N failed" last; exits 0
// only when every check passed.
import { mkdirSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";

import { overviewScenarios } from "./overview-scenarios";
import { renewalScenarios } from "./renewal-scenarios";
import { routeScenarios } from "./route-scenarios";
import { scenarios } from "./scenarios";
import { sendScenarios } from "./send-scenarios";
import { settingsScenarios } from "./settings-scenarios";
import type { ScenarioContext } from "./scenarios";
import { portInUse, SERVICE_PORT, startService } from "./service";
import { FEED_PORT } from "./update-feed";

const { values } = parseArgs({
  options: {
    program: { type: "string" },
    "ui-dist": { type: "string" },
    out: { type: "string" },
    only: { type: "string", multiple: true, default: [] },
  },
});
if (!values.program || !values["ui-dist"] || !values.out) {
  console.error("usage: run.ts --program PATH --ui-dist DIR --out DIR [--only NAME]...");
  process.exit(2);
}
const out = resolve(values.out);
const screenshots = join(out, "e2e-screenshots");
const scratch = join(out, "e2e-scratch");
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
  for (const scenario of [...scenarios, ...settingsScenarios, ...overviewScenarios, ...renewalScenarios, ...sendScenarios, ...routeScenarios]) {
    if (values.only.length > 0 && !values.only.includes(scenario.name)) {
      continue;
    }
    try {
      await scenario.run(context);
    } catch (error) {
      check(false, `${scenario.name}: runs to its end`, error instanceof Error ? error.message : String(error));
      console.log(`  (the program's output is in ${join(scratch, `${scenario.name}.log`)})`);
    }
  }
} finally {
  await service.close();
}
console.log(`${String(passed)} passed, ${String(failed)} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
