// Starts the development wallet service on https://127.0.0.1:18443, the
// address a development build of the desktop program trusts, with the
// committed development certificate (dev-cert.ts) that build trusts for it.
// Run it with tools/wallet-service/run.
//
//   --port N          another port
//   --origin ORIGIN   one more page origin allowed to call (for a browser on a dev server)
//   --fund SATS       a confirmed output of SATS on the development network for
//                     each wallet's Bitcoin account when it registers (repeatable)
//
// OMBREVALE_DEV_SERVICE_FAULTS may hold a JSON object of faults by endpoint,
// such as {"POST /auth/challenge": {"status": 503, "times": 2}}.
import { parseArgs } from "node:util";

import { developmentTls } from "./dev-cert";
import type { Fault } from "./faults";
import { startServer } from "./node-server";
import { APPLICATION_ORIGIN, createWalletService } from "./service";

const { values } = parseArgs({
  options: {
    port: { type: "string", default: "18443" },
    origin: { type: "string", multiple: true, default: [] },
    fund: { type: "string", multiple: true, default: [] },
  },
});

const service = createWalletService({
  allowedOrigins: [APPLICATION_ORIGIN, ...values.origin],
  fundOnRegistration: values.fund.map((sats) => {
    if (!/^[1-9]\d{0,15}$/.test(sats)) {
      throw new Error(`--fund takes whole sats: ${sats}`);
    }
    return BigInt(sats);
  }),
  onRequest: ({ method, endpoint, status, ms }) => {
    console.log(`${method} ${endpoint} ${String(status)} ${String(ms)}ms`);
  },
});

const faults = process.env.OMBREVALE_DEV_SERVICE_FAULTS;
if (faults) {
  for (const [endpoint, fault] of Object.entries(JSON.parse(faults) as Record<string, Fault>)) {
    service.faults.set(endpoint, { times: Number.POSITIVE_INFINITY, ...fault });
  }
}

const server = await startServer(service, { port: Number(values.port), tls: developmentTls() });
console.log(`wallet service listening on ${server.origin}/api`);

const stop = () => {
  void server.close().then(() => process.exit(0));
};
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
