import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

// The desktop program embeds the output folder and serves it on its own
// origin, so every reference is relative and nothing is inlined as script.
export default defineConfig({
  base: "./",
  plugins: [react()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Preload links and their inline polyfill would add to the start page
    // what the policy and the one-script page do not expect.
    modulePreload: false,
    assetsInlineLimit: 0,
    sourcemap: false,
    rollupOptions: {
      output: {
        entryFileNames: "assets/index-[hash].js",
        // The native bridge is a module of its own, as the program's asset
        // table lists it, whichever module first imports it.
        manualChunks: (id) =>
          id.endsWith("/src/native/native-wallet.ts") ? "native-wallet" : undefined,
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith(".css"))
            ? "assets/style-[hash][extname]"
            : "assets/[name]-[hash][extname]",
      },
    },
  },
  server: {
    // The application origin is shared with the native build from config/.
    fs: { allow: [".", "../config"] },
  },
});
