#!/usr/bin/env node
// Bundles the signing script with its libraries into one file that the
// system's `node` runs without node_modules:
//   node build.mjs [outfile]   (default: bundle.js beside this script)
import { build } from "esbuild";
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
