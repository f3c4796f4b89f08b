// Argon2id (RFC 9106, version 0x13) and the BLAKE2b it rests on, written
// here so that the end-to-end checks can open what the program writes with
// code of their own, independent of the program's cryptography. It is for
// tests: plain, single-threaded, and it keeps no secret from the garbage
// collector.

const MASK64 = (1n << 64n) - 1n;
const BLAKE2B_IV = [
  0x6a09e667f3bcc908n, 0xbb67ae8584caa73bn, 0x3c6ef372fe94f82bn, 0xa54ff53a5f1d36f1n,
  0x510e527fade682d1n, 0x9b05688c2b3e6c1fn, 0x1f83d9abfb41bd6bn, 0x5be0cd19137e2179n,
];
const SIGMA = [
  [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15],
  [14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3],
  [11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4],
  [7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8],
  [9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13],
  [2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9],
  [12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11],
  [13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10],
  [6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5],
  [10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0],
] as const;

const rotr = (x: bigint, n: bigint) => ((x >> n) | (x << (64n - n))) & MASK64;

function blake2bCompress(h: bigint[], block: Uint8Array, counter: bigint, last: boolean): void {
  const view = new DataView(block.buffer, block.byteOffset, 128);
  const m = Array.from({ length: 16 }, (_, i) => view.getBigUint64(i * 8, true));
  const v = [...h, ...BLAKE2B_IV];
  v[12] = (v[12] as bigint) ^ (counter & MASK64);
  v[13] = (v[13] as bigint) ^ (counter >> 64n);
  if (last) {
    v[14] = (v[14] as bigint) ^ MASK64;
  }
  const g = (a: number, b: number, c: number, d: number, x: bigint, y: bigint) => {
    let [va, vb, vc, vd] = [v[a], v[b], v[c], v[d]] as [bigint, bigint, bigint, bigint];
    va = (va + vb + x) & MASK64;
    vd = rotr(vd ^ va, 32n);
    vc = (vc + vd) & MASK64;
    vb = rotr(vb ^ vc, 24n);
    va = (va + vb + y) & MASK64;
    vd = rotr(vd ^ va, 16n);
    vc = (vc + vd) & MASK64;
    vb = rotr(vb ^ vc, 63n);
    [v[a], v[b], v[c], v[d]] = [va, vb, vc, vd];
  };
  for (let round = 0; round < 12; round++) {
    const s = SIGMA[round % 10] as readonly number[];
    const word = (i: number) => m[s[i] as number] as bigint;
    g(0, 4, 8, 12, word(0), word(1));
    g(1, 5, 9, 13, word(2), word(3));
    g(2, 6, 10, 14, word(4), word(5));
    g(3, 7, 11, 15, word(6), word(7));
    g(0, 5, 10, 15, word(8), word(9));
    g(1, 6, 11, 12, word(10), word(11));
    g(2, 7, 8, 13, word(12), word(13));
    g(3, 4, 9, 14, word(14), word(15));
  }
  for (let i = 0; i < 8; i++) {
    h[i] = (h[i] as bigint) ^ (v[i] as bigint) ^ (v[i + 8] as bigint);
  }
}

/** Unkeyed BLAKE2b (RFC 7693) of `input` with an output of `length` bytes (1 to 64). */
export function blake2b(input: Uint8Array, length: number): Uint8Array {
  if (length < 1 || length > 64) {
    throw new RangeError("BLAKE2b output length must be 1 to 64 bytes");
  }
  const h = [...BLAKE2B_IV];
  h[0] = (h[0] as bigint) ^ BigInt(0x01010000 ^ length);
  let offset = 0;
  while (input.length - offset > 128) {
    blake2bCompress(h, input.subarray(offset, offset + 128), BigInt(offset + 128), false);
    offset += 128;
  }
  const last = new Uint8Array(128);
  last.set(input.subarray(offset));
  blake2bCompress(h, last, BigInt(input.length), true);
  const out = new Uint8Array(64);
  const view = new DataView(out.buffer);
  h.forEach((word, i) => view.setBigUint64(i * 8, word, true));
  return out.slice(0, length);
}

function concat(...parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    out.set(part, offset);
    offset += part.length;
  }
  return out;
}

function le32(value: number): Uint8Array {
  const out = new Uint8Array(4);
  new DataView(out.buffer).setUint32(0, value, true);
  return out;
}

/** The variable-length hash H' of RFC 9106, section 3.3. */
function hashPrime(input: Uint8Array, length: number): Uint8Array {
  const prefixed = concat(le32(length), input);
  if (length <= 64) {
    return blake2b(prefixed, length);
  }
  const out = new Uint8Array(length);
  const chunks = Math.ceil(length / 32) - 2;
  let v = blake2b(prefixed, 64);
  out.set(v.subarray(0, 32), 0);
  for (let i = 1; i < chunks; i++) {
    v = blake2b(v, 64);
    out.set(v.subarray(0, 32), i * 32);
  }
  out.set(blake2b(v, length - 32 * chunks), 32 * chunks);
  return out;
}

