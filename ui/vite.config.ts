import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

import { consentAgreements } from "./scripts/consent-agreements";

// Modules that get a chunk of their own, whichever module first imports
// them: the native bridge, as the program's asset table lists it; the
// service session's modules (the entry of that name only re-exports them);
// the localisation core with the error boundary; the
// component library's run time, in two modules the boot loads beside the rest.
function manualChunks(id: string): string | undefined {
  // What the boot module needs before it draws its screen stays out of the
  // component library's and the dictionaries' chunks.
  // The shared timers, time limit and listener set have no imports of their own.
  if (
    /\/src\/(storage\/|shared\/(timers|time-limit|listener-set)\.ts$|api\/(loggable-error|custom-fetch-errors|runtime-error|hidden-member|reply-schema|service-code)\.ts$)/.test(
      id,
    )
  ) {
    return "boot-support";
  }
  if (id.endsWith("/src/native/native-wallet.ts")) {
    return "native-wallet";
  }
  if (id.includes("/src/session/")) {
    return "session-core";
  }
  if (/\/node_modules\/(react|scheduler)\//.test(id)) {
    return "react";
  }
  if (id.includes("/node_modules/react-dom/")) {
    return "react-dom";
  }
  if (id.includes("/src/i18n/") || id.endsWith("/src/shell/error-boundary.tsx")) {
    return "error-boundary";
  }
  return undefined;
}

// The desktop program embeds the output folder and serves it at the root of
// its own origin, and nothing is inlined as script. References start at the
// root, so a page reloaded on a nested route (/activity/analytics) still
// finds its modules.
export default defineConfig({
  base: "/",
  plugins: [react(), consentAgreements()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Preload links and their inline polyfill would add to the start page
    // what the policy and the one-script page do not expect.
    modulePreload: false,
    assetsInlineLimit: 0,
    sourcemap: false,
    rollupOptions: {
      // The service session and the interface scaler are entries of their
      // own, so that their chunks keep their export names: a test in the
      // page imports the application's own session and scaler instances
      // from them.
      input: {
        index: "index.html",
        "service-session": "src/session/service-session.ts",
        "interface-scale": "src/scale/interface-scaler.ts",
      },
      preserveEntrySignatures: "exports-only",
      output: {
        entryFileNames: (chunk) =>
          chunk.name === "index" ? "assets/index-[hash].js" : "assets/[name]-[hash].js",
        manualChunks,
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith(".css"))
            ? "assets/style-[hash][extname]"
            : "assets/[name]-[hash][extname]",
      },
    },
  },
  server: {
    // The application origin is shared with the native build from config/,
    // and the recovery word list with the desktop program's source.
    fs: { allow: [".", "../config", "../src/primitives/bitcoin"] },
  },
});
