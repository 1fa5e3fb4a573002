import assert from "node:assert/strict";
import { test } from "node:test";
import { deflateSync } from "node:zlib";
import {
  collectPageTextOperations,
  createTextCollectionCache,
  MAX_FORM_XOBJECT_DEPTH,
} from "../../../src/zez-aduz/text/page-text-operations";
import { type PDFContext, PDFName, PDFNumber } from "../../../src/zez-aduz/streams/pdf-library";
import { collectSourceTextItems } from "../../../src/zez-aduz/text/source-text-items";
import { buildTextPdf, type FixtureForm, loadFixture, openInNode, pdftotextPage, textLine } from "./text-fixtures";

async function walkAll(bytes: Uint8Array, options: Parameters<typeof collectPageTextOperations>[2] = {}) {
  const pdfDoc = await loadFixture(bytes);
  return pdfDoc.getPages().map((page, index) => collectPageTextOperations(page, index + 1, options));
}

test("show operations carry their text and the spacing in force; q and Q restore it", async () => {
  const content = [
    "BT /F1 12 Tf 72 700 Td [(Ke) 120 (rned) -600 (line)] TJ",
    "q 2 Tc 0.5 Tw 80 Tz (Spaced) Tj Q",
    "(Restored) Tj",
    '1 3 (Quoted) "',
    "(After quote) '",
    "ET",
  ].join("\n");
  const [walk] = await walkAll(await buildTextPdf([{ contents: content }]));
  assert.equal(walk.reason, undefined);
  assert.deepEqual(
    walk.showOperations.map(({ text, operator, horizontalScale, charSpacing, wordSpacing, fontSize }) => [
      text,
      operator,
      horizontalScale,
      charSpacing,
      wordSpacing,
      fontSize,
    ]),
    [
      ["Kernedline", "TJ", 100, 0, 0, 12],
      ["Spaced", "Tj", 80, 2, 0.5, 12],
      ["Restored", "Tj", 100, 0, 0, 12],
      ["Quoted", '"', 100, 3, 1, 12],
      ["After quote", "'", 100, 3, 1, 12],
    ],
  );
  const plan = walk.streamPlans[walk.showOperations[0].streamPlanIndex];
  const operation = plan.operations[walk.showOperations[0].operationIndex];
  assert.equal(plan.decodedSource.slice(operation.start, operation.end), "[(Ke) 120 (rned) -600 (line)] TJ");
});

test("a /Contents array is one text state across its streams, each stream its own plan", async () => {
  const [walk] = await walkAll(
    await buildTextPdf([
      {
        contents: ["q BT /F1 9 Tf 3 Tc 72 700 Td (one) Tj", "(two) Tj ET Q", "BT (three) Tj ET"],
      },
    ]),
  );
  assert.deepEqual(
    walk.streamPlans.map((plan) => [plan.entry.streamIndex, plan.entry.container.kind]),
    [
      [0, "array"],
      [1, "array"],
      [2, "array"],
    ],
  );
  assert.deepEqual(
    walk.showOperations.map((show) => [show.text, show.streamPlanIndex, show.charSpacing, show.fontSize]),
    [
      ["one", 0, 3, 9],
      ["two", 1, 3, 9],
      ["three", 2, 0, 0],
    ],
  );
  assert.ok(walk.streamPlans.every((plan) => plan.entry.ref !== undefined));
});

test("forms are walked at each use with a copy of the state; uses are counted per page", async () => {
  const forms: Record<string, FixtureForm> = { Fm1: { content: "BT /F1 10 Tf 72 72 Td (Footer) Tj ET" } };
  const drawTwice = "3 Tc /Fm1 Do q 1 0 0 1 0 20 cm /Fm1 Do Q\n" + textLine(72, 700, "Body");
  const bytes = await buildTextPdf([{ contents: drawTwice }, { contents: "/Fm1 Do" }, { contents: "/Fm1 Do" }], forms);
  const walks = await walkAll(bytes);
  const [first] = walks;
  assert.deepEqual(
    first.showOperations.map((show) => [show.text, show.charSpacing]),
    [
      ["Footer", 3],
      ["Footer", 3],
      ["Body", 3],
    ],
  );
  const formPlans = first.streamPlans.filter((plan) => plan.entry.formUseKey !== undefined);
  assert.equal(formPlans.length, 2);
  const [key] = [...first.formUseCounts.keys()];
  assert.match(key, /^\d+:0$/);
  assert.deepEqual(
    walks.map((walk) => walk.formUseCounts.get(key)),
    [2, 1, 1],
  );
  const invocation = formPlans[1].entry.parentDoInvocation;
  assert.equal(invocation?.name, "Fm1");
  assert.equal(
    walks[0].streamPlans[invocation.parentStreamPlanIndex].operations[invocation.operationIndex].operator,
    "Do",
  );
  assert.deepEqual(formPlans[0].entry.container.kind, "xobject");
});

