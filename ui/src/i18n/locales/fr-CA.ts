// Canadian French: the French texts, with Quebec usage where it differs.
import type { LocaleTexts } from "../dictionary-types";
import { fr } from "./fr";

export const frCA: LocaleTexts = {
  global: {
    ...fr.global,
    createUpload: "Créer et téléverser",
    copiedClipboard: "Copié dans le presse-papier.",
  },
  settings: fr.settings,
  security: fr.security,
  access: fr.access,
};
