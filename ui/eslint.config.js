// Lint rules for the web interface. Run with --max-warnings=0.
import js from "@eslint/js";
import pluginQuery from "@tanstack/eslint-plugin-query";
import importPlugin from "eslint-plugin-import";
import jsxA11y from "eslint-plugin-jsx-a11y";
import react from "eslint-plugin-react";
import reactHooks from "eslint-plugin-react-hooks";
import testingLibrary from "eslint-plugin-testing-library";
import globals from "globals";
import tseslint from "typescript-eslint";

import outsideText from "./eslint-rules/outside-text.js";

// The native bridge is the one module that may touch the page API the
// desktop program injects; the test fake is the one other that installs it.
const bridgeModule = "src/native/native-wallet.ts";
const testSupport = ["src/testing/**", "e2e/**", "desktop-e2e/**", "**/*.test.{ts,tsx}"];

// The service client (src/api/) is the one place that sends requests.
const serviceClient = "src/api/**";
const fetchMessage =
  "Reach the wallet service through src/api/ (apiRequest, the generated client or plainFetch).";
const requestGlobals = ["fetch", "XMLHttpRequest", "EventSource", "WebSocket"];

const pageApiName = "__WEBVIEW__";

// Colours come from the theme tokens (src/index.css), so both themes stay
// readable: a utility class never names a palette colour.
const paletteClass =
  "/(^|[\\s:])(bg|text|border|ring|from|via|to|fill|stroke|outline|divide|shadow|placeholder|decoration|accent|caret)-(slate|gray|zinc|neutral|stone|red|orange|amber|yellow|lime|green|emerald|teal|cyan|sky|blue|indigo|violet|purple|fuchsia|pink|rose|white|black)([\\s/-]|$)/";
const paletteMessage = "Use a theme token (bg-surface, text-fg-muted, text-warning, ...), never a palette colour.";
const pageApiMessage = "Reach the desktop program only through src/native/native-wallet.ts.";

// Numbers, amounts, percentages and dates are written by one module, so each
// locale has one digit style, one calendar and isolated amounts.
const formatterMessage = "Format numbers and dates through src/i18n/numbers.ts.";
const formatterProperties = [
  { object: "Intl", property: "NumberFormat", message: formatterMessage },
  { object: "Intl", property: "DateTimeFormat", message: formatterMessage },
  ...["toLocaleString", "toLocaleDateString", "toLocaleTimeString"].map((property) => ({ property, message: formatterMessage })),
];

export default tseslint.config(
  { ignores: ["dist/", "node_modules/", "test-results/"] },
  js.configs.recommended,
  ...tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: {
        project: ["./tsconfig.test.json", "./tsconfig.node.json"],
        tsconfigRootDir: import.meta.dirname,
      },
      globals: { ...globals.browser },
    },
    settings: {
      react: { version: "detect" },
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js", ".json"] } },
      // Without these the import rules read only .js files and see no cycle among ours.
      "import/extensions": [".ts", ".tsx", ".js"],
      "import/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
    },
    plugins: { import: importPlugin },
    rules: {
      curly: ["error", "all"],
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/no-explicit-any": "error",
      "@typescript-eslint/restrict-template-expressions": "error",
      "@typescript-eslint/consistent-type-imports": "error",
      // A cycle can only pass through our own modules: packages never import them.
      "import/no-cycle": ["error", { ignoreExternal: true }],
      "no-restricted-globals": [
        "error",
        { name: pageApiName, message: pageApiMessage },
        ...requestGlobals.map((name) => ({ name, message: fetchMessage })),
      ],
      "no-restricted-properties": [
        "error",
        { object: "window", property: pageApiName, message: pageApiMessage },
        { object: "globalThis", property: pageApiName, message: pageApiMessage },
        { object: "self", property: pageApiName, message: pageApiMessage },
        ...["window", "globalThis", "self"].flatMap((object) =>
          requestGlobals.map((property) => ({ object, property, message: fetchMessage })),
        ),
        { object: "navigator", property: "sendBeacon", message: fetchMessage },
        // Texts from the wallet service and the shell are shown as text, never parsed as markup.
        ...["innerHTML", "outerHTML", "insertAdjacentHTML", "createContextualFragment"].map((property) => ({
          property,
          message: "Render service and native texts as text; never as HTML.",
        })),
        { object: "document", property: "write", message: "Render texts as text; never as HTML." },
        { object: "document", property: "writeln", message: "Render texts as text; never as HTML." },
        ...formatterProperties,
      ],
      "no-restricted-syntax": [
        "error",
        { selector: `Identifier[name='${pageApiName}']`, message: pageApiMessage },
        { selector: `Literal[value='${pageApiName}']`, message: pageApiMessage },
        { selector: `Literal[value=${paletteClass}]`, message: paletteMessage },
        { selector: `TemplateElement[value.raw=${paletteClass}]`, message: paletteMessage },
      ],
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["**/config/app-origin.json"],
              message: "Take the application origin from the native bridge.",
            },
            {
              group: ["**/testing/*", "**/e2e/*", "**/desktop-e2e/*"],
              message: "Test support never ships in the interface.",
            },
          ],
        },
      ],
    },
  },
  {
    files: ["**/*.{ts,tsx}"],
    ...react.configs.flat.recommended,
    ...react.configs.flat["jsx-runtime"],
    rules: {
      ...react.configs.flat.recommended.rules,
      ...react.configs.flat["jsx-runtime"].rules,
      "react/no-danger": "error",
      "react/jsx-no-target-blank": "error",
    },
  },
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: reactHooks.configs.recommended.rules,
  },
  jsxA11y.flatConfigs.recommended,
  ...pluginQuery.configs["flat/recommended-strict"],
  {
    files: ["**/*.test.{ts,tsx}"],
    ...testingLibrary.configs["flat/react"],
  },
  {
    // Service and native texts reach the screen through one helper.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/shared/outside-text.ts", ...testSupport],
    plugins: { "outside-text": outsideText },
    rules: { "outside-text/outside-text": "error" },
  },
  {
    // The bridge owns the page API and the origin it is valid on.
    files: [bridgeModule],
    rules: {
      "no-restricted-globals": "off",
      "no-restricted-properties": "off",
      "no-restricted-syntax": "off",
      "no-restricted-imports": "off",
    },
  },
  {
    // The service client owns the page's request facilities; the bridge's
    // restrictions still hold there.
    files: [serviceClient],
    rules: {
      "no-restricted-globals": ["error", { name: pageApiName, message: pageApiMessage }],
    },
  },
  {
    // This file names what it forbids.
    files: ["eslint.config.js"],
    rules: { "no-restricted-syntax": "off" },
  },
  {
    // The fake stands in for the page API, and tests may use test support.
    files: testSupport,
    rules: {
      "no-restricted-globals": "off",
      "no-restricted-properties": "off",
      "no-restricted-syntax": "off",
      "no-restricted-imports": "off",
    },
  },
  {
    files: ["**/*.{js,mjs}"],
    ...tseslint.configs.disableTypeChecked,
  },
  {
    files: ["*.config.{js,ts}", "scripts/**", "e2e/**", "desktop-e2e/**"],
    languageOptions: { globals: { ...globals.node } },
  },
);
