// Which texts are Bitcoin addresses of a network (with their canonical form
// and output script) and which are private addresses. Pure and synchronous:
// forms check what the user types before anything leaves the page.
import { decodeBech32, wordsToBytes } from "./bech32";
import type { BitcoinNetwork } from "./networks";
import { isBitcoinNetwork, NETWORK_FACTS } from "./networks";
import { sha256 } from "./sha256";

export type BitcoinAddressType = "p2wpkh" | "p2wsh" | "p2tr" | "p2pkh" | "p2sh";

export interface BitcoinDestination {
  readonly canonicalAddress: string;
  readonly addressType: BitcoinAddressType;
  /** Lowercase hex. */
  readonly scriptPubKeyHex: string;
}

export type AddressResult<T> = { readonly ok: true; readonly value: T } | { readonly ok: false; readonly error: string };

export const ADDRESS_ERRORS = {
  invalid: "invalid Bitcoin destination",
  mixedCase: "mixed-case Bitcoin destination",
  networkMismatch: "Bitcoin destination network mismatch",
  unsupportedWitness: "unsupported Bitcoin witness destination",
  invalidPayload: "invalid Bitcoin destination payload",
  unsupportedPrivate: "unsupported Ombrevale address",
  invalidPrivatePayload: "invalid Ombrevale address payload",
} as const;

const SEGWIT_PREFIXES = ["bc1", "tb1", "bcrt1"];
const BASE58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
export const PRIVATE_ADDRESS_PREFIX = "umbra";

const fail = <T>(error: string): AddressResult<T> => ({ ok: false, error });

export function toHex(bytes: Uint8Array): string {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

function isPrintableAscii(text: string): boolean {
  return /^[\x21-\x7e]*$/.test(text);
}

/** Base58check payload (checksum removed), or undefined. */
export function decodeBase58Check(text: string): Uint8Array | undefined {
  let value = 0n;
  for (const char of text) {
    const digit = BASE58.indexOf(char);
    if (digit < 0) {
      return undefined;
    }
    value = value * 58n + BigInt(digit);
  }
  const body: number[] = [];
  while (value > 0n) {
    body.unshift(Number(value & 0xffn));
    value >>= 8n;
  }
  let zeros = 0;
  while (text[zeros] === "1") {
    zeros += 1;
  }
  const bytes = Uint8Array.from([...new Array<number>(zeros).fill(0), ...body]);
  if (bytes.length < 4) {
    return undefined;
  }
  const payload = bytes.slice(0, -4);
  const check = sha256(sha256(payload));
  for (let i = 0; i < 4; i += 1) {
    if (check[i] !== bytes[bytes.length - 4 + i]) {
      return undefined;
    }
  }
  return payload;
}

function segwitDestination(address: string, network: BitcoinNetwork): AddressResult<BitcoinDestination> {
  if (address !== address.toLowerCase() && address !== address.toUpperCase()) {
    return fail(ADDRESS_ERRORS.mixedCase);
  }
  const decoded = decodeBech32(address, "bech32") ?? decodeBech32(address, "bech32m");
  if (decoded === undefined) {
    return fail(ADDRESS_ERRORS.invalid);
  }
  if (decoded.prefix !== NETWORK_FACTS[network].hrp) {
    return fail(ADDRESS_ERRORS.networkMismatch);
  }
  const [version, ...rest] = decoded.words;
  const program = wordsToBytes(rest);
  if (version === undefined || program === undefined) {
    return fail(ADDRESS_ERRORS.unsupportedWitness);
  }
  const hex = toHex(program);
  const canonicalAddress = address.toLowerCase();
  if (version === 0 && decoded.encoding === "bech32" && program.length === 20) {
    return { ok: true, value: { canonicalAddress, addressType: "p2wpkh", scriptPubKeyHex: `0014${hex}` } };
  }
  if (version === 0 && decoded.encoding === "bech32" && program.length === 32) {
    return { ok: true, value: { canonicalAddress, addressType: "p2wsh", scriptPubKeyHex: `0020${hex}` } };
  }
  if (version === 1 && decoded.encoding === "bech32m" && program.length === 32) {
    return { ok: true, value: { canonicalAddress, addressType: "p2tr", scriptPubKeyHex: `5120${hex}` } };
  }
  return fail(ADDRESS_ERRORS.unsupportedWitness);
}

function base58Destination(address: string, network: BitcoinNetwork): AddressResult<BitcoinDestination> {
  const payload = decodeBase58Check(address);
  if (payload === undefined) {
    return fail(ADDRESS_ERRORS.invalid);
  }
  if (payload.length !== 21) {
    return fail(ADDRESS_ERRORS.invalidPayload);
  }
  const facts = NETWORK_FACTS[network];
  const hash = toHex(payload.slice(1));
  if (payload[0] === facts.p2pkhVersion) {
    return { ok: true, value: { canonicalAddress: address, addressType: "p2pkh", scriptPubKeyHex: `76a914${hash}88ac` } };
  }
  if (payload[0] === facts.p2shVersion) {
    return { ok: true, value: { canonicalAddress: address, addressType: "p2sh", scriptPubKeyHex: `a914${hash}87` } };
  }
  return fail(ADDRESS_ERRORS.networkMismatch);
}

/** The destination an address pays on `network`, or the reason it is refused. */
export function bitcoinDestination(address: string, network: string): AddressResult<BitcoinDestination> {
  if (!isBitcoinNetwork(network) || address.length < 14 || address.length > 90 || !isPrintableAscii(address)) {
    return fail(ADDRESS_ERRORS.invalid);
  }
  const lower = address.toLowerCase();
  if (SEGWIT_PREFIXES.some((prefix) => lower.startsWith(prefix))) {
    return segwitDestination(address, network);
  }
  return base58Destination(address, network);
}

/** Whether a text is a private address: bech32m, prefix "umbra", version word 1, 20-byte program. */
export function privateAddressCheck(text: string): AddressResult<string> {
  const decoded = decodeBech32(text, "bech32m");
  if (decoded === undefined) {
    return fail(ADDRESS_ERRORS.unsupportedPrivate);
  }
  const [version, ...rest] = decoded.words;
  if (decoded.prefix !== PRIVATE_ADDRESS_PREFIX || version !== 1) {
    return fail(ADDRESS_ERRORS.unsupportedPrivate);
  }
  const program = wordsToBytes(rest);
  if (program?.length !== 20) {
    return fail(ADDRESS_ERRORS.invalidPrivatePayload);
  }
  return { ok: true, value: text.toLowerCase() };
}

export function isValidPrivateAddress(text: string): boolean {
  return privateAddressCheck(text).ok;
}
