// The test scheduler: jobs start largest first, never more at once than
// the processors and memory hold, a wide job is not passed by narrow ones,
// a weight beyond the machine is cut to it, a failing job does not stop
// the others; the job list covers every suite's files and joins reports.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";
import { machine, runJobs, startingOrder } from "../../scripts/test-scheduler.mjs";
import { mergePageReports } from "../../scripts/run-tests.mjs";
import { nodeTestFiles, SUITES, tapCounts, withEstimates } from "../../scripts/test-jobs.mjs";

// A job that takes `ms` of a virtual clock; `clock` advances as jobs end.
function virtualJobs(specs, clock, log) {
  return specs.map(([name, cores, memoryMb, seconds]) => ({
    name,
    cores,
    memoryMb,
    seconds,
    run: () =>
      new Promise((resolve) => {
        log.push(["start", name, clock.now]);
        clock.timers.push({ at: clock.now + seconds * 1000, done: () => resolve({ passed: 1, failed: 0 }) });
      }),
  }));
}

// Runs the scheduler on a virtual clock: each tick ends the earliest timer.
async function simulate(specs, machineSize) {
  const clock = { now: 0, timers: [] };
  const log = [];
  const jobs = virtualJobs(specs, clock, log);
  const done = runJobs(jobs, { ...machineSize, now: () => clock.now, onEnd: ({ job }) => log.push(["end", job.name]) });
  for (;;) {
    await new Promise((resolve) => setImmediate(resolve));
    if (!clock.timers.length) break;
    clock.timers.sort((a, b) => a.at - b.at);
    const next = clock.timers.shift();
    clock.now = next.at;
    next.done();
  }
  return { ended: await done, log, clock };
}

// The most processors and memory in use at any moment of `ended`.
function peaks(ended) {
  let cores = 0;
  let memory = 0;
  for (const { started } of ended) {
    const at = ended.filter((entry) => entry.started <= started && entry.ended > started);
    cores = Math.max(
      cores,
      at.reduce((sum, entry) => sum + entry.job.cores, 0),
    );
    memory = Math.max(
      memory,
      at.reduce((sum, entry) => sum + entry.job.memoryMb, 0),
    );
  }
  return { cores, memory };
}

describe("the test scheduler", () => {
  test("orders jobs by work, seconds times processors, keeping the given order on ties", () => {
    const order = startingOrder([
      { name: "a", cores: 1, seconds: 10 },
      { name: "b", cores: 4, seconds: 5 },
      { name: "c", cores: 1, seconds: 30 },
      { name: "d", cores: 2, seconds: 5 },
    ]);
    assert.deepEqual(
      order.map((job) => job.name),
      ["c", "b", "a", "d"],
    );
  });

  test("runs every job once, within the processors and the memory, the largest first", async () => {
    const specs = [
      ["short-1", 1, 100, 2],
      ["long", 1, 100, 60],
      ["wide", 4, 500, 10],
      ["heavy", 1, 900, 20],
      ["short-2", 1, 100, 2],
      ["mid", 2, 100, 15],
      ["short-3", 1, 100, 1],
    ];
    const { ended, log } = await simulate(specs, { cores: 4, memoryMb: 1000 });
    assert.deepEqual(ended.map((entry) => entry.job.name).sort(), specs.map(([name]) => name).sort());
    const peak = peaks(ended);
    assert.ok(peak.cores <= 4, `at most 4 processors in use (${peak.cores})`);
    assert.ok(peak.memory <= 1000, `at most 1000 MB in use (${peak.memory})`);
    const starts = log.filter(([kind]) => kind === "start").map(([, name]) => name);
    assert.deepEqual(starts.slice(0, 2), ["long", "wide"], "the largest jobs start first");
    // The wide job waits for its four processors; the narrow ones behind it wait too.
    const at = (name) => ended.find((entry) => entry.job.name === name).started;
    for (const name of ["heavy", "mid", "short-1", "short-2", "short-3"]) {
      assert.ok(at(name) >= at("wide"), `${name} does not pass the wide job`);
    }
  });

  test("a job wider than the machine is cut to it and still runs", async () => {
    const { ended } = await simulate(
      [
        ["too-wide", 16, 100, 5],
        ["other", 1, 100, 5],
      ],
      { cores: 2, memoryMb: 1000 },
    );
    assert.equal(ended.length, 2);
    assert.equal(ended.find((entry) => entry.job.name === "too-wide").job.cores, 2);
    assert.ok(peaks(ended).cores <= 2);
  });

  test("a job that throws ends with its error, and the others run", async () => {
    const ran = [];
    const ended = await runJobs(
      [
        { name: "broken", cores: 1, memoryMb: 1, seconds: 2, run: () => Promise.reject(new Error("no such program")) },
        { name: "fine", cores: 1, memoryMb: 1, seconds: 1, run: async () => ran.push("fine") && { passed: 1 } },
      ],
      { cores: 1, memoryMb: 10 },
    );
    assert.equal(ended.find((entry) => entry.job.name === "broken").result.error.message, "no such program");
    assert.deepEqual(ran, ["fine"]);
  });

  test("the machine's size is read from the environment when set", () => {
    assert.deepEqual(machine({ QUILLSPAN_TEST_CORES: "2", QUILLSPAN_TEST_MEMORY_MB: "4096" }), {
      cores: 2,
      memoryMb: 4096,
    });
    const own = machine({ QUILLSPAN_TEST_CORES: "zero" });
    assert.ok(own.cores >= 1 && own.memoryMb > 0);
  });
});

