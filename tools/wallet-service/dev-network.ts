// A development Bitcoin network (regtest) inside the service: the BIP84
// account each wallet registers, checked against its own public key, the
// unspent outputs that pay it, and the PSBTs the service prepares over them
// and later accepts only with a valid signature on every input.
import { createHash, randomBytes } from "node:crypto";

import { bip32, bitcoin, ecc } from "../../ui/scripts/dev-service-bitcoin";
import type { AccountRegistration } from "../../ui/src/api/account-registration";
import { type Clock, systemClock } from "./clock";
import { invalidRequest, ServiceRefusal } from "./http";
import { Reserve } from "./reserve";

type Bip32Node = ReturnType<typeof bip32.fromBase58>;

export const NETWORK = "regtest";
const PARAMS = bitcoin.networks.regtest;
const COIN_PATH = "m/84'/1'/0'";

export { DUST_SATS, estimateVbytes } from "./tx-size";

/** A registration as the interface sends it. */
export type AccountFields = AccountRegistration;

interface Account extends AccountFields {
  readonly node: Bip32Node;
  readonly fingerprint: Uint8Array;
  nextReceive: number;
  nextChange: number;
}

/** A key of the account: where it sits, its public key, its address and script. */
export interface AccountKey {
  readonly path: string;
  readonly publicKey: Uint8Array;
  readonly address: string;
  readonly script: Uint8Array;
}

export interface Utxo {
  /** Display order, lowercase hex. */
  readonly txid: string;
  readonly vout: number;
  readonly valueSats: bigint;
  readonly key: AccountKey;
  /** The transaction that spent it, once spent. */
  spentBy: string | undefined;
}

/** A confirmed output that reached a wallet from outside (funding), as its ledger records it. */
export interface Deposit {
  readonly txid: string;
  readonly vout: number;
  readonly valueSats: bigint;
  readonly address: string;
  readonly receivedAt: number;
}

export const outpoint = (utxo: { txid: string; vout: number }): string => `${utxo.txid}:${String(utxo.vout)}`;

function hex(bytes: Uint8Array): string {
  return Buffer.from(bytes).toString("hex");
}

function sha256Hex(bytes: Uint8Array): string {
  return createHash("sha256").update(bytes).digest("hex");
}

/** The output script of an address of this network, or undefined. */
export function addressScript(address: string): Uint8Array | undefined {
  try {
    return bitcoin.address.toOutputScript(address, PARAMS);
  } catch {
    return undefined;
  }
}

function descriptorPattern(xpub: string, branch: 0 | 1): RegExp {
  return new RegExp(`^wpkh\\(\\[([0-9a-f]{8})/84'/1'/0'\\]${xpub}/${String(branch)}/\\*\\)$`);
}

export interface BuiltPsbt {
  readonly psbt: string;
  readonly psbtSha256: string;
  readonly txid: string;
  readonly change: (AccountKey & { readonly valueSats: bigint }) | undefined;
}

export interface SignatureCheck {
  readonly ok: boolean;
  readonly reason?: string;
}

/** Accounts and outputs by server wallet id; tests fund wallets through it. */
export class DevNetwork {
  readonly #accounts = new Map<string, Account>();
  readonly #utxos = new Map<string, Utxo[]>();
  /** Funding asked for before the wallet registered its account. */
  readonly #pendingFunding = new Map<string, bigint[]>();
  readonly #deposits = new Map<string, Deposit[]>();
  /** Miner fee rate, sats per vbyte. */
  feeRateSatPerVb = 2n;
  /** The service's own reserve: routes fund it and it pays their payouts. */
  readonly reserve = new Reserve();

  constructor(
    private readonly onBalanceChange: (walletId: string, confirmedSats: bigint) => void = () => undefined,
    private readonly clock: Clock = systemClock,
  ) {}

