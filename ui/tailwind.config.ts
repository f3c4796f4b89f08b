import type { Config } from "tailwindcss";

export default {
  content: ["./index.html", "./src/**/*.{ts,tsx}"],
  theme: {
    extend: {
      colors: {
        ink: "#08090a",
        ember: "#FF3C00",
      },
    },
  },
  plugins: [],
} satisfies Config;
