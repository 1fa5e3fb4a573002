// Overlapping exports in one page: `generatePDF` serves one call at a time,
// so a second call starts only once the first has settled (resolved or
// rejected) and builds its output from the state it starts with. The first
// call is held at its first step, and the text box is changed at the moment
// it settles; each output is read back with pdftotext.
import { test, expect } from "./support/fixtures.mjs";
import { exportFixture } from "./export-helpers.mjs";
import { openDocument, pageText, putRecords } from "./compose-helpers.mjs";
import { waitForThumbnails } from "./pages-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";

const MARKERS_FILE = exportFixture("markers-3-pages.pdf");
const BEFORE = "QUEUE-STATE-BEFORE";
const AFTER = "QUEUE-STATE-AFTER";
const HELD_FAILURE = "the held export failed";

// Runs in the page. Holds the first export at its first step (the encryption
// check asks the document for its metadata), makes the second call, lets a
// few turns of the event loop pass, then releases the first, which resolves
// or (with `failFirst`) rejects. When the first settles the text box is
// changed to `after`. Answers the order of events and both outcomes.
async function overlappingExports([failFirst, after, heldFailure]) {
  const { getCurrentPdf } = await import("/js/state/loaded-state.js");
  const { elementMaps } = await import("/js/elements/element-maps.js");
  const pdf = getCurrentPdf();
  const askMetadata = pdf.getMetadata;
  const events = [];
  let release;
  const held = new Promise((resolve) => {
    release = resolve;
  });
  let starts = 0;
  pdf.getMetadata = async function (...args) {
    const call = ++starts;
    events.push(`start ${call}`);
    if (call === 1) {
      await held;
      if (failFirst) throw new Error(heldFailure);
    }
    return askMetadata.apply(this, args);
  };
  const base64 = async (blob) => {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = "";
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return btoa(text);
  };
  const settled = (call) => {
    events.push(`settled ${call}`);
    if (call === 1) elementMaps.annotations.get(1)[0].text = after;
  };
  const outcome = (call) => [
    async ({ pdfBlob }) => {
      settled(call);
      return { pdf: await base64(pdfBlob) };
    },
    (error) => {
      settled(call);
      return { error: error.message };
    },
  ];
  try {
    const first = window.generatePDF().then(...outcome(1));
    const second = window.generatePDF().then(...outcome(2));
    for (let turn = 0; turn < 5; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
    events.push("released");
    release();
    return { events, first: await first, second: await second };
  } finally {
    pdf.getMetadata = askMetadata;
  }
}

const textBox = (text) => ({ id: "element_queue", x: 60, y: 60, text, fontSize: 18, color: "#000000", width: 400 });

const cases = [
  ["the first resolves: both outputs are right, each with its own state", false],
  ["the first rejects: the second still runs", true],
];

for (const [title, failFirst] of cases) {
  test(`overlapping exports run one after the other; ${title}`, async ({ page, pageProblems }) => {
    await openDocument(page, MARKERS_FILE, 3);
    await waitForThumbnails(page, 3);
    await putRecords(page, { annotations: { 1: [textBox(BEFORE)] } });

    const { events, first, second } = await page.evaluate(overlappingExports, [failFirst, AFTER, HELD_FAILURE]);
    expect(events).toEqual(["start 1", "released", "settled 1", "start 2", "settled 2"]);

    if (failFirst) {
      expect(first).toEqual({ error: HELD_FAILURE });
    } else {
      const firstPath = writeScratch(Buffer.from(first.pdf, "base64"), "queue-first.pdf");
      expect(pageText(firstPath, 1)).toContain(BEFORE);
      expect(pageText(firstPath, 1)).not.toContain(AFTER);
    }
    expect(second.error).toBeUndefined();
    const secondPath = writeScratch(Buffer.from(second.pdf, "base64"), "queue-second.pdf");
    expect(pageText(secondPath, 1)).toContain(AFTER);
    expect(pageText(secondPath, 1)).not.toContain(BEFORE);
    expect(pageText(secondPath, 2)).toContain("EXPORT-MARKER-TWO");
    expect(pageProblems).toEqual([]);
  });
}
