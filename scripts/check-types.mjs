// The type checks: packages/core with its tests (strict), the engines under
// zez-aduz without the DOM library (all but zez-aduz/browser/), the page's
// modules from their JSDoc (public/js/tsconfig.json), and the page again
// with null checks (public/js/tsconfig.null-checked.json), of which only the
// errors in the folders that the engines' results and the export pass
// through count. The core, the engines and those folders must have no
// error at all. The page is checked against a list of the errors it still
// has (public/js/types/known-type-errors.json, by file, code and message,
// without line numbers): an error the list does not hold fails; one that
// went away is reported so the list can shrink (`--update` rewrites it).
// The window declaration generated from the published table must be
// current, and no call of one of the page's functions may leave out an
// argument it needs (scripts/check-page-calls.mjs).
import { spawn } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { availableParallelism } from "node:os";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const TSC = resolve(root, "node_modules/.bin/tsc");
export const KNOWN_PAGE_ERRORS = resolve(root, "public/js/types/known-type-errors.json");

/** The page's folders that must pass the check with null checks on. */
export const NULL_CHECKED_FOLDERS = Object.freeze(["export", "document", "render", "search", "pii"]);

/** The errors of `errors` in one of `folders` (under public/js). */
export function errorsInFolders(errors, folders) {
  return errors.filter((error) => folders.some((folder) => error.file.startsWith(`public/js/${folder}/`)));
}

const PROJECTS = [
  { name: "packages/core", project: "packages/core/tsconfig.json", baseline: false, info: "core" },
  { name: "engines without the DOM", project: "packages/core/tsconfig.engines.json", baseline: false, info: "engines" },
  { name: "page (public/js)", project: "public/js/tsconfig.json", baseline: true, info: "page" },
  {
    name: "page with null checks",
    project: "public/js/tsconfig.null-checked.json",
    baseline: false,
    info: "page-null-checked",
    folders: NULL_CHECKED_FOLDERS,
  },
];
// Each check keeps what it learnt in a build-info file under build/tsc, so a
// later check reads again only what changed (and reports every error again).
const BUILD_INFO_DIR = resolve(root, "build/tsc");

const ERROR_LINE = /^(.+?)\((\d+),(\d+)\): error (TS\d+): (.*)$/;

/** The errors of tsc's output: {file, line, code, message}, the message's first line only. */
export function parseTscErrors(output) {
  return output
    .split("\n")
    .map((line) => ERROR_LINE.exec(line.trimEnd()))
    .filter(Boolean)
    .map(([, file, line, , code, message]) => ({ file, line: Number(line), code, message }));
}

// tsc's "... and 1152 more." counts the members a type lacks, which moves
// with every published name; the count is not part of what an error is.
const messageKey = (message) => message.replace(/\band \d+ more\b/g, "and N more");
const keyOf = (error) => `${error.file}|${error.code}|${messageKey(error.message)}`;

/**
 * Compares `errors` with the `known` list [{file, code, message, count}]:
 * answers the errors past the known counts (`added`) and the known entries
 * seen fewer times (`gone`).
 */
export function compareWithKnown(errors, known) {
  const allowed = new Map(known.map((entry) => [keyOf(entry), entry.count]));
  const seen = new Map();
  const added = [];
  for (const error of errors) {
    const key = keyOf(error);
    seen.set(key, (seen.get(key) ?? 0) + 1);
    if (seen.get(key) > (allowed.get(key) ?? 0)) added.push(error);
  }
  const gone = known.filter((entry) => (seen.get(keyOf(entry)) ?? 0) < entry.count);
  return { added, gone };
}

/** The known list for `errors`, sorted, one entry per file, code and message. */
export function knownListOf(errors) {
  const counts = new Map();
  for (const error of errors) {
    const key = keyOf(error);
    counts.set(key, {
      file: error.file,
      code: error.code,
      message: error.message,
      count: (counts.get(key)?.count ?? 0) + 1,
    });
  }
  return [...counts.values()].sort((a, b) => keyOf(a).localeCompare(keyOf(b)));
}

