// The terms gate's agreement data is the file the consent program's
// generator writes (tools/consent_agreements): the same texts, fingerprints
// and review status the installer is built with, never a copy of them. The
// native build names that file in OMBREVALE_TERMS_JSON. Built or tested on
// its own, the interface builds the generator from consent/ into build-ui/
// and runs it over the development stand-ins, so there is one way of making
// the data whichever way the interface is built.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import type { Plugin } from "vite";

/** What the interface imports to get the data. */
export const CONSENT_AGREEMENTS_MODULE = "virtual:consent-agreements";

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const standaloneBuild = path.join(repository, "build-ui", "consent");

function run(command: string, args: readonly string[]): void {
  try {
    execFileSync(command, args, { stdio: "pipe", encoding: "utf8" });
  } catch (error) {
    // Ninja reports a failed compile on standard output; a missing program has neither.
    const { stdout, stderr } = error as { stdout?: unknown; stderr?: unknown };
    const streams = [stdout, stderr].filter((text) => typeof text === "string" && text.trim() !== "");
    const output = streams.length > 0 ? streams.join("\n") : String(error);
    throw new Error(
      `The terms gate's agreement data needs the consent program's generator (CMake, Ninja and a ` +
        `C++ compiler: scripts/setup): ${command} ${args.join(" ")} failed\n${output}`,
    );
  }
}

/** Builds the consent folder's agreement data on its own and returns its file. */
function buildStandalone(): string {
  if (!existsSync(path.join(standaloneBuild, "build.ninja"))) {
    run("cmake", ["-S", path.join(repository, "consent"), "-B", standaloneBuild, "-G", "Ninja"]);
  }
  run("cmake", ["--build", standaloneBuild, "--target", "consent_terms_json"]);
  return path.join(standaloneBuild, "generated", "consent-agreements.json");
}

/** The data file: the one the build names, else one built here. */
export function termsJsonFile(
  environment: NodeJS.ProcessEnv = process.env,
  build: () => string = buildStandalone,
): string {
  const named = environment.OMBREVALE_TERMS_JSON?.trim() ?? "";
  if (named === "") {
    return build();
  }
  const file = path.resolve(named);
  if (!existsSync(file)) {
    throw new Error(`OMBREVALE_TERMS_JSON names ${file}, which does not exist`);
  }
  return file;
}

/** Resolves the data's module to its file, made once, when first imported. */
export function consentAgreements(file: () => string = termsJsonFile): Plugin {
  let resolved: string | undefined;
  return {
    name: "ombrevale-consent-agreements",
    enforce: "pre",
    resolveId(id) {
      if (id !== CONSENT_AGREEMENTS_MODULE) {
        return null;
      }
      resolved ??= file();
      return resolved;
    },
  };
}
