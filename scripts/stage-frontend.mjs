#!/usr/bin/env node
// Stages the whole front end into build/public/: our own public/ files, the
// bundles built from packages/core, the page libraries from node_modules and
// the rendering library's resources under /web/. The asset packer turns that
// folder into the executable's asset store, so nothing here may depend on a
// file outside the repository and node_modules.
import { build } from "esbuild";
import { cpSync, existsSync, mkdirSync, readdirSync, rmSync, statSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import {
  aliasFiles,
  bundleEntries,
  importedModuleEntries,
  lazyGlobals,
  libraryFiles,
  preloadedPages,
  resourceFolders,
} from "./frontend-manifest.mjs";
import { stageLazyGlobal } from "./lazy-globals.mjs";
import { bundleModuleScript } from "./module-bundle.mjs";
import { injectModulePreloads, pageModuleScripts } from "./module-preloads.mjs";
import { stageFonts } from "./stage-fonts.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const out = join(root, process.argv[2] ?? "build/public");
const modules = join(root, "node_modules");

function copyFile(from, to) {
  if (!existsSync(from)) throw new Error(`stage: missing ${relative(root, from)}`);
  mkdirSync(dirname(to), { recursive: true });
  cpSync(from, to);
}

function copyTree(from, to) {
  for (const name of readdirSync(from)) {
    const source = join(from, name);
    if (statSync(source).isDirectory()) copyTree(source, join(to, name));
    else copyFile(source, join(to, name));
  }
}

async function main() {
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out, { recursive: true });

  copyTree(join(root, "public"), out);

  for (const [from, to] of libraryFiles) copyFile(join(modules, from), join(out, to));
  for (const [from, to] of resourceFolders) copyTree(join(modules, from), join(out, to));
  await stageFonts(out);

  for (const entry of bundleEntries) {
    await build({
      entryPoints: [join(root, entry.source)],
      outfile: join(entry.staged ? out : join(root, "build"), entry.output),
      bundle: true,
      format: entry.format,
      globalName: entry.globalName,
      platform: "browser",
      target: "es2022",
      minify: entry.minify ?? false,
      legalComments: "none",
      logLevel: "warning",
    });
  }
  for (const library of lazyGlobals) stageLazyGlobal(out, library);
  // Last, once every module the pages may import is in place: the pages'
  // own module scripts are bundled, then the entries they import later
  // (a module stays in the first bundle that has it), then the modules the
  // pages load at once are preloaded; the aliases copy the pages with their
  // preloads.
  const claimed = new Set();
  const scripts = preloadedPages.flatMap((page) =>
    pageModuleScripts(out, page).filter((src) => src.startsWith("/js/")),
  );
  for (const url of [...new Set(scripts), ...importedModuleEntries]) {
    const count = await bundleModuleScript(out, url, claimed);
    console.log(`stage: ${url} bundles ${count} modules`);
  }
  for (const page of preloadedPages) {
    const count = await injectModulePreloads(out, page);
    console.log(`stage: ${page} preloads ${count} modules`);
  }
  for (const [from, to] of aliasFiles) copyFile(join(out, from), join(out, to));
  console.log(`stage: ${relative(root, out)} ready`);
}

main().catch((error) => {
  console.error(error.message ?? error);
  process.exit(1);
});
