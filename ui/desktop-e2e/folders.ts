// Fresh per-user folders for one start of the program: HOME, every XDG
// folder and the temporary folder inside one scratch folder, so nothing
// reaches the user's own (an update's installer is placed in the temporary
// folder and left there) and each scenario begins from an empty vault.
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";

export interface UserFolders {
  readonly root: string;
  /** The application's data folder, where the vault file appears once a wallet is saved. */
  readonly appData: string;
  /** HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME, TMPDIR. */
  readonly env: Readonly<Record<string, string>>;
}

/** Empties `root` and lays out the folders under it. */
export function freshUserFolders(root: string): UserFolders {
  rmSync(root, { recursive: true, force: true });
  const env = {
    HOME: join(root, "home"),
    XDG_DATA_HOME: join(root, "data"),
    XDG_CACHE_HOME: join(root, "cache"),
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_STATE_HOME: join(root, "state"),
    TMPDIR: join(root, "tmp"),
  };
  for (const folder of Object.values(env)) {
    mkdirSync(folder, { recursive: true, mode: 0o700 });
  }
  return { root, appData: join(env.XDG_DATA_HOME, "systems.fennmoor.ombrevale"), env };
}