// A memory block is 128 little-endian 64-bit words, held as 256 32-bit
// halves (low half first), so the round function needs no BigInt.
const BLOCK_WORDS = 256;

/** The high 32 bits of the 64-bit product of two 32-bit values. */
function mulHigh(x: number, y: number): number {
  const x0 = x & 0xffff;
  const x1 = x >>> 16;
  const y0 = y & 0xffff;
  const y1 = y >>> 16;
  const middle = x0 * y1 + x1 * y0;
  const low = x0 * y0 + (middle % 65536) * 65536;
  return (x1 * y1 + Math.floor(middle / 65536) + Math.floor(low / 4294967296)) >>> 0;
}

/** v[x] = v[x] + v[y] + 2 * low32(v[x]) * low32(v[y]), on word indices. */
function blamka(v: Uint32Array, x: number, y: number): void {
  const xl = v[2 * x] as number;
  const yl = v[2 * y] as number;
  let productLow = Math.imul(xl, yl) >>> 0;
  let productHigh = mulHigh(xl, yl);
  productHigh = ((productHigh << 1) | (productLow >>> 31)) >>> 0;
  productLow = (productLow << 1) >>> 0;
  const sum = xl + yl;
  const low = (sum >>> 0) + productLow;
  v[2 * x] = low;
  v[2 * x + 1] = (v[2 * x + 1] as number) + (v[2 * y + 1] as number) + productHigh + (sum > 0xffffffff ? 1 : 0) + (low > 0xffffffff ? 1 : 0);
}

/** v[d] = rotr64(v[d] ^ v[a], n) for n of 16, 24, 32 or 63. */
function xorRotate(v: Uint32Array, d: number, a: number, n: number): void {
  const low = ((v[2 * d] as number) ^ (v[2 * a] as number)) >>> 0;
  const high = ((v[2 * d + 1] as number) ^ (v[2 * a + 1] as number)) >>> 0;
  if (n === 32) {
    v[2 * d] = high;
    v[2 * d + 1] = low;
  } else if (n === 63) {
    v[2 * d] = (low << 1) | (high >>> 31);
    v[2 * d + 1] = (high << 1) | (low >>> 31);
  } else {
    v[2 * d] = (low >>> n) | (high << (32 - n));
    v[2 * d + 1] = (high >>> n) | (low << (32 - n));
  }
}

function mix(v: Uint32Array, a: number, b: number, c: number, d: number): void {
  blamka(v, a, b);
  xorRotate(v, d, a, 32);
  blamka(v, c, d);
  xorRotate(v, b, c, 24);
  blamka(v, a, b);
  xorRotate(v, d, a, 16);
  blamka(v, c, d);
  xorRotate(v, b, c, 63);
}

/** The BLAKE2b round without message on the 16 words at `w`. */
function permute(v: Uint32Array, w: readonly number[]): void {
  const at = (i: number) => w[i] as number;
  mix(v, at(0), at(4), at(8), at(12));
  mix(v, at(1), at(5), at(9), at(13));
  mix(v, at(2), at(6), at(10), at(14));
  mix(v, at(3), at(7), at(11), at(15));
  mix(v, at(0), at(5), at(10), at(15));
  mix(v, at(1), at(6), at(11), at(12));
  mix(v, at(2), at(7), at(8), at(13));
  mix(v, at(3), at(4), at(9), at(14));
}

const ROWS = Array.from({ length: 8 }, (_, i) => Array.from({ length: 16 }, (_, j) => 16 * i + j));
const COLUMNS = Array.from({ length: 8 }, (_, i) => Array.from({ length: 16 }, (_, j) => 2 * i + 16 * (j >> 1) + (j & 1)));

/** The compression G: out = P(x ^ y) ^ x ^ y, also xor-ed with out's old value when `withXor`. */
function compress(x: Uint32Array, y: Uint32Array, out: Uint32Array, withXor: boolean): void {
  const r = new Uint32Array(BLOCK_WORDS);
  for (let i = 0; i < BLOCK_WORDS; i++) {
    r[i] = (x[i] as number) ^ (y[i] as number);
  }
  const t = r.slice();
  if (withXor) {
    for (let i = 0; i < BLOCK_WORDS; i++) {
      t[i] = (t[i] as number) ^ (out[i] as number);
    }
  }
  for (const row of ROWS) {
    permute(r, row);
  }
  for (const column of COLUMNS) {
    permute(r, column);
  }
  for (let i = 0; i < BLOCK_WORDS; i++) {
    out[i] = (t[i] as number) ^ (r[i] as number);
  }
}

