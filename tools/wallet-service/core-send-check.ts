// The development service's send path against the desktop's real security
// core, through the command harness (build/ombrevale-ipc): the core exports
// the wallet's Bitcoin account, which the service registers and funds; the
// service prepares a PSBT and an approval signed by key C; the core mints a
// capability for the binding, signs the PSBT under the service's token, and
// the service accepts the signatures. The refusals on both sides are checked
// too. No window, no network: the service runs in this process.
//
//   tsx tools/wallet-service/core-send-check.ts --harness PATH --scratch DIR
//
// Prints one line per check and "N passed, N failed" last.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync } from "node:fs";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { parseArgs } from "node:util";

import { accountRegistration } from "../../ui/src/api/account-registration";
import type { PublicBitcoinAccount } from "../../ui/src/native/native-wallet";
import { createWalletService } from "./service";
import { call, type Reply } from "./test-support";

const { values } = parseArgs({ options: { harness: { type: "string" }, scratch: { type: "string" } } });
if (!values.harness || !values.scratch) {
  console.error("usage: core-send-check.ts --harness PATH --scratch DIR");
  process.exit(2);
}

const PASSWORD = "Correct-Horse-7-Battery";
const RECIPIENT = "bcrt1q6rz28mcfaxtmd6v789l9rrlrusdprr9pz3cppk";

interface HarnessReply {
  readonly ok?: unknown;
  readonly error?: string;
}

/**
 * The harness over a fresh vault, with its own HOME and XDG folders: one
 * command at a time, each answered by one line.
 */
function startHarness(path: string, folder: string) {
  const env: Record<string, string> = {};
  for (const [name, sub] of [["HOME", "home"], ["XDG_DATA_HOME", "data"], ["XDG_CONFIG_HOME", "config"], ["XDG_CACHE_HOME", "cache"]]) {
    env[name ?? ""] = join(folder, sub ?? "");
    mkdirSync(join(folder, sub ?? ""), { recursive: true, mode: 0o700 });
  }
  const child = spawn(path, [join(folder, "ombrevale-vault.json")], {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, ...env },
  });
  const waiting: ((reply: HarnessReply) => void)[] = [];
  createInterface({ input: child.stdout }).on("line", (line) => {
    const parsed = JSON.parse(line) as HarnessReply & { event?: string };
    if (parsed.event === undefined) {
      waiting.shift()?.(parsed);
    }
  });
  return {
    invoke: (cmd: string, args: Record<string, unknown>) =>
      new Promise<HarnessReply>((done) => {
        waiting.push(done);
        child.stdin.write(`${JSON.stringify({ cmd, args })}\n`);
      }),
    stop: () => child.stdin.end(),
  };
}