test("one cache per call parses a form once for all its uses on every page", async () => {
  const forms: Record<string, FixtureForm> = { Fm1: { content: "BT /F1 10 Tf (Shared) Tj ET" } };
  const bytes = await buildTextPdf([{ contents: "/Fm1 Do /Fm1 Do" }, { contents: "/Fm1 Do" }], forms);
  const cache = createTextCollectionCache();
  const walks = await walkAll(bytes, { cache });
  const formOperations = walks.flatMap((walk) =>
    walk.streamPlans.filter((plan) => plan.entry.formUseKey).map((plan) => plan.operations),
  );
  assert.equal(formOperations.length, 3);
  assert.ok(formOperations.every((operations) => operations === formOperations[0]));
});

test("a form's resources come from the form, else from the page's inherited resources", async () => {
  const forms: Record<string, FixtureForm> = {
    Inner: { content: "BT /F1 8 Tf (Deep) Tj ET" },
    Outer: { content: "/Inner Do", draws: ["Inner"] },
  };
  const bytes = await buildTextPdf([{ contents: "/Outer Do", inheritResources: true }], forms);
  const pdfDoc = await loadFixture(bytes);
  const [page] = pdfDoc.getPages();
  assert.equal(page.node.get(PDFName.of("Resources")), undefined);
  const walk = collectPageTextOperations(page, 1);
  assert.equal(walk.reason, undefined);
  assert.deepEqual(
    walk.showOperations.map((show) => [show.text, show.fontSize]),
    [["Deep", 8]],
  );
  assert.equal(walk.formUseCounts.size, 2);
});

function nestedForms(depth: number, usesPerLevel: number): Record<string, FixtureForm> {
  const forms: Record<string, FixtureForm> = {};
  for (let level = 1; level <= depth; level += 1) {
    const next = `L${level + 1}`;
    forms[`L${level}`] =
      level === depth
        ? { content: "BT /F1 10 Tf (Leaf) Tj ET" }
        : { content: `/${next} Do `.repeat(usesPerLevel), draws: [next] };
  }
  return forms;
}

test("forms nest at most eight deep and never in a cycle", async () => {
  const [deepEnough] = await walkAll(
    await buildTextPdf([{ contents: "/L1 Do" }], nestedForms(MAX_FORM_XOBJECT_DEPTH, 1)),
  );
  assert.equal(deepEnough.reason, undefined);
  assert.deepEqual(
    deepEnough.showOperations.map((show) => show.text),
    ["Leaf"],
  );
  const [tooDeep] = await walkAll(
    await buildTextPdf([{ contents: "/L1 Do" }], nestedForms(MAX_FORM_XOBJECT_DEPTH + 1, 1)),
  );
  assert.equal(
    tooDeep.reason,
    "zez-aduz text rewrite follows Form XObjects at most 8 levels deep; /L9 is nested deeper.",
  );
  const cyclic: Record<string, FixtureForm> = {
    A: { content: "BT /F1 10 Tf (In A) Tj ET /B Do", draws: ["B"] },
    B: { content: "/A Do", draws: ["A"] },
  };
  const [cycle] = await walkAll(await buildTextPdf([{ contents: "/A Do" }], cyclic));
  assert.equal(cycle.reason, "zez-aduz text rewrite encountered a cyclic Form XObject reference /A.");
  // What was gathered before the cycle stays.
  assert.deepEqual(
    cycle.showOperations.map((show) => show.text),
    ["In A"],
  );
});

test("a page whose forms multiply past the operation budget gets a reason quickly", async () => {
  // Eight levels of ten uses each would be a hundred million walked operations,
  // minutes of work; the budget stops the walk after a million. Its time is
  // judged against a walk of the same page stopped after a tenth of that: a
  // walk that kept going past its budget would take far more than ten times.
  const bytes = await buildTextPdf([{ contents: "/L1 Do" }], nestedForms(MAX_FORM_XOBJECT_DEPTH, 10));
  let started = performance.now();
  const [tenth] = await walkAll(bytes, { operationBudget: 100_000 });
  const tenthMs = performance.now() - started;
  assert.match(tenth.reason ?? "", /at most 100000 content operations/u);
  started = performance.now();
  const [walk] = await walkAll(bytes);
  const fullMs = performance.now() - started;
  assert.equal(
    walk.reason,
    "zez-aduz text rewrite reads at most 1000000 content operations per page," +
      " counting a form at each use; this page has more.",
  );
  assert.ok(fullMs < 40 * Math.max(tenthMs, 50), `the walk took ${fullMs} ms, a tenth of its budget ${tenthMs} ms`);
  const [small] = await walkAll(await buildTextPdf([{ contents: textLine(72, 700, "a b c") }]), { operationBudget: 4 });
  assert.match(small.reason ?? "", /at most 4 content operations/u);
});