function blockFromBytes(bytes: Uint8Array, out: Uint32Array): void {
  const view = new DataView(bytes.buffer, bytes.byteOffset, 1024);
  for (let i = 0; i < BLOCK_WORDS; i++) {
    out[i] = view.getUint32(4 * i, true);
  }
}

function bytesFromBlock(block: Uint32Array): Uint8Array {
  const out = new Uint8Array(1024);
  const view = new DataView(out.buffer);
  block.forEach((word, i) => view.setUint32(4 * i, word, true));
  return out;
}

export interface Argon2idInput {
  readonly password: Uint8Array;
  readonly salt: Uint8Array;
  readonly secret?: Uint8Array;
  readonly associatedData?: Uint8Array;
  readonly memoryKib: number;
  readonly iterations: number;
  readonly parallelism: number;
  readonly tagLength: number;
}

/** Argon2id version 0x13 of RFC 9106, section 3. */
export function argon2id(input: Argon2idInput): Uint8Array {
  const { password, salt, memoryKib, iterations, parallelism: lanes, tagLength } = input;
  const secret = input.secret ?? new Uint8Array(0);
  const associatedData = input.associatedData ?? new Uint8Array(0);
  const h0 = blake2b(
    concat(
      le32(lanes),
      le32(tagLength),
      le32(memoryKib),
      le32(iterations),
      le32(0x13),
      le32(2),
      le32(password.length),
      password,
      le32(salt.length),
      salt,
      le32(secret.length),
      secret,
      le32(associatedData.length),
      associatedData,
    ),
    64,
  );
  const segmentLength = Math.floor(memoryKib / (4 * lanes));
  const laneLength = 4 * segmentLength;
  const memory = new Uint32Array(lanes * laneLength * BLOCK_WORDS);
  const block = (index: number) => memory.subarray(index * BLOCK_WORDS, (index + 1) * BLOCK_WORDS);
  for (let lane = 0; lane < lanes; lane++) {
    for (let column = 0; column < 2; column++) {
      blockFromBytes(hashPrime(concat(h0, le32(column), le32(lane)), 1024), block(lane * laneLength + column));
    }
  }

  const zero = new Uint32Array(BLOCK_WORDS);
  const addressInput = new Uint32Array(BLOCK_WORDS);
  const addresses = new Uint32Array(BLOCK_WORDS);
  const nextAddresses = () => {
    addressInput[12] = (addressInput[12] as number) + 1;
    compress(zero, addressInput, addresses, false);
    compress(zero, addresses, addresses, false);
  };

  for (let pass = 0; pass < iterations; pass++) {
    for (let slice = 0; slice < 4; slice++) {
      for (let lane = 0; lane < lanes; lane++) {
        const independent = pass === 0 && slice < 2;
        if (independent) {
          addressInput.fill(0);
          [pass, lane, slice, lanes * laneLength, iterations, 2].forEach((value, i) => (addressInput[2 * i] = value));
        }
        const start = pass === 0 && slice === 0 ? 2 : 0;
        if (independent && start === 2) {
          nextAddresses();
        }
        for (let index = start; index < segmentLength; index++) {
          const column = slice * segmentLength + index;
          const current = lane * laneLength + column;
          const previous = column === 0 ? current + laneLength - 1 : current - 1;
          let j1: number;
          let j2: number;
          if (independent) {
            if (index % 128 === 0) {
              nextAddresses();
            }
            j1 = addresses[2 * (index % 128)] as number;
            j2 = addresses[2 * (index % 128) + 1] as number;
          } else {
            j1 = memory[previous * BLOCK_WORDS] as number;
            j2 = memory[previous * BLOCK_WORDS + 1] as number;
          }
          const refLane = pass === 0 && slice === 0 ? lane : j2 % lanes;
          const sameLane = refLane === lane;
          let area: number;
          if (pass === 0) {
            area = slice === 0 || sameLane ? slice * segmentLength + index - 1 : slice * segmentLength + (index === 0 ? -1 : 0);
          } else {
            area = laneLength - segmentLength + (sameLane ? index - 1 : index === 0 ? -1 : 0);
          }
          const x = mulHigh(j1, j1);
          const relative = area - 1 - mulHigh(area, x);
          const startPosition = pass !== 0 && slice !== 3 ? (slice + 1) * segmentLength : 0;
          const reference = refLane * laneLength + ((startPosition + relative) % laneLength);
          compress(block(previous), block(reference), block(current), pass !== 0);
        }
      }
    }
  }

  const final = block(laneLength - 1).slice();
  for (let lane = 1; lane < lanes; lane++) {
    const last = block(lane * laneLength + laneLength - 1);
    for (let i = 0; i < BLOCK_WORDS; i++) {
      final[i] = (final[i] as number) ^ (last[i] as number);
    }
  }
  return hashPrime(bytesFromBlock(final), tagLength);
}