  /**
   * Registers a wallet's account after proving that the descriptors name the
   * key and that the first addresses really derive from it.
   */
  register(walletId: string, fields: AccountFields): void {
    if (fields.network !== NETWORK) {
      throw invalidRequest("network");
    }
    let node: Bip32Node;
    try {
      node = bip32.fromBase58(fields.accountXpub, PARAMS);
    } catch {
      throw invalidRequest("accountXpub");
    }
    if (node.depth !== 3 || node.privateKey !== undefined) {
      throw invalidRequest("accountXpub");
    }
    const receive = descriptorPattern(fields.accountXpub, 0).exec(fields.receiveDescriptor);
    const change = descriptorPattern(fields.accountXpub, 1).exec(fields.changeDescriptor);
    if (receive?.[1] === undefined) {
      throw invalidRequest("receiveDescriptor");
    }
    if (change?.[1] !== receive[1]) {
      throw invalidRequest("changeDescriptor");
    }
    const existing = this.#accounts.get(walletId);
    const account: Account = {
      ...fields,
      node,
      fingerprint: Buffer.from(receive[1], "hex"),
      nextReceive: existing?.accountXpub === fields.accountXpub ? existing.nextReceive : 0,
      nextChange: existing?.accountXpub === fields.accountXpub ? existing.nextChange : 1,
    };
    if (this.#key(account, 0, 0).address !== fields.firstReceiveAddress) {
      throw invalidRequest("firstReceiveAddress");
    }
    if (this.#key(account, 1, 0).address !== fields.firstChangeAddress) {
      throw invalidRequest("firstChangeAddress");
    }
    if (existing !== undefined && existing.accountXpub !== fields.accountXpub) {
      // Another key for the same wallet: the old key's outputs are not this one's to spend.
      this.#utxos.set(walletId, []);
    }
    this.#accounts.set(walletId, account);
    const pending = this.#pendingFunding.get(walletId);
    this.#pendingFunding.delete(walletId);
    if (pending !== undefined) {
      this.fund(walletId, pending);
    } else {
      this.#publish(walletId);
    }
  }

  account(walletId: string): AccountFields | undefined {
    return this.#accounts.get(walletId);
  }

