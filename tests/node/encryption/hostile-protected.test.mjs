// The decryption engine on hostile protected files: each is refused with a
// sentence naming what was too large, in a time judged against reading a
// well-formed protected file of a megabyte in the same run, and without
// the process growing past the read's memory budget. The builders'
// encryption is checked by qpdf, which no one here wrote.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openEncryptedPdf, PdfReadError } from "../../../packages/core/src/encryption/index.ts";
import {
  hugeObjectCount,
  manyObjects,
  ordinaryProtectedFile,
  sharedUnterminatedString,
  streamsWithoutEnd,
} from "../../fixtures/hostile/encrypted-hostile.mjs";

const MEBIBYTE = 1024 * 1024;

// Opens and unlocks `bytes` with the empty password: {outcome, error, ms, grewBytes}.
async function readProtected(bytes, options) {
  const rssBefore = process.resourceUsage().maxRSS * 1024;
  const started = performance.now();
  try {
    const file = openEncryptedPdf(bytes, undefined, options);
    const plain = await file.unlock("");
    return { plain, ms: performance.now() - started, grewBytes: process.resourceUsage().maxRSS * 1024 - rssBefore };
  } catch (error) {
    return { error, ms: performance.now() - started, grewBytes: process.resourceUsage().maxRSS * 1024 - rssBefore };
  }
}

// The baseline: the best of three reads of a well-formed protected file of 1 MiB.
async function baselineMs() {
  const ordinary = ordinaryProtectedFile(MEBIBYTE);
  let best = Infinity;
  for (let run = 0; run < 3; run++) {
    const { plain, ms } = await readProtected(ordinary);
    assert.ok(plain, "the well-formed file opens");
    best = Math.min(best, ms);
  }
  return best;
}

