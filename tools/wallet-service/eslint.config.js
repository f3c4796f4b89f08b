// The development service follows the interface's lint rules; its tools are
// installed in ui/.
import ui from "../../ui/eslint.config.js";

export default [
  ...ui,
  {
    // React is installed in ui/, where the shared rules would look for it.
    settings: { react: { version: "18.3" } },
  },
];
