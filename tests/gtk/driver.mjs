// What the checks that drive the desktop program through WebKitWebDriver
// share: the driver with the program's printed lines, bounded calls, and
// the program's processes.
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:net";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Bounds on the driver's answers, far above their usual second: beside the
// other tests on a busy machine the program answers slowly.
export const SESSION_LIMIT = 90000;
export const CALL_LIMIT = 60000;
// The limit of a wait for something a check then reads: a hang guard, many
// times what it takes on a quiet machine, so that only what never comes fails.
export const HANG_LIMIT = 120000;
// Polls `probe` every 50 ms until it answers something other than undefined;
// undefined once `ms` have passed.
export const until = async (probe, ms = HANG_LIMIT) => {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value !== undefined || Date.now() > deadline) return value;
    await sleep(50);
  }
};
export const withTimeout = (promise, ms, what) =>
  Promise.race([promise, sleep(ms).then(() => { throw new Error(`${what} timed out`); })]);

const freePort = () => new Promise((resolve) => {
  const server = createServer();
  server.listen(0, "127.0.0.1", () => { const { port } = server.address(); server.close(() => resolve(port)); });
});

// A WebKitWebDriver of this check's own. The programs it starts inherit its
// streams: what they print is echoed and kept line by line in `printed`;
// `waitFor` polls it for a line matching `pattern` after line `after`.
export async function startDriver() {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: ["ignore", "pipe", "pipe"] });
  const printed = [];
  for (const stream of [driver.stdout, driver.stderr]) {
    let rest = "";
    stream.on("data", (chunk) => {
      process.stdout.write(chunk);
      const lines = (rest + chunk).split("\n");
      rest = lines.pop();
      printed.push(...lines);
    });
  }
  const waitFor = (pattern, after = 0, ms = HANG_LIMIT) =>
    until(() => printed.slice(after).find((line) => pattern.test(line)), ms);
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try { await fetch(`${base}/status`); break; } catch { await sleep(50); }
  }
  return { driver, base, printed, waitFor };
}

const read = (pid, file) => { try { return readFileSync(`/proc/${pid}/${file}`, "utf8"); } catch { return ""; } };
const parentOf = (pid) => read(pid, "stat").replace(/^.*\) /s, "").split(" ")[1];

// The processes of `program` that `driver` started, and their WebKit web
// processes. Checks run side by side with the same program and arguments,
// so a program is known by its ancestry alone: a signal sent to another
// check's program would end or crash it.
export function programProcesses(driver, program) {
  const all = readdirSync("/proc").filter((name) => /^\d+$/.test(name));
  const fromDriver = (pid) => {
    for (let at = pid, hops = 0; at && at !== "0" && hops < 8; at = parentOf(at), hops++) {
      if (at === String(driver.pid)) return true;
    }
    return false;
  };
  const main = all.filter((pid) => read(pid, "cmdline").startsWith(program) && fromDriver(pid));
  const web = all.filter((pid) => main.includes(parentOf(pid)) && read(pid, "comm").startsWith("WebKitWebProces"));
  const threads = (pid) => Number((/^Threads:\s+(\d+)/m.exec(read(pid, "status")) || [])[1]);
  return { main, web, threads };
}
