#!/usr/bin/env node
// Bundles the signing script with its libraries into one file that the
// system's `node` runs without node_modules:
//   node build.mjs [outfile]   (default: bundle.js beside this script)
// A package.json marking the folder CommonJS goes beside it, so `node` runs
// the bundle as CommonJS even below a folder whose package says "module".
import { build } from "esbuild";
import { writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const outfile = resolve(process.argv[2] ?? join(here, "bundle.js"));

await build({
  entryPoints: [join(here, "src", "main.mjs")],
  outfile,
  bundle: true,
  platform: "node",
  format: "cjs",
  target: "node18",
  legalComments: "none",
  logLevel: "warning",
});

writeFileSync(
  join(dirname(outfile), "package.json"),
  `${JSON.stringify({ private: true, type: "commonjs" }, null, 2)}\n`,
);
