// A wallet's BIP84 account and keys derived from a recovery phrase, as the
// desktop's core derives them, for tests of the send path: the account it
// registers and the signatures it puts on an approved PSBT.
import { pbkdf2Sync } from "node:crypto";

import { bip32, bitcoin } from "../../ui/scripts/dev-service-bitcoin";
import type { AccountFields } from "./dev-network";

const PARAMS = bitcoin.networks.regtest;

export const TEST_PHRASE = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
export const OTHER_PHRASE = "legal winner thank year wave sausage worth useful legal winner thank yellow";

export interface PhraseWallet {
  readonly account: AccountFields;
  /** Adds a SIGHASH_ALL signature to every input of the PSBT with the key its derivation names. */
  sign(psbtBase64: string): string;
}

export function phraseWallet(phrase: string): PhraseWallet {
  const seed = pbkdf2Sync(Buffer.from(phrase.normalize("NFKD")), Buffer.from("mnemonic"), 2048, 64, "sha512");
  const root = bip32.fromSeed(seed, PARAMS);
  const node = root.derivePath("m/84'/1'/0'");
  const xpub = node.neutered().toBase58();
  const origin = `[${Buffer.from(root.fingerprint).toString("hex")}/84'/1'/0']`;
  const address = (branch: number) =>
    bitcoin.payments.p2wpkh({ pubkey: node.derive(branch).derive(0).publicKey, network: PARAMS }).address ?? "";
  return {
    account: {
      network: "regtest",
      accountXpub: xpub,
      receiveDescriptor: `wpkh(${origin}${xpub}/0/*)`,
      changeDescriptor: `wpkh(${origin}${xpub}/1/*)`,
      firstReceiveAddress: address(0),
      firstChangeAddress: address(1),
    },
    sign(psbtBase64) {
      const psbt = bitcoin.Psbt.fromBase64(psbtBase64, { network: PARAMS });
      psbt.data.inputs.forEach((input, index) => {
        const path = input.bip32Derivation?.[0]?.path;
        if (path === undefined) {
          throw new Error(`input ${String(index)} names no key`);
        }
        psbt.signInput(index, root.derivePath(path));
      });
      return psbt.toBase64();
    },
  };
}
