// The service's own reserve on the development network: one key of its own,
// a float of confirmed outputs, the bridge funding that routes pay into it,
// and the payouts it makes from it. A payout is a real transaction: prepared
// unsigned when the route's customer policy is written (the policy names its
// PSBT's hash), signed with the reserve's key only after the customer's
// signature on that policy was checked, and its id is the one reported.
import { createHash } from "node:crypto";

import { bip32, bitcoin } from "../../ui/scripts/dev-service-bitcoin";
import { ServiceRefusal } from "./http";
import { DUST_SATS, estimateVbytes } from "./tx-size";

const PARAMS = bitcoin.networks.regtest;
// A fixed development key, so the reserve address stays the same from run to run.
const RESERVE_SEED = new Uint8Array(createHash("sha256").update("ombrevale development reserve v1").digest());
const reserveKey = () => bip32.fromSeed(RESERVE_SEED, PARAMS).derivePath("m/84'/1'/0'/0/0");

function reservePayment() {
  const payment = bitcoin.payments.p2wpkh({ pubkey: reserveKey().publicKey, network: PARAMS });
  if (payment.address === undefined || payment.output === undefined) {
    throw new Error("no P2WPKH payment for the reserve key");
  }
  return { address: payment.address, script: payment.output };
}

/** The reserve's address on the development network. */
export const RESERVE_ADDRESS = reservePayment().address;
/** The float the reserve starts with: enough for any development payout. */
const FLOAT_SATS: readonly bigint[] = [100_000_000n, 50_000_000n, 20_000_000n, 5_000_000n];

export interface ReserveUtxo {
  readonly txid: string;
  readonly vout: number;
  readonly valueSats: bigint;
  /** The payout that holds it while prepared; released when the route is called off. */
  heldBy: string | undefined;
  spentBy: string | undefined;
}

export interface PreparedPayout {
  readonly holder: string;
  readonly recipient: string;
  readonly amountSats: bigint;
  readonly feeSats: bigint;
  readonly changeSats: bigint;
  readonly inputs: readonly ReserveUtxo[];
  /** Standard Base64 of the unsigned PSBT; its SHA-256 is what the customer policy names. */
  readonly psbt: string;
  readonly psbtSha256: string;
  /** The transaction's id (witness data does not change it). */
  readonly txid: string;
  /** The signed transaction, once paid out. */
  hex: string | undefined;
}

function sha256Hex(bytes: Uint8Array): string {
  return createHash("sha256").update(bytes).digest("hex");
}

function txidOf(psbt: InstanceType<typeof bitcoin.Psbt>): string {
  const tx = new bitcoin.Transaction();
  tx.version = psbt.version;
  tx.locktime = psbt.locktime;
  for (const input of psbt.txInputs) {
    tx.addInput(input.hash, input.index, input.sequence);
  }
  for (const output of psbt.txOutputs) {
    tx.addOutput(output.script, output.value);
  }
  return tx.getId();
}

export class Reserve {
  readonly #key = reserveKey();
  readonly #script = reservePayment().script;
  readonly #utxos: ReserveUtxo[] = [];

  constructor(float: readonly bigint[] = FLOAT_SATS) {
    float.forEach((valueSats, index) => {
      const txid = createHash("sha256").update(`reserve float ${String(index)}`).digest("hex");
      this.receive(txid, 0, valueSats);
    });
  }

  /** An output paying the reserve (a route's bridge funding, once accepted). */
  receive(txid: string, vout: number, valueSats: bigint): void {
    this.#utxos.push({ txid, vout, valueSats, heldBy: undefined, spentBy: undefined });
  }

  unspent(): ReserveUtxo[] {
    return this.#utxos.filter((utxo) => utxo.spentBy === undefined);
  }

  balance(): bigint {
    return this.unspent().reduce((sum, utxo) => sum + utxo.valueSats, 0n);
  }

  /** Whether the free outputs can pay `amountSats` and `feeSats` with change worth an output. */
  canPay(amountSats: bigint, feeSats: bigint): boolean {
    const free = this.unspent().filter((utxo) => utxo.heldBy === undefined);
    return free.reduce((sum, utxo) => sum + utxo.valueSats, 0n) >= amountSats + feeSats + DUST_SATS;
  }

  /**
   * An unsigned payout of `amountSats` to `recipientScript` paying exactly
   * `feeSats` to the miner, from free reserve outputs (largest first) with
   * the change back to the reserve; the outputs are held for `holder`.
   */
  preparePayout(holder: string, recipient: string, recipientScript: Uint8Array, amountSats: bigint, feeSats: bigint): PreparedPayout {
    this.release(holder);
    const free = this.unspent()
      .filter((utxo) => utxo.heldBy === undefined)
      .sort((a, b) => (b.valueSats > a.valueSats ? 1 : b.valueSats < a.valueSats ? -1 : 0));
    const inputs: ReserveUtxo[] = [];
    let total = 0n;
    for (const utxo of free) {
      inputs.push(utxo);
      total += utxo.valueSats;
      if (total >= amountSats + feeSats + DUST_SATS) {
        break;
      }
    }
    const changeSats = total - amountSats - feeSats;
    // The fee must stay within the policy's rate: at least one vbyte's worth per sat of size.
    if (changeSats < DUST_SATS || feeSats < estimateVbytes(inputs.length, 2)) {
      throw new ServiceRefusal(409, "SEND_RESERVE_UNAVAILABLE", "Reserve backing cannot produce a relayable withdrawal");
    }
    const psbt = new bitcoin.Psbt({ network: PARAMS });
    for (const utxo of inputs) {
      psbt.addInput({ hash: utxo.txid, index: utxo.vout, witnessUtxo: { script: this.#script, value: utxo.valueSats } });
    }
    psbt.addOutput({ script: recipientScript, value: amountSats });
    psbt.addOutput({ script: this.#script, value: changeSats });
    for (const utxo of inputs) {
      utxo.heldBy = holder;
    }
    return {
      holder,
      recipient,
      amountSats,
      feeSats,
      changeSats,
      inputs,
      psbt: psbt.toBase64(),
      psbtSha256: sha256Hex(psbt.toBuffer()),
      txid: txidOf(psbt),
      hex: undefined,
    };
  }

  /** Frees the outputs a payout that will not be made holds. */
  release(holder: string): void {
    for (const utxo of this.#utxos) {
      if (utxo.heldBy === holder && utxo.spentBy === undefined) {
        utxo.heldBy = undefined;
      }
    }
  }

  /**
   * Signs and makes the prepared payout: its inputs are spent and its change
   * is the reserve's. Answers the transaction's id; the same payout again
   * answers the same.
   */
  payOut(payout: PreparedPayout): string {
    if (payout.hex !== undefined) {
      return payout.txid;
    }
    if (payout.inputs.some((utxo) => utxo.spentBy !== undefined || utxo.heldBy !== payout.holder)) {
      throw new ServiceRefusal(409, "SEND_RESERVE_UNAVAILABLE", "Reserve backing cannot produce a relayable withdrawal");
    }
    const psbt = bitcoin.Psbt.fromBase64(payout.psbt, { network: PARAMS });
    psbt.signAllInputs(this.#key);
    psbt.finalizeAllInputs();
    const tx = psbt.extractTransaction();
    if (tx.getId() !== payout.txid) {
      throw new Error("the signed payout is not the prepared one");
    }
    for (const utxo of payout.inputs) {
      utxo.spentBy = payout.txid;
    }
    this.receive(payout.txid, 1, payout.changeSats);
    payout.hex = tx.toHex();
    return payout.txid;
  }
}