  #key(account: Account, branch: 0 | 1, index: number): AccountKey {
    const publicKey = account.node.derive(branch).derive(index).publicKey;
    const payment = bitcoin.payments.p2wpkh({ pubkey: publicKey, network: PARAMS });
    if (payment.address === undefined || payment.output === undefined) {
      throw new Error("no P2WPKH payment for the key");
    }
    return { path: `${COIN_PATH}/${String(branch)}/${String(index)}`, publicKey, address: payment.address, script: payment.output };
  }

  /**
   * Confirmed outputs paying the wallet's next receive addresses, one per
   * amount; asked before the account is registered, they arrive with it.
   */
  fund(walletId: string, amounts: readonly bigint[]): Utxo[] {
    const account = this.#accounts.get(walletId);
    if (account === undefined) {
      this.#pendingFunding.set(walletId, [...(this.#pendingFunding.get(walletId) ?? []), ...amounts]);
      return [];
    }
    const created = amounts.map((valueSats) => {
      if (valueSats <= 0n) {
        throw new Error("an output pays more than nothing");
      }
      const key = this.#key(account, 0, account.nextReceive);
      account.nextReceive += 1;
      return { txid: randomBytes(32).toString("hex"), vout: 0, valueSats, key, spentBy: undefined };
    });
    this.#utxos.set(walletId, [...(this.#utxos.get(walletId) ?? []), ...created]);
    const receivedAt = this.clock.now();
    this.#deposits.set(walletId, [
      ...(this.#deposits.get(walletId) ?? []),
      ...created.map((utxo) => ({ txid: utxo.txid, vout: utxo.vout, valueSats: utxo.valueSats, address: utxo.key.address, receivedAt })),
    ]);
    this.#publish(walletId);
    return created;
  }

  /** The deposits that reached the wallet's account, oldest first. */
  deposits(walletId: string): readonly Deposit[] {
    return this.#deposits.get(walletId) ?? [];
  }

  unspent(walletId: string): Utxo[] {
    return (this.#utxos.get(walletId) ?? []).filter((utxo) => utxo.spentBy === undefined);
  }

  balance(walletId: string): bigint {
    return this.unspent(walletId).reduce((sum, utxo) => sum + utxo.valueSats, 0n);
  }

  /** Marks an output spent by a transaction from elsewhere (a test's double spend). */
  spendElsewhere(walletId: string, point: string): void {
    const utxo = this.unspent(walletId).find((candidate) => outpoint(candidate) === point);
    if (utxo === undefined) {
      throw new Error(`no unspent output ${point}`);
    }
    utxo.spentBy = randomBytes(32).toString("hex");
    this.#publish(walletId);
  }

  /**
   * A transaction of the wallet's, accepted: its inputs are spent and its
   * change (the second output) is the wallet's new output.
   */
  acceptTransaction(
    walletId: string,
    txid: string,
    inputs: readonly Utxo[],
    change: (AccountKey & { readonly valueSats: bigint }) | undefined,
  ): void {
    for (const input of inputs) {
      input.spentBy = txid;
    }
    if (change !== undefined) {
      const { valueSats, ...key } = change;
      this.#utxos.get(walletId)?.push({ txid, vout: 1, valueSats, key, spentBy: undefined });
    }
    this.#publish(walletId);
  }

  #publish(walletId: string): void {
    this.onBalanceChange(walletId, this.balance(walletId));
  }

  /** The next change key of the wallet, taken. */
  takeChangeKey(walletId: string): AccountKey {
    const account = this.#requireAccount(walletId);
    const key = this.#key(account, 1, account.nextChange);
    account.nextChange += 1;
    return key;
  }

  #requireAccount(walletId: string): Account {
    const account = this.#accounts.get(walletId);
    if (account === undefined) {
      throw new ServiceRefusal(409, "SEND_DESCRIPTOR_UNAVAILABLE", "the wallet's Bitcoin account is not registered");
    }
    return account;
  }

  /**
   * An unsigned PSBT spending `inputs` to the recipient, with the change (if
   * any) to the wallet's own change key. Inputs carry their witness UTXO and
   * BIP32 derivation, the change output its derivation, so the wallet can
   * prove both are its own before it signs.
   */
  buildPsbt(
    walletId: string,
    inputs: readonly Utxo[],
    recipientScript: Uint8Array,
    amountSats: bigint,
    change: (AccountKey & { readonly valueSats: bigint }) | undefined,
  ): BuiltPsbt {
    const account = this.#requireAccount(walletId);
    const psbt = new bitcoin.Psbt({ network: PARAMS });
    for (const utxo of inputs) {
      psbt.addInput({
        hash: utxo.txid,
        index: utxo.vout,
        witnessUtxo: { script: utxo.key.script, value: utxo.valueSats },
        bip32Derivation: [{ masterFingerprint: account.fingerprint, path: utxo.key.path, pubkey: utxo.key.publicKey }],
      });
    }
    psbt.addOutput({ script: recipientScript, value: amountSats });
    if (change !== undefined) {
      psbt.addOutput({
        script: change.script,
        value: change.valueSats,
        bip32Derivation: [{ masterFingerprint: account.fingerprint, path: change.path, pubkey: change.publicKey }],
      });
    }
    const bytes = psbt.toBuffer();
    return {
      psbt: Buffer.from(bytes).toString("base64"),
      psbtSha256: sha256Hex(bytes),
      txid: unsignedTransaction(psbt).getId(),
      change,
    };
  }

  /**
   * Whether `signedPsbt` is the prepared transaction, unchanged, with a valid
   * SIGHASH_ALL signature on every input by the key of the output it spends
   * (taken from this network's ledger, not from the PSBT).
   */
  verifySigned(preparedPsbt: string, signedPsbt: string, spent: readonly Utxo[]): SignatureCheck {
    let psbt: InstanceType<typeof bitcoin.Psbt>;
    try {
      psbt = bitcoin.Psbt.fromBase64(signedPsbt, { network: PARAMS });
    } catch {
      return { ok: false, reason: "the signed PSBT cannot be read" };
    }
    const prepared = bitcoin.Psbt.fromBase64(preparedPsbt, { network: PARAMS });
    if (hex(unsignedTransaction(psbt).toBuffer()) !== hex(unsignedTransaction(prepared).toBuffer())) {
      return { ok: false, reason: "the signed transaction is not the approved one" };
    }
    const validator = (pubkey: Uint8Array, hash: Uint8Array, signature: Uint8Array): boolean =>
      ecc.verify(hash, pubkey, signature);
    for (const [index, input] of psbt.data.inputs.entries()) {
      const utxo = spent[index];
      const witness = input.witnessUtxo;
      if (
        utxo === undefined ||
        witness === undefined ||
        witness.value !== utxo.valueSats ||
        hex(witness.script) !== hex(utxo.key.script)
      ) {
        return { ok: false, reason: `input ${String(index)} does not spend the approved output` };
      }
      const signatures = input.partialSig ?? [];
      const signer = signatures.find((entry) => hex(entry.pubkey) === hex(utxo.key.publicKey));
      if (signer === undefined || signatures.length !== 1) {
        return { ok: false, reason: `input ${String(index)} is not signed by its output's key` };
      }
      const sighashType = signer.signature[signer.signature.length - 1];
      let valid = false;
      try {
        valid = sighashType === bitcoin.Transaction.SIGHASH_ALL && psbt.validateSignaturesOfInput(index, validator, utxo.key.publicKey);
      } catch {
        valid = false;
      }
      if (!valid) {
        return { ok: false, reason: `input ${String(index)} signature is not valid` };
      }
    }
    return { ok: true };
  }
}

function unsignedTransaction(psbt: InstanceType<typeof bitcoin.Psbt>): InstanceType<typeof bitcoin.Transaction> {
  // The PSBT's global unsigned transaction, rebuilt from its inputs and outputs.
  const tx = new bitcoin.Transaction();
  tx.version = psbt.version;
  tx.locktime = psbt.locktime;
  for (const input of psbt.txInputs) {
    tx.addInput(input.hash, input.index, input.sequence);
  }
  for (const output of psbt.txOutputs) {
    tx.addOutput(output.script, output.value);
  }
  return tx;
}
