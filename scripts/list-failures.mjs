// Prints the name of every failed test from the suites' reports (Node and
// desktop TAP, Playwright JSON, CTest JUnit), one line each, so that the
// last lines of a long run say what failed. Usage: node scripts/list-failures.mjs DIR
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2] ?? "build/test-results";

/** Failed leaf tests of a TAP report, as "file > suite > test". A parent's
 * "not ok" follows its children's results and repeats them, so only a
 * failure with no failed child is named. */
export function tapFailures(text) {
  const failures = [];
  const names = []; // the open subtests' names, by indentation level
  const childFailed = []; // whether a subtest one level down has failed
  for (const line of text.split("\n")) {
    const subtest = /^(\s*)# Subtest: (.*)$/.exec(line);
    if (subtest) {
      const level = subtest[1].length / 4;
      names.length = level;
      names[level] = subtest[2];
      continue;
    }
    const result = /^(\s*)(ok|not ok) \d+ - (.*?)(?:\s+# (?:SKIP|TODO).*)?$/.exec(line);
    if (!result) continue;
    const level = result[1].length / 4;
    if (result[2] === "not ok") {
      if (!childFailed[level + 1]) failures.push([...names.slice(0, level), result[3]].join(" > "));
      childFailed[level] = true;
    }
    childFailed.length = level + 1;
  }
  return failures;
}

/** Tests of a Playwright JSON report with the given status ("unexpected":
 * failed; "flaky": passed on a retry), as "file > title". */
export function playwrightFailures(report, status = "unexpected") {
  const failures = [];
  const walk = (suite, path) => {
    const here = suite.title ? [...path, suite.title] : path;
    for (const spec of suite.specs ?? []) {
      for (const test of spec.tests ?? []) {
        if (test.status === status) failures.push([...here, spec.title].join(" > "));
      }
    }
    for (const child of suite.suites ?? []) walk(child, here);
  };
  for (const suite of report.suites ?? []) walk(suite, []);
  return failures;
}

/** Failed cases of a CTest JUnit report. */
export function junitFailures(xml) {
  const failures = [];
  for (const match of xml.matchAll(/<testcase\s+name="([^"]*)"[^>]*status="fail"/g)) failures.push(match[1]);
  return failures;
}

function main() {
  const lines = [];
  const read = (name) => (existsSync(join(dir, name)) ? readFileSync(join(dir, name), "utf8") : null);
  const cpp = read("cpp.xml");
  if (cpp) lines.push(...junitFailures(cpp).map((n) => `C++: ${n}`));
  const node = read("node.tap");
  if (node) lines.push(...tapFailures(node).map((n) => `Node: ${n}`));
  const page = read("page.json");
  if (page) {
    try {
      const report = JSON.parse(page);
      lines.push(...playwrightFailures(report).map((n) => `Page: ${n}`));
      for (const n of playwrightFailures(report, "flaky")) console.log(`passed on a retry: Page: ${n}`);
    } catch {
      lines.push("Page: the report could not be read");
    }
  }
  const desktop = read("desktop.tap");
  if (desktop) lines.push(...tapFailures(desktop).map((n) => `Desktop: ${n}`));
  for (const line of lines) console.log(`failed: ${line}`);
}

if (import.meta.url === `file://${process.argv[1]}`) main();
