// The Bitcoin libraries of the development wallet service, which lives in
// tools/wallet-service but takes its packages from here.
import * as ecc from "@bitcoinerlab/secp256k1";
import { BIP32Factory } from "bip32";
import * as bitcoin from "bitcoinjs-lib";

bitcoin.initEccLib(ecc);

export { bitcoin, ecc };
export const bip32 = BIP32Factory(ecc);