describe("the jobs of make test", () => {
  const root = new URL("../..", import.meta.url).pathname;
  const results = mkdtempSync(join(tmpdir(), "quillspan-scheduler-"));
  after(() => rmSync(results, { recursive: true, force: true }));
  const jobs = Object.values(SUITES).flatMap((suite) => suite(root, results));

  test("every Node test file, desktop suite, static check, page shard and bench is one job", () => {
    const names = new Set(jobs.map((job) => job.name));
    for (const file of nodeTestFiles(root)) assert.ok(names.has(file), file);
    assert.ok(names.has("tests/node/test-scheduler.test.mjs"));
    assert.ok(names.has("tests/desktop/keeping-work.test.mjs"));
    for (const check of ["ESLint", "Prettier", "clang-format", "type checks"]) assert.ok(names.has(`lint: ${check}`));
    assert.ok(names.has("ctest") && names.has("page shard 1/16") && names.has("bench/foundation.sh"));
    assert.equal(names.size, jobs.length, "job names are unique");
    for (const job of jobs) assert.ok(job.cores >= 1 && job.memoryMb > 0, `${job.name} declares its weight`);
  });

  test("expected seconds: the last run's measure, else the committed estimate, else the suite's default", () => {
    const [first, second, third] = withEstimates(
      jobs.filter((job) => job.suite === "Node").slice(0, 3),
      { [jobs.find((job) => job.suite === "Node").name]: 7 },
      { [jobs.filter((job) => job.suite === "Node")[1].name]: 3 },
    );
    assert.deepEqual([first.seconds, second.seconds, third.seconds], [7, 3, 4]);
  });

  test("TAP counts sum every report; a failed exit without a failed test is one failure", () => {
    const two = "# pass 3\n# fail 0\n\n# pass 2\n# fail 1\n";
    assert.deepEqual(tapCounts(two, 1), { passed: 5, failed: 1 });
    assert.deepEqual(tapCounts("# pass 4\n# fail 0\n", 0), { passed: 4, failed: 0 });
    assert.deepEqual(tapCounts("", 1), { passed: 0, failed: 1 });
  });

  test("the page shards' reports join into one, their counts summed", () => {
    const merged = mergePageReports([
      { config: { a: 1 }, suites: [{ title: "x" }], errors: [], stats: { expected: 3, unexpected: 1, flaky: 0 } },
      { suites: [{ title: "y" }], errors: [{ message: "e" }], stats: { expected: 2, flaky: 1, skipped: 1 } },
    ]);
    assert.deepEqual(
      merged.suites.map((suite) => suite.title),
      ["x", "y"],
    );
    assert.equal(merged.errors.length, 1);
    assert.deepEqual(merged.config, { a: 1 });
    assert.equal(merged.stats.expected, 5);
    assert.equal(merged.stats.unexpected, 1);
    assert.equal(merged.stats.flaky, 1);
  });
});
