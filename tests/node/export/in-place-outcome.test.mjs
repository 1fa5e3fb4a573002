// What the export does with the text boxes of layout-keeping removals once
// the text-rewrite worker answered: boxes written into the page's own font
// are not drawn again, the others are drawn in the face closest to the PDF
// font and in the stream's fill colour.
import { test } from "node:test";
import assert from "node:assert/strict";
import { rewriteText } from "../../../public/js/export/text-removals.js";
import { clearInPlaceOutcome, inPlaceDrawingOf } from "../../../public/js/export/in-place-outcome.js";
import { useClassicGlobals } from "../../../public/js/wiring/classic-globals.js";

// A worker answering one request with `reply` on the next turn.
function answeringWorker(reply) {
  const worker = new EventTarget();
  worker.posted = [];
  worker.postMessage = (message) => {
    worker.posted.push(message);
    setTimeout(() => worker.dispatchEvent(Object.assign(new Event("message"), { data: reply })), 0);
  };
  return worker;
}

const REMOVALS = [
  {
    text: "sieve of Eratosthenes.",
    replacement: "quiz of Eratosthenes.",
    occurrence: 1,
    keepLayout: true,
    annotationId: "caption",
  },
  { text: "Jane Roe", replacement: "", occurrence: 1 },
  {
    text: "The first sieve keeps",
    replacement: "The first filter keeps",
    occurrence: 1,
    keepLayout: true,
    annotationId: "body",
  },
  { text: "bitmap sieve", replacement: "bitmap filter", occurrence: 1, keepLayout: true, annotationId: "bitmap" },
];

test("written boxes are skipped, fallbacks get the mapped face and the stream colour", async () => {
  const fallbacks = [
    {
      matchIndex: 0,
      occurrence: 1,
      pageNumber: 1,
      reason: "lacks a glyph",
      fontSize: 10,
      font: { subtype: "Type1", baseFont: "NimbusRomNo9L-Medi", flags: 4 },
      fillColor: [0, 0, 0],
    },
    {
      matchIndex: 3,
      occurrence: 1,
      pageNumber: 1,
      reason: "Type 3",
      fontSize: 10,
      font: { subtype: "Type3", baseFont: "F33" },
      fillColor: [153, 13, 13],
    },
  ];
  const worker = answeringWorker({
    type: "success",
    redactedPdf: new Uint8Array([7]).buffer,
    replacementFallbacks: fallbacks,
  });
  const output = await rewriteText(worker, new Uint8Array([1]).buffer, REMOVALS, { engineMode: "next" });
  assert.deepEqual([...new Uint8Array(output)], [7]);
  assert.deepEqual(worker.posted[0].keepLayoutFlags, [true, false, true, true]);
  assert.deepEqual(inPlaceDrawingOf("body"), { written: true });
  assert.deepEqual(inPlaceDrawingOf("caption"), {
    style: { fontFamily: "timesnewroman", fontWeight: "bold", fontStyle: "normal", color: "rgb(0, 0, 0)" },
  });
  assert.deepEqual(inPlaceDrawingOf("bitmap").style.color, "rgb(153, 13, 13)");
  assert.equal(inPlaceDrawingOf("unknown"), null);
  clearInPlaceOutcome();
  assert.equal(inPlaceDrawingOf("body"), null, "a new export starts without the last one's outcome");
});

test("a replacement the engine left as it was is not drawn, and one notice names its page and words", async () => {
  const toasts = [];
  const classic = useClassicGlobals({ showToast: (text, kind, options) => toasts.push({ text, kind, ...options }) });
  try {
    const removals = [
      { ...REMOVALS[0], pageNum: 2 },
      { ...REMOVALS[2], pageNum: 5 },
      { ...REMOVALS[3], pageNum: 5 },
    ];
    const kept = (matchIndex) => ({ matchIndex, occurrence: 1, pageNumber: 0, reason: "r", fontSize: 0, kept: true });
    const worker = answeringWorker({
      type: "success",
      redactedPdf: new Uint8Array([7]).buffer,
      replacementFallbacks: [kept(0), kept(1)],
    });
    await rewriteText(worker, new Uint8Array([1]).buffer, removals, { engineMode: "next" });
    assert.deepEqual(inPlaceDrawingOf("caption"), { kept: true });
    assert.deepEqual(inPlaceDrawingOf("body"), { kept: true });
    assert.deepEqual(inPlaceDrawingOf("bitmap"), { written: true });
    assert.equal(toasts.length, 1);
    assert.equal(toasts[0].kind, "warning");
    assert.equal(
      toasts[0].text,
      'These texts were not replaced and stay as in the original, because their page\'s content could not be changed there: page 2: "sieve of Eratosthenes."; page 5: "The first sieve keeps". The rest of the PDF was exported.',
    );
    assert.doesNotMatch(toasts[0].text, /op(erator)? \d|show op|Please try again/u);
  } finally {
    useClassicGlobals(classic);
    clearInPlaceOutcome();
  }
});

test("lines a longer word made run past the margin are named in the same notice", async () => {
  const toasts = [];
  const classic = useClassicGlobals({ showToast: (text, kind) => toasts.push({ text, kind }) });
  try {
    const worker = answeringWorker({
      type: "success",
      redactedPdf: new Uint8Array([7]).buffer,
      replacementFallbacks: [],
      lineOverruns: [{ pageNumber: 3, text: "expansion.", points: 2.4 }],
    });
    await rewriteText(worker, new Uint8Array([1]).buffer, REMOVALS, { engineMode: "next" });
    assert.deepEqual(toasts, [
      {
        text: 'A longer replacement did not fit its line, which now runs past the right margin: page 3: "expansion." (about 2 pt).',
        kind: "warning",
      },
    ]);
  } finally {
    useClassicGlobals(classic);
    clearInPlaceOutcome();
  }
});
