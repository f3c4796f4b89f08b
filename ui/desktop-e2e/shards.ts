// Splits the scenarios between runs that go side by side, each in a network
// and display of its own: every scenario falls to exactly one share, and
// the shares take about as long as each other.

export interface Shard {
  /** 1-based. */
  readonly index: number;
  readonly count: number;
}

/** What a share is balanced by. */
export interface Timed {
  readonly seconds?: number;
}

/** Taken for a scenario that states no time of its own. */
export const USUAL_SECONDS = 25;

/** Reads "K/N" (1 <= K <= N); undefined for anything else. */
export function parseShard(text: string): Shard | undefined {
  const match = /^([1-9][0-9]*)\/([1-9][0-9]*)$/.exec(text);
  if (match === null) {
    return undefined;
  }
  const index = Number(match[1]);
  const count = Number(match[2]);
  return index <= count ? { index, count } : undefined;
}

/**
 * The scenarios of `shard`, in their order. The longest go first, each to
 * the share with the least time so far (the lower index on a tie), so the
 * same list always splits the same way.
 */
export function shareOf<T extends Timed>(all: readonly T[], shard: Shard): T[] {
  const timed = all.map((item, position) => ({ item, position, seconds: item.seconds ?? USUAL_SECONDS }));
  const totals = new Array<number>(shard.count).fill(0);
  const owner = new Map<number, number>();
  for (const { position, seconds } of [...timed].sort((a, b) => b.seconds - a.seconds || a.position - b.position)) {
    const least = totals.indexOf(Math.min(...totals));
    owner.set(position, least);
    totals[least] = (totals[least] ?? 0) + seconds;
  }
  return timed.filter(({ position }) => owner.get(position) === shard.index - 1).map(({ item }) => item);
}
