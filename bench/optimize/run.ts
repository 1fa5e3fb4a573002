#!/usr/bin/env -S node --import tsx
// The optimizer at each level against qpdf, mutool and Ghostscript (each
// level beside the pdfwrite preset the page maps it to), in the same run: a
// text-heavy document built here (100 pages), the optimize fixtures and a
// 13-page pdflatex paper (subset Type 1 fonts, 24 plots as Form XObjects).
// For every input and level: output size, median time, mean CPU time (ours
// through process.cpuUsage, the tools' as the children's CPU time counted
// by Linux in /proc/self/stat; "-" elsewhere), and the ratios to
// `qpdf --object-streams=generate --recompress-flate --compression-level=6`
// (the Flate level of medium), `mutool clean -gggz` and Ghostscript's
// `-dPDFSETTINGS` preset (size and median time). Ends with the goals
// and whether each is met: medium at most 1.0x qpdf's size, low never
// larger than its input, every level at most 3x qpdf's time, medium at most
// 1.0x qpdf's size on the paper too; and with the
// load average before and after, since times on a shared machine move with it
// (the tools and the levels also take turns, one run of each per round).
//
//   node --import tsx bench/optimize/run.ts [--runs N] [--pages N]
//
// QUILLSPAN_BENCH_SMALL=1 (or --small) runs once, on a 10-page document and the paper.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { optimizePdfStructurally } from "../../packages/core/src/zez-aduz/optimize/optimize";
import { seedRandom, textHeavyDocument } from "../../tests/fixtures/optimize/make-optimize-fixtures.mjs";

const LEVELS = ["low", "medium", "high", "max"] as const;
const PAPER = "latex-paper.pdf";
const FIXTURES = [PAPER, "mixed-content.pdf", "jbig2-image.pdf", "metadata.pdf", "object-streams.pdf", "xfa-form.pdf"];
const GOAL_MEDIUM_TO_QPDF_SIZE = 1.0;
const GOAL_TIME_TO_QPDF = 3.0;

const { values } = parseArgs({
  options: { runs: { type: "string" }, pages: { type: "string" }, small: { type: "boolean" } },
});
const small = values.small === true || process.env.QUILLSPAN_BENCH_SMALL === "1";
const runs = small ? 1 : Number(values.runs ?? 5);
const pages = small ? 10 : Number(values.pages ?? 100);

const scratch = mkdtempSync(join(tmpdir(), "quillspan-optimize-bench-"));

