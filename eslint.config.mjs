// ESLint's recommended rules for every script of the project: the page's
// modules, which run in a browser (and the readers among them in Node too),
// and the Node modules that build, run and test it.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["build/", "node_modules/"] },
  js.configs.recommended,
  {
    files: ["explorer/js/*.js"],
    languageOptions: { sourceType: "module", globals: globals.browser },
  },
  {
    files: ["**/*.mjs"],
    languageOptions: { sourceType: "module", globals: globals.node },
  },
  // The browser tests and the speed script hand functions to the page to
  // run there.
  {
    files: ["explorer/tests/*.mjs", "explorer/speed.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
