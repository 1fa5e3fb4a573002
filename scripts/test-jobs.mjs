// The jobs of `make test`, each with its weight for the scheduler
// (scripts/test-scheduler.mjs): the static checks one job each, the C++
// tests one job, every Node test file, page test shards, every desktop
// suite (under its own Xvfb) and every bench on small inputs. A job's
// `run()` resolves with {passed, failed, output}; its report files go
// under the results folder, where scripts/run-tests.mjs joins them into
// the suites' reports (node.tap, page.json, desktop.tap, cpp.xml).
//
// Weights, in processors kept busy and megabytes: a Node test file is one
// process, with the tools it starts; a page shard is one Playwright worker
// and its Chromium (which mostly waits for the page); a desktop suite is
// the program, its web process, the driver and Xvfb, and must not be
// starved (a save panel then misses the keys typed into it); the type
// checks run their projects side by side.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { runSuite } from "../tests/desktop/run-suites.mjs";

/** Page test shards: about 40 s of tests each, alone. */
export const PAGE_SHARDS = 16;

// The benches, run once each on small inputs: [script, needs a display, processors, command...].
const BENCHES = [
  ["bench/foundation.sh", false, 2, "bash", "bench/foundation.sh"],
  ["bench/ocr/run.sh", false, 1, "bash", "bench/ocr/run.sh"],
  ["bench/ocr/dialog.mjs", true, 2, "node", "bench/ocr/dialog.mjs"],
  [
    "bench/tokenize/run.ts",
    false,
    1,
    "node",
    "--import",
    "tsx",
    "bench/tokenize/run.ts",
    "--megabytes",
    "1",
    "--runs",
    "1",
  ],
  ["bench/text-rewrite/run.ts", false, 1, "node", "--import", "tsx", "bench/text-rewrite/run.ts"],
  ["bench/redaction/run.ts", false, 1, "node", "--import", "tsx", "bench/redaction/run.ts"],
  ["bench/redaction/image.ts", false, 1, "node", "--import", "tsx", "bench/redaction/image.ts"],
  ["bench/redaction/bookmarks.mjs", false, 1, "node", "bench/redaction/bookmarks.mjs"],
  ["bench/open/run.mjs", false, 1, "node", "bench/open/run.mjs"],
  ["bench/open/page-count.mjs", false, 1, "node", "bench/open/page-count.mjs"],
  ["bench/open/annotations.mjs", false, 1, "node", "bench/open/annotations.mjs"],
  ["bench/open/stream-precheck.mjs", false, 1, "node", "--import", "tsx", "bench/open/stream-precheck.mjs"],
  ["bench/undo/run.mjs", false, 1, "node", "bench/undo/run.mjs"],
  ["bench/export/run.mjs", false, 1, "node", "bench/export/run.mjs"],
  ["bench/export/desktop-press.mjs", true, 2, "node", "bench/export/desktop-press.mjs"],
  ["bench/optimize/run.ts", false, 1, "node", "--import", "tsx", "bench/optimize/run.ts"],
  ["bench/optimize/images.ts", false, 1, "node", "--import", "tsx", "bench/optimize/images.ts"],
  ["bench/search/pii-scan.mjs", false, 1, "node", "bench/search/pii-scan.mjs"],
  ["bench/search/keystroke.mjs", false, 1, "node", "bench/search/keystroke.mjs"],
  ["bench/search/replace-all.mjs", false, 1, "node", "bench/search/replace-all.mjs"],
  ["bench/pagetools/split.mjs", false, 1, "node", "bench/pagetools/split.mjs"],
  ["bench/pagetools/jpg-export.mjs", false, 1, "node", "bench/pagetools/jpg-export.mjs"],
  ["bench/pagetools/jpg-export-desktop.mjs", true, 2, "node", "bench/pagetools/jpg-export-desktop.mjs"],
  ["bench/pagetools/overlay-cpu.mjs", true, 2, "node", "bench/pagetools/overlay-cpu.mjs"],
  ["bench/word/run.mjs", false, 1, "node", "bench/word/run.mjs"],
  ["bench/images/run.mjs", false, 1, "node", "bench/images/run.mjs"],
  ["bench/tables/run.ts", false, 1, "node", "--import", "tsx", "bench/tables/run.ts"],
  ["bench/automation/run.mjs", false, 1, "node", "bench/automation/run.mjs"],
];

