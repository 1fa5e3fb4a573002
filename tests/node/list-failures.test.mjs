// The closing list of failed tests that ends a run's log.
import assert from "node:assert/strict";
import { test } from "node:test";
import { junitFailures, playwrightFailures, tapFailures } from "../../scripts/list-failures.mjs";

test("TAP: only leaves are named, with their files and groups; a crashed file is named", () => {
  const tap = [
    "TAP version 13",
    "# Subtest: /a/x.test.mjs",
    "    # Subtest: group",
    "        # Subtest: first",
    "        ok 1 - first",
    "        # Subtest: second",
    "        not ok 2 - second",
    "          ---",
    "          ...",
    "        1..2",
    "    not ok 1 - group",
    "    # Subtest: plain",
    "    ok 2 - plain",
    "    # Subtest: alone",
    "    not ok 3 - alone",
    "not ok 1 - /a/x.test.mjs",
    "# Subtest: /a/y.test.mjs",
    "not ok 2 - /a/y.test.mjs",
    "# Subtest: /a/z.test.mjs",
    "ok 3 - /a/z.test.mjs # SKIP",
  ].join("\n");
  assert.deepEqual(tapFailures(tap), ["/a/x.test.mjs > group > second", "/a/x.test.mjs > alone", "/a/y.test.mjs"]);
});

test("Playwright: unexpected results are named; flaky and expected ones are not", () => {
  const report = {
    suites: [
      {
        title: "a.spec.mjs",
        specs: [
          { title: "passes", tests: [{ status: "expected" }] },
          { title: "retried", tests: [{ status: "flaky" }] },
        ],
        suites: [{ title: "group", specs: [{ title: "breaks", tests: [{ status: "unexpected" }] }] }],
      },
    ],
  };
  assert.deepEqual(playwrightFailures(report), ["a.spec.mjs > group > breaks"]);
  assert.deepEqual(playwrightFailures(report, "flaky"), ["a.spec.mjs > retried"]);
});

test("CTest JUnit: failed cases are named", () => {
  const xml =
    '<testsuite tests="2" failures="1"><testcase name="ok_case" classname="ok_case" status="run"/>' +
    '<testcase name="bad_case" classname="bad_case" time="0.1" status="fail"><failure/></testcase></testsuite>';
  assert.deepEqual(junitFailures(xml), ["bad_case"]);
});