function median(list: number[]): number {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

interface Measure {
  bytes: number;
  ms: number;
  cpuMs: number;
}

const PROC_STAT = "/proc/self/stat";
// Fields 16 and 17 of /proc/self/stat (cutime, cstime): CPU time of the
// children waited for, in clock ticks of (almost everywhere) 10 ms; summed
// over all runs, the mean is finer than one tick.
const CHILD_TIME_FIELDS = [13, 14];
const MS_PER_CLOCK_TICK = 10;

function childCpuMs(): number {
  if (!existsSync(PROC_STAT)) return Number.NaN;
  const fields = readFileSync(PROC_STAT, "utf8").split(") ")[1].split(" ");
  return CHILD_TIME_FIELDS.reduce((total, field) => total + Number(fields[field]), 0) * MS_PER_CLOCK_TICK;
}

function ownCpuMs(): number {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
}

interface Subject {
  run: () => Promise<number> | number;
  cpuClock: () => number;
}

/**
 * Every subject run `runs` times, taking turns (one run of each, then the
 * next round), so that a change of load on a shared machine falls on all
 * of them alike instead of on whichever was timed last. Each round starts
 * one subject further on: the run right after the tools finds the caches
 * they left, and that turn goes round.
 */
async function timedInTurns(subjects: Subject[]): Promise<Measure[]> {
  const times = subjects.map(() => [] as number[]);
  const cpu = subjects.map(() => 0);
  const bytes = subjects.map(() => 0);
  for (let round = 0; round < runs; round += 1) {
    for (let turn = 0; turn < subjects.length; turn += 1) {
      const index = (round + turn) % subjects.length;
      const { run, cpuClock } = subjects[index];
      const cpuStart = cpuClock();
      const started = performance.now();
      bytes[index] = await run();
      times[index].push(performance.now() - started);
      cpu[index] += cpuClock() - cpuStart;
    }
  }
  return subjects.map((_, index) => ({ bytes: bytes[index], ms: median(times[index]), cpuMs: cpu[index] / runs }));
}

// A tool run from its process start to its exit, like a user would run it.
function tool(command: string, args: (output: string) => string[], input: string, label: string): () => number {
  return () => {
    const output = join(scratch, `${label}.pdf`);
    const result = spawnSync(command, args(output), { stdio: ["ignore", "ignore", "pipe"] });
    // qpdf exits 3 for warnings that still give a file.
    if (result.status !== 0 && result.status !== 3) {
      throw new Error(`${command} failed on ${input}: ${result.stderr.toString()}`);
    }
    return readFileSync(output).length;
  };
}

interface Row {
  input: string;
  size: number;
  level: string;
  ours: Measure;
  qpdf: Measure;
  mutool: Measure;
  gs: Measure;
}

// Ghostscript's preset beside each level, as the image bench pairs them.
const GS_PRESET: Record<(typeof LEVELS)[number], string> = {
  low: "prepress",
  medium: "printer",
  high: "ebook",
  max: "screen",
};

async function measureInput(name: string, bytes: Uint8Array): Promise<Row[]> {
  const path = join(scratch, name);
  writeFileSync(path, bytes);
  const optimize = (level: string) => async () =>
    (await optimizePdfStructurally(bytes, { level, allowLargerOutput: false })).bytes.length;
  // One untimed call at every level first, so the timed runs do not
  // include compiling the optimizer's code or the mean CPU time would
  // carry it, most of all for the level timed first.
  if (!small) for (const level of LEVELS) await optimize(level)();
  const ghostscript = (preset: string) =>
    tool(
      "gs",
      (out) => [
        "-q",
        "-dNOPAUSE",
        "-dBATCH",
        "-dSAFER",
        "-sDEVICE=pdfwrite",
        `-dPDFSETTINGS=/${preset}`,
        `-sOutputFile=${out}`,
        path,
      ],
      name,
      `gs-${preset}`,
    );
  const measures = await timedInTurns([
    {
      run: tool(
        "qpdf",
        (out) => ["--object-streams=generate", "--recompress-flate", "--compression-level=6", path, out],
        name,
        "qpdf",
      ),
      cpuClock: childCpuMs,
    },
    { run: tool("mutool", (out) => ["clean", "-gggz", path, out], name, "mutool"), cpuClock: childCpuMs },
    ...LEVELS.map((level) => ({ run: ghostscript(GS_PRESET[level]), cpuClock: childCpuMs })),
    ...LEVELS.map((level) => ({ run: optimize(level), cpuClock: ownCpuMs })),
  ]);
  const [qpdf, mutool] = measures;
  const gs = measures.slice(2, 2 + LEVELS.length);
  const ours = measures.slice(2 + LEVELS.length);
  return LEVELS.map((level, index) => ({
    input: name,
    size: bytes.length,
    level,
    ours: ours[index],
    qpdf,
    mutool,
    gs: gs[index],
  }));
}

const ratio = (a: number, b: number) => (Number.isFinite(a / b) ? (a / b).toFixed(2) : "-");
const cpu = (ms: number) => (Number.isFinite(ms) ? ms.toFixed(1) : "-");

function printTable(rows: Row[]): void {
  const header = [
    "input",
    "input B",
    "level",
    "ours B",
    "ours/in",
    "ours/qpdf",
    "ours ms",
    "t/qpdf",
    "ours cpu",
    "cpu/qpdf",
    "qpdf B",
    "qpdf ms",
    "qpdf cpu",
    "mutool B",
    "mutool ms",
    "mutool cpu",
    "gs preset",
    "gs B",
    "ours/gs",
    "gs ms",
  ];
  const lines = rows.map((row) =>
    [
      row.input,
      row.size,
      row.level,
      row.ours.bytes,
      ratio(row.ours.bytes, row.size),
      ratio(row.ours.bytes, row.qpdf.bytes),
      row.ours.ms.toFixed(1),
      ratio(row.ours.ms, row.qpdf.ms),
      cpu(row.ours.cpuMs),
      ratio(row.ours.cpuMs, row.qpdf.cpuMs),
      row.qpdf.bytes,
      row.qpdf.ms.toFixed(1),
      cpu(row.qpdf.cpuMs),
      row.mutool.bytes,
      row.mutool.ms.toFixed(1),
      cpu(row.mutool.cpuMs),
      `/${GS_PRESET[row.level as (typeof LEVELS)[number]]}`,
      row.gs.bytes,
      ratio(row.ours.bytes, row.gs.bytes),
      row.gs.ms.toFixed(1),
    ].map(String),
  );
  const widths = header.map((title, column) => Math.max(title.length, ...lines.map((line) => line[column].length)));
  const format = (cells: string[]) => cells.map((cell, column) => cell.padStart(widths[column])).join("  ");
  console.log(format(header));
  for (const line of lines) console.log(format(line));
}

// The size and time goals are judged on the text document: on the small
// fixtures qpdf's time is mostly its process start, and the XFA fixture's
// content streams are kept as they are by rule. Every row is shown above.
function mediumToQpdf(rows: Row[], input: string): number {
  const medium = rows.find((row) => row.input === input && row.level === "medium") as Row;
  return medium.ours.bytes / medium.qpdf.bytes;
}

function printGoals(rows: Row[], textInput: string): boolean {
  const text = rows.filter((row) => row.input === textInput);
  const mediumRatio = mediumToQpdf(rows, textInput);
  const paperRatio = mediumToQpdf(rows, PAPER);
  const lowGrows = rows.filter((row) => row.level === "low" && row.ours.bytes > row.size);
  const worstTime = Math.max(...text.map((row) => row.ours.ms / row.qpdf.ms));
  const goals: [string, boolean][] = [
    [
      `medium at most ${GOAL_MEDIUM_TO_QPDF_SIZE}x qpdf's size on ${textInput} (${mediumRatio.toFixed(3)}x)`,
      mediumRatio <= GOAL_MEDIUM_TO_QPDF_SIZE,
    ],
    [
      `medium at most ${GOAL_MEDIUM_TO_QPDF_SIZE}x qpdf's size on ${PAPER} (${paperRatio.toFixed(3)}x)`,
      paperRatio <= GOAL_MEDIUM_TO_QPDF_SIZE,
    ],
    [
      `low never larger than its input (${lowGrows.length} of ${rows.length / LEVELS.length} larger)`,
      lowGrows.length === 0,
    ],
    [
      `time at most ${GOAL_TIME_TO_QPDF}x qpdf's on ${textInput} (worst level ${worstTime.toFixed(2)}x)`,
      worstTime <= GOAL_TIME_TO_QPDF,
    ],
  ];
  for (const [goal, met] of goals) console.log(`goal: ${goal}: ${met ? "met" : "NOT met"}`);
  // CPU time leaves out what a loaded machine adds to both, and qpdf's process start is in it too.
  const worstCpu = Math.max(...text.map((row) => row.ours.cpuMs / row.qpdf.cpuMs));
  if (Number.isFinite(worstCpu)) console.log(`CPU time on ${textInput}: worst level ${worstCpu.toFixed(2)}x qpdf's`);
  return goals.every(([, met]) => met);
}

async function main(): Promise<void> {
  console.log(
    `optimize bench: ${pages}-page text document and ${small ? 1 : FIXTURES.length} fixture(s), ` +
      `median of ${runs} run(s); qpdf and mutool timed from process start`,
  );
  const loadBefore = loadavg()[0];
  const fixtures = small ? FIXTURES.slice(0, 1) : FIXTURES;
  seedRandom(7);
  const textInput = `text-${pages}-pages.pdf`;
  const rows = await measureInput(textInput, await textHeavyDocument(pages));
  for (const name of fixtures) {
    const bytes = new Uint8Array(readFileSync(new URL(`../../tests/fixtures/optimize/${name}`, import.meta.url)));
    rows.push(...(await measureInput(name, bytes)));
  }
  const loadAfter = loadavg()[0];
  printTable(rows);
  printGoals(rows, textInput);
  console.log(
    `load average ${loadBefore.toFixed(1)} before, ${loadAfter.toFixed(1)} after (${cpus().length} processors)`,
  );
}

try {
  await main();
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