let passed = 0;
let failed = 0;
function check(ok: boolean, name: string, detail = ""): void {
  if (ok) {
    passed += 1;
  } else {
    failed += 1;
  }
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${ok || detail === "" ? "" : `: ${detail}`}`);
}

const scratch = resolve(values.scratch);
mkdirSync(scratch, { recursive: true });
const core = startHarness(resolve(values.harness), mkdtempSync(join(scratch, "core-send-")));
try {
  const created = (await core.invoke("create_wallet", { password: PASSWORD, passwordConfirmation: PASSWORD, walletName: "Send" }))
    .ok as { wallet: { wallet_id: string }; recovery_words: string[]; verification_indices: number[] };
  await core.invoke("verify_recovery_words", {
    walletId: created.wallet.wallet_id,
    indices: created.verification_indices,
    words: created.verification_indices.map((index) => created.recovery_words[index - 1]),
  });

  const service = createWalletService({ fundOnRegistration: [50_000n, 30_000n] });
  const wallet = service.store.addWallet({ pseudonym: "Send", ombrevaleAddress: "umbra1send", identityPublicKey: "-", transactionPublicKey: "-" });
  const device = service.store.addDevice(wallet.id, "-");
  const token = service.sessions.issue(wallet.id, device.id, true).token;
  const post = (path: string, body: unknown): Promise<Reply> => call(service, "POST", `/api${path}`, { token, body });
  check((await core.invoke("bind_server_wallet", { localWalletId: created.wallet.wallet_id, serverWalletId: wallet.id })).error === undefined, "the core binds the service's wallet id");

  const account = (await core.invoke("get_public_bitcoin_account", { network: "regtest" })).ok as PublicBitcoinAccount;
  const registered = await post("/bitcoin/noncustodial/account", accountRegistration(account));
  check(registered.status === 200, "the service accepts the account the core exports", JSON.stringify(registered.json));

  const prepare = async (amountSats: string) =>
    (await post("/bitcoin/noncustodial/prepare", { recipient: RECIPIENT, amountSats, tierId: "standard", policyVersion: 3 })).json as {
      approvalId: string;
      psbt: string;
      envelope: { payloadBase64: string; signatureBase64: string };
    };
  /** The binding of a fresh challenge, the core's capability for it (with `password`) and the service's token. */
  const authorise = async (approvalId: string, password = PASSWORD) => {
    const preview = await post("/bitcoin/send-authorization/preview", { kind: "NONCUSTODIAL", approvalId, feePolicyVersion: 3 });
    const binding = JSON.stringify(preview.json?.binding);
    const capability = await core.invoke("authorize_send", { binding, password });
    const issued = await post("/bitcoin/send-authorization", { kind: "NONCUSTODIAL", approvalId, challengeId: preview.json?.challengeId });
    return { binding, capability, authorization: String(issued.json?.authorization) };
  };

  const approval = await prepare("60000");
  const first = await authorise(approval.approvalId);
  check(typeof first.capability.ok === "string", "the core mints a capability for the service's binding", JSON.stringify(first.capability));
  const payloadText = Buffer.from(approval.envelope.payloadBase64, "base64").toString("utf8");
  const tampered = await core.invoke("sign_authorized_approved_bitcoin", {
    envelope: { ...approval.envelope, payloadBase64: Buffer.from(`${payloadText} `).toString("base64") },
    psbt: approval.psbt,
    binding: first.binding,
    capability: first.capability.ok,
    authorization: first.authorization,
  });
  check(tampered.error !== undefined, "the core refuses an approval whose payload changed after key C signed it", JSON.stringify(tampered));

  const second = await authorise(approval.approvalId);
  const signed = await core.invoke("sign_authorized_approved_bitcoin", {
    envelope: approval.envelope,
    psbt: approval.psbt,
    binding: second.binding,
    capability: second.capability.ok,
    authorization: second.authorization,
  });
  check(typeof signed.ok === "string", "the core verifies the approval, the binding and the token, and signs the PSBT", JSON.stringify(signed));
  const submitted = await post("/bitcoin/noncustodial/submit", {
    approvalId: approval.approvalId,
    psbt: signed.ok,
    envelope: approval.envelope,
    authorization: second.authorization,
  });
  check(submitted.json?.state === "BROADCAST", "the service accepts every input's signature by the core", JSON.stringify(submitted.json));
  const left = service.network.balance(wallet.id);
  check(left > 0n && left < 20_000n, "the wallet keeps only its change", left.toString());

  // A wrong password: no capability (and the core's back-off starts).
  const other = await prepare("10000");
  const refused = await authorise(other.approvalId, "Not-The-Password-1");
  check(refused.capability.error === "vault authentication failed", "a wrong password gets no capability", JSON.stringify(refused.capability));
  await post(`/bitcoin/noncustodial/approvals/${other.approvalId}/cancel`, {});
  await new Promise((done) => setTimeout(done, 1_500));

  // The maximum: every output left, its cap in the approval, no change.
  const maximum = (await post("/bitcoin/noncustodial/prepare", { recipient: RECIPIENT, maximum: true, tierId: "standard", policyVersion: 3 }))
    .json as typeof approval;
  const third = await authorise(maximum.approvalId);
  const signedMaximum = await core.invoke("sign_authorized_approved_bitcoin", {
    envelope: maximum.envelope,
    psbt: maximum.psbt,
    binding: third.binding,
    capability: third.capability.ok,
    authorization: third.authorization,
  });
  const spentAll = await post("/bitcoin/noncustodial/submit", {
    approvalId: maximum.approvalId,
    psbt: signedMaximum.ok,
    envelope: maximum.envelope,
    authorization: third.authorization,
  });
  check(
    spentAll.json?.state === "BROADCAST" && service.network.balance(wallet.id) === 0n,
    "a maximum send is signed by the core and spends every output",
    JSON.stringify(signedMaximum.error ?? spentAll.json),
  );
} finally {
  core.stop();
}
console.log(`${String(passed)} passed, ${String(failed)} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