function runTsc(project, info) {
  const buildInfo = resolve(BUILD_INFO_DIR, `${info}.tsbuildinfo`);
  return run(TSC, ["--noEmit", "--pretty", "false", "--incremental", "--tsBuildInfoFile", buildInfo, "-p", project]);
}

function run(command, args) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(command, args, { cwd: root });
    let output = "";
    child.stdout.on("data", (chunk) => {
      output += chunk;
    });
    child.stderr.on("data", (chunk) => {
      output += chunk;
    });
    child.on("error", reject);
    child.on("close", (code) => resolvePromise({ code, output }));
  });
}

async function main() {
  const update = process.argv.includes("--update");
  let failed = false;
  const generator = await import(resolve(root, "scripts/generate-window-types.mjs"));
  const { PUBLISHED_NAMES } = await import(resolve(root, "public/js/wiring/published.js"));
  if (readFileSync(generator.WINDOW_TYPES_FILE, "utf8") !== generator.windowTypesSource(PUBLISHED_NAMES)) {
    console.error("public/js/types/published-window.d.ts is out of date: run node scripts/generate-window-types.mjs");
    failed = true;
  }
  mkdirSync(BUILD_INFO_DIR, { recursive: true });
  // The projects side by side, as many at once as there are processors.
  const results = [];
  let next = 0;
  const runNext = async () => {
    while (next < PROJECTS.length) {
      const index = next++;
      results[index] = await runTsc(PROJECTS[index].project, PROJECTS[index].info);
    }
  };
  // The check of the page's calls for missing arguments runs beside them.
  const calls = run(process.execPath, [resolve(root, "scripts/check-page-calls.mjs")]);
  await Promise.all(Array.from({ length: Math.min(PROJECTS.length, availableParallelism()) }, runNext));
  const callCheck = await calls;
  process.stdout.write(callCheck.output);
  if (callCheck.code !== 0) failed = true;
  PROJECTS.forEach((entry, index) => {
    const { code, output } = results[index];
    const errors = parseTscErrors(output);
    if (entry.folders) {
      const counted = errorsInFolders(errors, entry.folders);
      if (code !== 0 && errors.length === 0) {
        console.error(`${entry.name}: tsc failed\n${output}`);
        failed = true;
      } else if (counted.length > 0) {
        for (const error of counted)
          console.error(`${error.file}(${error.line}): error ${error.code}: ${error.message}`);
        console.error(`${entry.name}: ${counted.length} type errors in ${entry.folders.join(", ")}`);
        failed = true;
      } else console.log(`${entry.name}: no type errors in ${entry.folders.join(", ")}`);
      return;
    }
    if (!entry.baseline) {
      if (code !== 0) {
        console.error(`${entry.name}: ${errors.length} type errors\n${output}`);
        failed = true;
      } else console.log(`${entry.name}: no type errors`);
      return;
    }
    if (code !== 0 && errors.length === 0) {
      console.error(`${entry.name}: tsc failed\n${output}`);
      failed = true;
      return;
    }
    if (update) {
      writeFileSync(KNOWN_PAGE_ERRORS, `${JSON.stringify(knownListOf(errors), null, 1)}\n`);
      console.log(`${entry.name}: ${errors.length} known errors written`);
      return;
    }
    const { added, gone } = compareWithKnown(errors, JSON.parse(readFileSync(KNOWN_PAGE_ERRORS, "utf8")));
    for (const error of added) console.error(`${error.file}(${error.line}): error ${error.code}: ${error.message}`);
    if (added.length > 0) failed = true;
    if (gone.length > 0)
      console.log(`${entry.name}: ${gone.length} known errors are gone; shrink the list with --update`);
    console.log(`${entry.name}: ${errors.length} errors, ${added.length} new`);
  });
  process.exit(failed ? 1 : 0);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) await main();
