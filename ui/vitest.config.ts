import { availableParallelism } from "node:os";

import { defineConfig, mergeConfig } from "vitest/config";

import viteConfig from "./vite.config";

const unitOptions = {
  // A limit for a test that hangs, not a measure of speed: beside the builds
  // on a busy machine the longest component test takes 15 s, and twice as
  // long again when the machine is busier still.
  testTimeout: 60_000,
  setupFiles: ["./src/testing/setup.ts"],
  restoreMocks: true,
  unstubGlobals: true,
};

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
            // The components, in a simulated document.
            name: "unit",
            environment: "jsdom",
            include: ["src/**/*.test.tsx"],
            ...unitOptions,
          },
        },
        {
          extends: true,
          test: {
            // Logic without a page: no simulated document to build for each
            // file (the larger part of a unit run's time). A file that needs
            // one says so in its first line: // @vitest-environment jsdom
            // `npm test` runs it with --no-isolate: its files then share
            // their worker processes (and the jsdom ones a document) instead
            // of starting a fresh one each, which cost more than the tests
            // in them. They keep no module state between files, and
            // restoreMocks and unstubGlobals undo what a file stubbed. (A
            // project's own isolate setting does not reach the pool, and
            // the threads pool cannot move a test's time zone.)
            name: "logic",
            environment: "node",
            include: ["src/**/*.test.ts", "scripts/**/*.test.ts", "desktop-e2e/**/*.test.ts", "../tools/wallet-service/**/*.test.ts"],
            ...unitOptions,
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
            // Runs inside a file overlap, one per four cores: each keeps
            // several of Chromium's processes busy, and on a machine without
            // cores to spare overlapping runs cost half as much again.
            maxConcurrency: Math.max(1, Math.floor(availableParallelism() / 4)),
          },
        },
      ],
    },
  }),
);
