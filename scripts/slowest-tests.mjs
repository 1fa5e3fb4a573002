// Prints the slowest tests of each suite from the suites' reports (CTest
// JUnit, Node and desktop TAP, Playwright JSON), so that a run's tail shows
// where its time went. Usage: node scripts/slowest-tests.mjs DIR [COUNT]
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2] ?? "build/test-results";
const count = Number(process.argv[3] ?? 20);

/** Leaf tests of a TAP report with their durations: [{name, ms}], where the
 * name is "suite > test". Suites (a result with subtests) are left out:
 * their time is their tests' time. */
export function tapDurations(text) {
  const tests = [];
  const names = []; // the open subtests' names, by indentation level
  const hadChild = []; // whether a subtest one level down has ended
  let last = null; // the result whose YAML block is being read
  for (const line of text.split("\n")) {
    const subtest = /^(\s*)# Subtest: (.*)$/.exec(line);
    if (subtest) {
      const level = subtest[1].length / 4;
      names.length = level;
      names[level] = subtest[2];
      continue;
    }
    const result = /^(\s*)(?:ok|not ok) \d+ - (.*?)(?:\s+# (?:SKIP|TODO).*)?$/.exec(line);
    if (result) {
      const level = result[1].length / 4;
      last = hadChild[level + 1] ? null : { name: [...names.slice(0, level), result[2]].join(" > "), ms: 0 };
      if (last) tests.push(last);
      hadChild[level] = true;
      hadChild.length = level + 1;
      continue;
    }
    const duration = /^\s*duration_ms: ([\d.]+)/.exec(line);
    if (duration && last) {
      last.ms = Number(duration[1]);
      last = null;
    }
  }
  return tests;
}

/** Every run of a Playwright JSON report's tests (a retry counts apart), as
 * [{name, ms}] with "file > title" names. */
export function playwrightDurations(report) {
  const tests = [];
  const walk = (suite, path) => {
    const here = suite.title ? [...path, suite.title] : path;
    for (const spec of suite.specs ?? []) {
      for (const test of spec.tests ?? []) {
        for (const result of test.results ?? []) {
          const retry = result.retry ? ` (retry ${result.retry})` : "";
          tests.push({ name: [...here, spec.title].join(" > ") + retry, ms: result.duration ?? 0 });
        }
      }
    }
    for (const child of suite.suites ?? []) walk(child, here);
  };
  for (const suite of report.suites ?? []) walk(suite, []);
  return tests;
}

/** Cases of a CTest JUnit report with their times. */
export function junitDurations(xml) {
  const tests = [];
  for (const match of xml.matchAll(/<testcase\s+([^>]*)>/g)) {
    const name = /\bname="([^"]*)"/.exec(match[1]);
    const time = /\btime="([\d.]+)"/.exec(match[1]);
    if (name) tests.push({ name: name[1], ms: time ? Number(time[1]) * 1000 : 0 });
  }
  return tests;
}

/** The `count` slowest of `tests`, longest first, as printable lines. */
export function slowestLines(suite, tests, count) {
  const slowest = [...tests].sort((left, right) => right.ms - left.ms).slice(0, count);
  return slowest.map((test) => `slow: ${suite}: ${(test.ms / 1000).toFixed(1).padStart(6)} s  ${test.name}`);
}

function main() {
  const read = (name) => (existsSync(join(dir, name)) ? readFileSync(join(dir, name), "utf8") : null);
  const suites = [];
  const cpp = read("cpp.xml");
  if (cpp) suites.push(["C++", junitDurations(cpp)]);
  const node = read("node.tap");
  if (node) suites.push(["Node", tapDurations(node)]);
  const page = read("page.json");
  if (page) {
    try {
      suites.push(["Page", playwrightDurations(JSON.parse(page))]);
    } catch {
      console.log("slow: Page: the report could not be read");
    }
  }
  const desktop = read("desktop.tap");
  if (desktop) suites.push(["Desktop", tapDurations(desktop)]);
  for (const [suite, tests] of suites) {
    console.log(`== The ${Math.min(count, tests.length)} slowest ${suite} tests`);
    for (const line of slowestLines(suite, tests, count)) console.log(line);
  }
}

if (import.meta.url === `file://${process.argv[1]}`) main();