// Expected seconds of a job not measured yet, by suite.
const DEFAULT_SECONDS = { Lint: 60, "C++": 40, Node: 4, Page: 50, Desktop: 20, Benches: 10 };
const SCREEN = "-screen 0 1600x1200x24";
const XVFB_START_FAILED = /Xvfb failed to start/;

/** Runs `command` with `args`; resolves with {code, output} (stdout and stderr together). */
export function runCommand(command, args, { cwd, env = process.env } = {}) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { cwd, env, stdio: ["ignore", "pipe", "pipe"] });
    const output = [];
    child.stdout.on("data", (chunk) => output.push(chunk));
    child.stderr.on("data", (chunk) => output.push(chunk));
    child.on("error", (error) => output.push(Buffer.from(`${error.message}\n`)));
    child.on("close", (code, signal) =>
      resolve({ code: code ?? (signal ? 1 : 0), output: Buffer.concat(output).toString() }),
    );
  });
}

/** The pass and fail counts of a TAP report; a failed exit with no failed test counts as one failure. */
export function tapCounts(report, code) {
  const sum = (pattern) => [...report.matchAll(pattern)].reduce((total, match) => total + Number(match[1]), 0);
  const passed = sum(/^# pass (\d+)$/gm);
  let failed = sum(/^# fail (\d+)$/gm);
  if (code !== 0 && failed === 0) failed = 1;
  return { passed, failed };
}

const readOr = (path, fallback) => (existsSync(path) ? readFileSync(path, "utf8") : fallback);
const fileKey = (path) => path.replace(/[/\\]/g, "__");

function lintJobs(root) {
  const checks = [
    ["ESLint", 1],
    ["Prettier", 1],
    ["clang-format", 1],
    // scripts/check-types.mjs runs its tsc projects side by side.
    ["type checks", 4],
  ];
  return checks.map(([title, cores]) => ({
    suite: "Lint",
    name: `lint: ${title}`,
    cores,
    memoryMb: title === "type checks" ? 3000 : 800,
    run: async () => {
      const { code, output } = await runCommand("bash", ["scripts/lint.sh"], {
        cwd: root,
        env: { ...process.env, QUILLSPAN_LINT_ONLY: title },
      });
      const passed = output.includes(`lint: ${title} passed`) && code === 0;
      return { passed: passed ? 1 : 0, failed: passed ? 0 : 1, output };
    },
  }));
}

function cppJob(root, results) {
  const cores = 4;
  return {
    suite: "C++",
    name: "ctest",
    cores,
    memoryMb: 1500,
    run: async () => {
      const junit = join(results, "cpp.xml");
      const { code, output } = await runCommand(
        "ctest",
        ["--test-dir", "build/cmake", "--output-on-failure", "--output-junit", junit, "-j", String(cores)],
        { cwd: root },
      );
      const xml = readOr(junit, "");
      const total = Number(/tests="(\d+)"/.exec(xml)?.[1] ?? 0);
      let failed = Number(/failures="(\d+)"/.exec(xml)?.[1] ?? 0);
      if (code !== 0 && failed === 0) failed = 1;
      return { passed: total - Math.min(failed, total), failed, output };
    },
  };
}

function findFiles(root, folder, pattern) {
  const found = [];
  const walk = (dir) => {
    if (!existsSync(dir)) return;
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (pattern.test(entry.name)) found.push(relative(root, path));
    }
  };
  walk(join(root, folder));
  return found.sort();
}

/** The Node test files, in the order their reports are joined. */
export function nodeTestFiles(root) {
  const pattern = /\.test\.(mjs|ts)$/;
  return [...findFiles(root, "tests/node", pattern), ...findFiles(root, "packages/core/test", pattern)].sort();
}

function nodeJobs(root, results) {
  mkdirSync(join(results, "node"), { recursive: true });
  return nodeTestFiles(root).map((file) => {
    const report = join(results, "node", `${fileKey(file)}.tap`);
    return {
      suite: "Node",
      name: file,
      cores: 1,
      memoryMb: 600,
      report,
      run() {
        return runCommand(
          process.execPath,
          [
            "--import",
            "tsx",
            "--test",
            "--test-reporter=spec",
            "--test-reporter-destination=stdout",
            "--test-reporter=tap",
            `--test-reporter-destination=${report}`,
            file,
          ],
          { cwd: root },
        ).then(({ code, output }) => ({ ...tapCounts(readOr(report, ""), code), output }));
      },
    };
  });
}

function pageJobs(root, results) {
  if (!readdirSync(join(root, "tests/page")).some((name) => name.endsWith(".spec.mjs"))) return [];
  mkdirSync(join(results, "page"), { recursive: true });
  return Array.from({ length: PAGE_SHARDS }, (_, index) => {
    const shard = `${index + 1}/${PAGE_SHARDS}`;
    const report = join(results, "page", `shard-${index + 1}.json`);
    return {
      suite: "Page",
      name: `page shard ${shard}`,
      cores: 1,
      memoryMb: 1200,
      report,
      run: async () => {
        const { code, output } = await runCommand(
          join(root, "node_modules/.bin/playwright"),
          ["test", "-c", "tests/page/playwright.config.mjs", `--shard=${shard}`],
          {
            cwd: root,
            env: {
              ...process.env,
              PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD: "1",
              QUILLSPAN_PAGE_WORKERS: "1",
              QUILLSPAN_PAGE_REPORT: report,
              QUILLSPAN_PAGE_ARTIFACTS: join(results, "page-artifacts", `shard-${index + 1}`),
              // Playwright writes its cache of transformed test files in
              // place; shards starting together read each other's half-written
              // entries ("does not provide an export named ..."), so each
              // shard keeps its own.
              PWTEST_CACHE_DIR: join(results, "page-cache", `shard-${index + 1}`),
            },
          },
        );
        let stats = {};
        try {
          stats = JSON.parse(readFileSync(report, "utf8")).stats ?? {};
        } catch {
          // No report: the shard did not run; counted as a failure below.
        }
        const passed = (stats.expected ?? 0) + (stats.flaky ?? 0);
        let failed = stats.unexpected ?? 0;
        if (code !== 0 && failed === 0) failed = 1;
        return { passed, failed, output };
      },
    };
  });
}

function desktopJobs(root, results) {
  const scratch = join(results, "desktop");
  mkdirSync(scratch, { recursive: true });
  return findFiles(root, "tests/desktop", /\.test\.mjs$/)
    .filter((file) => !file.includes("/support/"))
    .map((file) => ({
      suite: "Desktop",
      name: file,
      cores: 2,
      memoryMb: 1500,
      run: async () => {
        const result = await runSuite([file], scratch, false);
        return { ...tapCounts(result.report, result.code), output: result.output, report: result.report };
      },
    }));
}

function benchJobs(root) {
  const display = Boolean(process.env.DISPLAY);
  return BENCHES.map(([name, needsDisplay, cores, ...command]) => ({
    suite: "Benches",
    name,
    cores,
    memoryMb: needsDisplay ? 1500 : 800,
    run: async () => {
      const [program, ...args] = needsDisplay && !display ? ["xvfb-run", "-a", "-s", SCREEN, ...command] : command;
      const env = { ...process.env, QUILLSPAN_BENCH_SMALL: "1" };
      let result;
      // xvfb-run -a can pick the display number another run took a moment
      // before, and its Xvfb then fails before the bench ran: start again.
      for (let attempt = 1; attempt <= 3; attempt += 1) {
        result = await runCommand(program, args, { cwd: root, env });
        if (result.code === 0 || !XVFB_START_FAILED.test(result.output)) break;
        await new Promise((resolve) => setTimeout(resolve, attempt * 1000));
      }
      return { passed: result.code === 0 ? 1 : 0, failed: result.code === 0 ? 0 : 1, output: result.output };
    },
  }));
}

/** The suites in their report order, each a function (root, results) => jobs. */
export const SUITES = {
  Lint: (root) => lintJobs(root),
  "C++": (root, results) => [cppJob(root, results)],
  Node: nodeJobs,
  Page: pageJobs,
  Desktop: desktopJobs,
  Benches: (root) => benchJobs(root),
};

/**
 * Expected seconds of each job: the last run's measured times
 * (`measured`, by job name), else the committed estimates (`estimates`),
 * else the suite's default.
 */
export function withEstimates(jobs, measured = {}, estimates = {}) {
  return jobs.map((job) => ({
    ...job,
    seconds: measured[job.name] ?? estimates[job.name] ?? DEFAULT_SECONDS[job.suite] ?? 10,
  }));
}
