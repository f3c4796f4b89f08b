import type { Config } from "tailwindcss";

/** A theme token as a colour the utility classes can give an alpha. */
const token = (name: string) => `rgb(var(--c-${name}) / <alpha-value>)`;

export default {
  content: ["./index.html", "./src/**/*.{ts,tsx}"],
  darkMode: "class",
  theme: {
    extend: {
      colors: {
        page: token("page"),
        surface: { DEFAULT: token("surface"), raised: token("surface-raised") },
        sidebar: token("sidebar"),
        line: token("line"),
        fg: { DEFAULT: token("fg"), muted: token("fg-muted") },
        accent: token("accent"),
        "on-accent": token("on-accent"),
        button: { DEFAULT: token("button"), hover: token("button-hover") },
        "on-button": token("on-button"),
        focus: token("focus"),
        warning: { DEFAULT: token("warning"), surface: token("warning-surface"), line: token("warning-line") },
        danger: { DEFAULT: token("danger"), surface: token("danger-surface"), line: token("danger-line") },
        success: { DEFAULT: token("success"), surface: token("success-surface"), line: token("success-line") },
        info: { DEFAULT: token("info"), surface: token("info-surface"), line: token("info-line") },
        overlay: token("overlay"),
      },
    },
  },
  plugins: [],
} satisfies Config;