test("streams that cannot be read end the page with a reason; other XObjects are passed over", async () => {
  const corrupt: Record<string, FixtureForm> = {
    Bad: { content: "", rawStream: { bytes: Uint8Array.from([1, 2, 3, 4, 5]), filter: ["FlateDecode"] } },
  };
  const [broken] = await walkAll(await buildTextPdf([{ contents: textLine(72, 700, "Before") + "/Bad Do" }], corrupt));
  assert.ok(broken.reason && broken.reason.length > 0);
  assert.deepEqual(
    broken.showOperations.map((show) => show.text),
    ["Before"],
  );

  const bytes = await buildTextPdf([{ contents: "/Img Do /Missing Do /Num Do\n" + textLine(72, 700, "After") }]);
  const pdfDoc = await loadFixture(bytes);
  const [page] = pdfDoc.getPages();
  const xObjects = page.node.Resources()?.lookup(PDFName.of("XObject"));
  const image = pdfDoc.context.register(
    pdfDoc.context.stream(new Uint8Array(3), {
      Type: "XObject",
      Subtype: "Image",
      Width: 1,
      Height: 1,
      ColorSpace: "DeviceRGB",
      BitsPerComponent: 8,
    }),
  );
  (xObjects as never as { set: (key: PDFName, value: unknown) => void }).set(PDFName.of("Img"), image);
  const passedOver = collectPageTextOperations(page, 1);
  assert.equal(passedOver.reason, undefined);
  assert.deepEqual(
    passedOver.showOperations.map((show) => show.text),
    ["After"],
  );
  (xObjects as never as { set: (key: PDFName, value: unknown) => void }).set(PDFName.of("Num"), PDFNumber.of(3));
  assert.equal(
    collectPageTextOperations(page, 1).reason,
    "zez-aduz text rewrite found XObject /Num, which is not a stream.",
  );
});

test("a stream under a chain of filters is read through the chain, with the FlateDecode warning", async () => {
  const source = "BT /F1 10 Tf 72 72 Td (Chained) Tj ET";
  const hexOfFlate = Buffer.from(deflateSync(Buffer.from(source, "latin1")).toString("hex") + ">", "latin1");
  const forms: Record<string, FixtureForm> = {
    Fx: { content: "", rawStream: { bytes: new Uint8Array(hexOfFlate), filter: ["ASCIIHexDecode", "FlateDecode"] } },
  };
  const [walk] = await walkAll(await buildTextPdf([{ contents: "/Fx Do /Fx Do" }], forms));
  assert.equal(walk.reason, undefined);
  assert.deepEqual(
    walk.showOperations.map((show) => show.text),
    ["Chained", "Chained"],
  );
  assert.deepEqual(walk.warnings, [
    "Page 1 stream 2 uses filter chain ASCIIHexDecode > FlateDecode; zez-aduz text rewrite will rewrite it as FlateDecode.",
  ]);
});

test("show text comes through the font's codec: /Differences and ToUnicode, as pdf.js and pdftotext read it", async () => {
  const fonts = (context: PDFContext) => ({
    F2: context.obj({
      Type: "Font",
      Subtype: "Type1",
      BaseFont: "Helvetica",
      Encoding: { Type: "Encoding", BaseEncoding: "WinAnsiEncoding", Differences: [65, "Euro"] },
    }),
    F3: context.obj({
      Type: "Font",
      Subtype: "Type1",
      BaseFont: "Helvetica",
      Encoding: "WinAnsiEncoding",
      ToUnicode: context.register(
        context.flateStream(
          "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" + "1 beginbfchar\n<5A> <2192>\nendbfchar\n",
        ),
      ),
    }),
  });
  const bytes = await buildTextPdf(
    [{ contents: "BT /F2 12 Tf 72 700 Td (price A5) Tj ET\n" + "BT /F3 12 Tf 72 680 Td (Z next) Tj ET\n" }],
    {},
    fonts,
  );
  const [walk] = await walkAll(bytes);
  assert.equal(walk.reason, undefined);
  assert.deepEqual(
    walk.showOperations.map((show) => show.text),
    ["price €5", "→ next"],
  );
  assert.equal(pdftotextPage(bytes, 1), "price €5 → next");
  const items = await collectSourceTextItems(bytes, openInNode);
  assert.deepEqual(
    items.map((item) => item.text),
    ["price €5", "→ next"],
  );
});

test("a font whose ToUnicode map cannot be read ends the page with a reason naming the font", async () => {
  const fonts = (context: PDFContext) => ({
    F2: context.obj({
      Type: "Font",
      Subtype: "Type1",
      BaseFont: "Helvetica",
      ToUnicode: context.register(context.stream(Uint8Array.from([9, 9, 9, 9]), { Filter: "FlateDecode" })),
    }),
  });
  const [walk] = await walkAll(
    await buildTextPdf([{ contents: textLine(72, 700, "Kept") + "BT /F2 12 Tf (lost) Tj ET" }], {}, fonts),
  );
  assert.match(walk.reason ?? "", /^font \/F2 could not be read: /u);
  assert.deepEqual(
    walk.showOperations.map((show) => show.text),
    ["Kept"],
  );
});