test("the builders' protection is the standard one: qpdf opens the ordinary file with the empty password", () => {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-hostile-"));
  try {
    const path = join(folder, "ordinary.pdf");
    writeFileSync(path, ordinaryProtectedFile(64 * 1024));
    // The file has no cross-reference table, which qpdf rebuilds with a warning (exit status 3).
    const { stdout: show, status } = spawnSync("qpdf", ["--show-encryption", path], { encoding: "utf8" });
    assert.ok(status === 0 || status === 3, `qpdf exit status ${status}`);
    assert.match(show, /R = 2/);
    assert.match(show, /User password = $/m);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

const HOSTILE = [
  {
    name: "545 bytes: /N 1000000000 over the two bytes <<",
    build: () => hugeObjectCount(1_000_000_000),
    refusal: /object stream 4 0 claims 1000000000 objects, more than its index of 0 bytes can list/,
  },
  {
    name: "/N 50000000 over the two bytes <<",
    build: () => hugeObjectCount(50_000_000),
    refusal: /claims 50000000 objects/,
  },
  {
    name: "60,000 streams without endstream (1.3 MB)",
    build: () => streamsWithoutEnd(60_000),
    // Every stream is damaged and skipped: what opens is the catalog alone.
    opens: (plain) => !new TextDecoder("latin1").decode(plain).includes("stream"),
  },
  {
    name: "2000 index entries at one unterminated 4 MiB string (9.8 KB)",
    build: () => sharedUnterminatedString({ entries: 2000, stringBytes: 4 * MEBIBYTE }),
    refusal: /object stream 4 0 lists two objects at the same place/,
  },
  {
    name: "400 index entries at one unterminated 8 MiB string (9.7 KB)",
    build: () => sharedUnterminatedString({ entries: 400, stringBytes: 8 * MEBIBYTE }),
    refusal: /object stream 4 0 lists two objects at the same place/,
  },
];

test("hostile protected files are refused with their sentence (or opened without their damaged objects), in a time and memory bounded by the file", async () => {
  const baseline = await baselineMs();
  for (const { name, build, refusal, opens } of HOSTILE) {
    const bytes = build();
    const { plain, error, ms, grewBytes } = await readProtected(bytes);
    if (opens) {
      assert.ok(plain && opens(plain), `${name}: ${error?.message}`);
    } else {
      assert.equal(plain, undefined, `${name}: refused`);
      assert.ok(error instanceof PdfReadError, `${name}: a reader's refusal, not ${error?.name}: ${error?.message}`);
      assert.match(error.message, refusal, name);
    }
    // Inflating the 8 MiB string once is the largest work here: a few megabytes.
    assert.ok(ms < 20 * baseline + 50, `${name}: ${Math.round(ms)} ms against ${Math.round(baseline)} ms for 1 MiB`);
    assert.ok(grewBytes < 4 * bytes.length + 128 * MEBIBYTE, `${name}: the process grew by ${grewBytes} bytes`);
  }
});

test("an object stream's index is read once each, in any order; an empty or missing index word is refused", async () => {
  const { readPdfFile } = await import("../../../packages/core/src/encryption/pdf-file-reader.ts");
  const file = readPdfFile(new TextEncoder().encode("%PDF-1.7\n"));
  const stream = (n, first) => ({
    num: 9,
    gen: 0,
    order: 0,
    compressed: false,
    value: {
      kind: "dict",
      entries: new Map([
        ["N", { kind: "number", text: String(n) }],
        ["First", { kind: "number", text: String(first) }],
      ]),
    },
  });
  const data = (text) => new TextEncoder().encode(text);
  // Listed out of order: each object is read within its own region.
  const index = "21 6 20 0 ";
  file.scanner.expandObjectStream(stream(2, index.length), data(`${index}(one) (two)`));
  const text = (num) => new TextDecoder().decode(file.objects.get(num).value.bytes);
  assert.equal(text(20), "one");
  assert.equal(text(21), "two");
  // One object running into the next one's region is not read whole: it is cut at the next offset.
  const overlapping = "30 0 31 3 ";
  file.scanner.expandObjectStream(stream(2, overlapping.length), data(`${overlapping}(a) (b)`));
  assert.equal(file.objects.get(30)?.value.kind, "string");
  const cases = [
    { what: "an index that ends early", n: 3, body: "40 0 41 2 42", message: /damaged index/ },
    { what: "an offset past the data", n: 1, body: "43 99 ", message: /damaged index/ },
    { what: "a count the data cannot hold", n: 5, body: "44 0 45 1 46 2 47 3 48 4 ", message: /more than its 4 bytes/ },
  ];
  for (const { what, n, body, message } of cases) {
    assert.throws(
      () => file.scanner.expandObjectStream(stream(n, body.length), data(`${body}null`)),
      (error) => error instanceof PdfReadError && message.test(error.message),
      what,
    );
  }
});

test("a file of many tiny objects is refused for memory at four times its size and the fixed amount", async () => {
  // At a tenth of the four million objects, with the fixed part of
  // the budget made small so that the proportional part decides.
  const bytes = manyObjects(400_000);
  const limits = { memoryFixedBytes: MEBIBYTE };
  const { error } = await readProtected(bytes, { limits });
  assert.ok(error instanceof PdfReadError, String(error));
  assert.match(error.message, /too large to read: the file's objects would take more than \d+ MiB of memory/);
  // The same objects fit the default budget, whose fixed part is larger.
  const small = manyObjects(20_000);
  const { error: none, plain } = await readProtected(small);
  assert.equal(none, undefined);
  assert.ok(plain.length > small.length / 2);
});

test("the read's time budget refuses with its sentence, and the clock stops while the caller waits", async () => {
  let now = 0;
  const clock = () => now;
  const bytes = ordinaryProtectedFile(2 * MEBIBYTE);
  // The clock jumps ahead at every reading of it: the read passes its budget.
  const ticking = () => (now += 1000);
  const slow = await readProtected(bytes, { now: ticking, limits: { fixedMs: 2000, msPerMebibyte: 0 } });
  assert.match(String(slow.error?.message), /takes too long to read: its structure needed more than 2 s of work/);
  // Time that passes between the read and the unlock (the password prompt) is not counted.
  now = 0;
  const file = openEncryptedPdf(bytes, undefined, { now: clock, limits: { fixedMs: 2000, msPerMebibyte: 0 } });
  now += 60_000;
  assert.ok(await file.unlock(""));
});

test("progress is reported while a file is read and decrypted", async () => {
  const phases = new Set();
  let now = 0;
  const bytes = ordinaryProtectedFile(2 * MEBIBYTE);
  const file = openEncryptedPdf(bytes, undefined, {
    now: () => (now += 100),
    onProgress: ({ phase, fraction }) => {
      assert.ok(fraction >= 0 && fraction <= 1);
      phases.add(phase);
    },
  });
  assert.ok(await file.unlock(""));
  assert.deepEqual([...phases].sort(), ["decrypting", "reading"]);
});
