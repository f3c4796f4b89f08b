import { defineConfig, mergeConfig } from "vitest/config";

import viteConfig from "./vite.config";

export default mergeConfig(
  viteConfig,
  defineConfig({
    // The development wallet service lives beside the interface, in tools/.
    server: { fs: { allow: ["../tools/wallet-service"] } },
    test: {
      projects: [
        {
          extends: true,
          test: {
            name: "unit",
            environment: "jsdom",
            // Beside builds on a busy machine a component test can take more
            // than the usual five seconds.
            testTimeout: 30_000,
            include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.ts", "desktop-e2e/**/*.test.ts", "../tools/wallet-service/**/*.test.ts"],
            setupFiles: ["./src/testing/setup.ts"],
            restoreMocks: true,
            unstubGlobals: true,
          },
        },
        {
          extends: true,
          test: {
            // Its files run one after another (test:browser says so): each
            // starts a Chromium, which keeps every core busy by itself.
            name: "browser",
            environment: "node",
            include: ["e2e/**/*.e2e.ts"],
            testTimeout: 60_000,
            hookTimeout: 60_000,
          },
        },
      ],
    },
  }),
);
