// The one book service of the page, on the desktop program's commands.
import { inDesktopShell } from "../api/desktop-shell";
import { nativeWallet } from "../native/native-wallet";
import { getWalletSessionIdentitySnapshot } from "../session/service-session";
import { BookService } from "./book-service";
import { openLegacyStore } from "./legacy-store";

export const pageBookService = new BookService({
  inShell: inDesktopShell,
  sessionWalletId: getWalletSessionIdentitySnapshot,
  publicInfo: () => nativeWallet.publicInfo(),
  readContacts: (local, server, device) => nativeWallet.readContactsV2(local, server, device),
  writeContacts: (local, server, device, expected, contacts) =>
    nativeWallet.writeContactsV2(local, server, device, expected, contacts),
  openLegacy: () => openLegacyStore(),
  subtle: () => globalThis.crypto?.subtle,
  newId: () => crypto.randomUUID(),
});
