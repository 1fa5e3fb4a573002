// Makes sure build/public/ holds the current public/ before the page tests
// run: stages the front end when any file of public/ is missing or differs.
// Pages that staging gives module preloads are compared without them, and
// modules that staging bundles by the digest of their source.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, existsSync, statSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { preloadedPages } from "../../../scripts/frontend-manifest.mjs";
import { stagedMatchesSource } from "../../../scripts/module-bundle.mjs";
import { hasModulePreloads, withoutModulePreloads } from "../../../scripts/module-preloads.mjs";

const repoRoot = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..");
const source = join(repoRoot, "public");
const staged = join(repoRoot, "build", "public");

function* files(folder) {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) yield* files(path);
    else yield path;
  }
}

function isStale() {
  for (const file of files(source)) {
    const copy = join(staged, relative(source, file));
    if (!existsSync(copy)) return true;
    const name = relative(source, file);
    let same;
    if (preloadedPages.includes(name)) {
      const page = readFileSync(copy, "utf8");
      same = hasModulePreloads(page) && withoutModulePreloads(page) === readFileSync(file, "utf8");
    } else {
      same = stagedMatchesSource(readFileSync(copy), readFileSync(file));
    }
    if (!same) return true;
  }
  return false;
}

export default function globalSetup() {
  if (!isStale()) return;
  execFileSync(process.execPath, [join(repoRoot, "scripts", "stage-frontend.mjs")], {
    cwd: repoRoot,
    stdio: "inherit",
  });
}
