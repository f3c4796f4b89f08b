// The first BIP84 receive address of a recovery phrase, derived here with
// Node's own primitives, so the end-to-end check does not take the program's
// word for it.
import { createECDH, createHash, createHmac, pbkdf2Sync } from "node:crypto";

import { witnessAddress } from "../../tools/wallet-service/private-address";

const N = 0xfffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141n;
const HARDENED = 0x80000000;

interface Node {
  readonly key: Buffer;
  readonly chain: Buffer;
}

const toBig = (bytes: Buffer) => BigInt(`0x${bytes.toString("hex")}`);
const to32 = (value: bigint) => Buffer.from(value.toString(16).padStart(64, "0"), "hex");

function publicKey(key: Buffer): Buffer {
  const ecdh = createECDH("secp256k1");
  ecdh.setPrivateKey(key);
  return ecdh.getPublicKey(null, "compressed");
}

function child(parent: Node, index: number): Node {
  const data = Buffer.alloc(37);
  if (index >= HARDENED) {
    parent.key.copy(data, 1);
  } else {
    publicKey(parent.key).copy(data, 0);
  }
  data.writeUInt32BE(index, 33);
  const digest = createHmac("sha512", parent.chain).update(data).digest();
  return { key: to32((toBig(digest.subarray(0, 32)) + toBig(parent.key)) % N), chain: digest.subarray(32) };
}

/** The address at m/84'/coin'/0'/0/0: coin 0 and "bc" on mainnet, coin 1 elsewhere. */
export function firstReceiveAddress(phrase: string, hrp: "bc" | "tb" | "bcrt"): string {
  const seed = pbkdf2Sync(Buffer.from(phrase.normalize("NFKD")), Buffer.from("mnemonic"), 2048, 64, "sha512");
  const master = createHmac("sha512", "Bitcoin seed").update(seed).digest();
  let node: Node = { key: master.subarray(0, 32), chain: master.subarray(32) };
  for (const index of [84 + HARDENED, (hrp === "bc" ? 0 : 1) + HARDENED, HARDENED, 0, 0]) {
    node = child(node, index);
  }
  const hash = createHash("ripemd160").update(createHash("sha256").update(publicKey(node.key)).digest()).digest();
  return witnessAddress(hrp, 0, hash);
}

/** BIP84's own test vector: the derivation above is right when this holds. */
export const BIP84_VECTOR = {
  phrase: "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
  address: "bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu",
};
