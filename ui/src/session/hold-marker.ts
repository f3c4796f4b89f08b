import type { GuardedStorage } from "../storage/page-storage";
import { ListenerSet } from "../shared/listener-set";

const HOLD_KEY_PREFIX = "ombrevale:hold:v1:";
const HELD = "held";

type HoldListener = (held: string | null) => void;

/**
 * The per-wallet security-hold marker. It survives a restart, so a wallet the
 * service put on hold is shown as held before the next sign-in can tell. The
 * key names the service's access-status address, so a marker of one service
 * never holds the wallet on another.
 */
export class HoldMarker {
  #tracked: string | null = null;
  #held: string | null = null;
  readonly #listeners = new ListenerSet<[held: string | null]>();

  constructor(
    private readonly storage: GuardedStorage,
    /** The address of "/auth/wallet-access-status". */
    private readonly accessStatusAddress: () => string,
  ) {}

  /** The identity key of the held wallet, or null. */
  get snapshot(): string | null {
    return this.#held;
  }

  subscribe(listener: HoldListener): () => void {
    return this.#listeners.add(listener);
  }

  /** Follows the wallet with this identity key and reads its marker. */
  track(identityKey: string): void {
    this.#tracked = identityKey;
    this.#set(this.storage.read(this.#key(identityKey)) === HELD ? identityKey : null);
  }

  /** Marks the tracked wallet as held, when it is the wallet named. */
  mark(identityKey: string): void {
    if (this.#tracked !== identityKey) {
      return;
    }
    this.storage.write(this.#key(identityKey), HELD);
    this.#set(identityKey);
  }

  /** Clears the tracked wallet's marker, when it is the wallet named. */
  clear(identityKey: string): void {
    if (this.#tracked !== identityKey) {
      return;
    }
    this.storage.remove(this.#key(identityKey));
    this.#set(null);
  }

  #key(identityKey: string): string {
    return `${HOLD_KEY_PREFIX}${this.accessStatusAddress()}:${identityKey}`;
  }

  #set(held: string | null): void {
    if (held === this.#held) {
      return;
    }
    this.#held = held;
    this.#listeners.notify(held);
  }
}
