// ESLint over our own JavaScript and TypeScript: the page's modules and
// classic scripts, its workers, the engines and their tests, the scripts,
// tests and benches. Formatting is Prettier's (npm run format); these rules
// catch faults. Names the page's modules own must not be read back through
// `window`, `globalThis`, `self` or an alias of them (they are imported),
// nor the classic scripts' names (wiring/classic-globals.js reads those),
// nor anything by a computed key there; only the installer writes the
// window (scripts/eslint-rules/window-names.js); imports form no cycle.
// Violations that were there when a rule came in are listed in
// eslint-suppressions.json and may only go away.
import js from "@eslint/js";
import importX from "eslint-plugin-import-x";
import globals from "globals";
import tseslint from "typescript-eslint";
import windowNames from "./scripts/eslint-rules/window-names.js";
import { CLASSIC_SCRIPTS as CLASSIC_SCRIPT_NAMES, PUBLISHED_NAMES } from "./public/js/wiring/published.js";

// The page's classic scripts, which declare the names they publish at their top level.
const CLASSIC_SCRIPTS = CLASSIC_SCRIPT_NAMES.map((name) => `public/js/${name}`);

// The names the classic scripts publish, which the others use as globals.
const CLASSIC_NAMES = PUBLISHED_NAMES.filter((row) => CLASSIC_SCRIPTS.includes(`public/js/${row.owner}`)).map(
  (row) => row.name,
);

// Every name a module or classic script of ours publishes on the window.
const OWN_WINDOW_NAMES = [
  ...new Set(PUBLISHED_NAMES.filter((row) => !row.owner.startsWith("later:")).map((row) => row.name)),
];
const ownNameMessage = "is published by one of our modules: import it from its owner instead of reading the window";
// The names our modules publish, and the classic scripts' names, which only their module reads.
const MODULE_NAMES = OWN_WINDOW_NAMES.filter((name) => !CLASSIC_NAMES.includes(name));
const windowNamesOptions = {
  moduleNames: MODULE_NAMES,
  classicNames: CLASSIC_NAMES,
  classicReaders: ["public/js/wiring/classic-globals.js"],
  writers: ["public/js/wiring/window-writer.js"],
};

const unused = ["error", { args: "none", caughtErrors: "none", varsIgnorePattern: "^_", ignoreRestSiblings: true }];

export default [
  {
    ignores: [
      "build/**",
      "node_modules/**",
      "**/*.min.js",
      "public/js/types/**",
      "test-results/**",
      "playwright-report/**",
    ],
  },
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2024, sourceType: "module" },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      "no-unused-vars": unused,
      "no-useless-escape": "off",
      "no-useless-assignment": "off",
      "preserve-caught-error": "off",
    },
  },
  {
    files: ["public/**/*.js"],
    languageOptions: { globals: { ...globals.browser } },
  },
  {
    files: ["public/js/**/*.js"],
    ignores: CLASSIC_SCRIPTS,
    plugins: { "import-x": importX, quillspan: { rules: { "window-names": windowNames } } },
    rules: {
      "no-restricted-globals": ["error", ...OWN_WINDOW_NAMES.map((name) => ({ name, message: ownNameMessage }))],
      "quillspan/window-names": ["error", windowNamesOptions],
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
    },
    settings: { "import-x/resolver": { node: true } },
  },
  {
    files: CLASSIC_SCRIPTS,
    languageOptions: {
      sourceType: "script",
      globals: Object.fromEntries(CLASSIC_NAMES.map((name) => [name, "readonly"])),
    },
    rules: { "no-unused-vars": ["error", { ...unused[1], vars: "local" }], "no-redeclare": "off" },
  },
  {
    files: ["public/*.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.worker } },
  },
  {
    files: ["public/lib/**/*.js"],
    languageOptions: { globals: { ...globals.worker } },
  },
  {
    // The host's scripts, run in the webview before the page.
    files: ["desktop/**/*.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.browser } },
  },
  {
    // Functions the page tests run inside the page see its published names.
    files: ["tests/page/**/*.mjs", "bench/**/*.mjs", "tests/desktop/**/*.mjs"],
    // (those published for the tests alone are read through window.__QUILLSPAN_TEST__).
    languageOptions: {
      globals: Object.fromEntries(
        PUBLISHED_NAMES.filter((row) => row.scope === "window").map((row) => [row.name, "readonly"]),
      ),
    },
  },
  {
    files: ["**/*.mjs", "scripts/**/*.js", "tests/**/*.js", "bench/**/*.js"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  ...tseslint.configs.recommended.map((config) => ({ ...config, files: ["**/*.ts"] })),
  {
    files: ["**/*.ts"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
    rules: {
      "no-unused-vars": "off",
      "@typescript-eslint/no-unused-vars": unused,
      "@typescript-eslint/no-explicit-any": "off",
    },
  },
];
