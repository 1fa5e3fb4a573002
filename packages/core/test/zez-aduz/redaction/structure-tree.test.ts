import assert from "node:assert/strict";
import { test } from "node:test";
import type { RectRedaction } from "../../../src/zez-aduz/redaction/support-plan";
import {
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFName,
  type PDFRef,
  type PDFStream,
} from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses } from "../support";
import { inflatedFile } from "../rewrite/rewrite-fixtures";
import { buildTextPdf, type FixtureForm, pdftotextPage, textLine } from "../text/text-fixtures";
import { fileHolds, PDFHexString, redact } from "./driver-fixtures";

// "Secret" at 12 pt from x 72 on the line at y 700.
const SECRET_BOX: RectRedaction = { page: 1, boxes: [{ x: 70, y: 695, width: 40, height: 20 }] };

interface TaggedDocument {
  pdfDoc: PDFDocument;
  page: { ref: PDFRef; node: PDFDict };
  /** Registers a structure element. */
  element(entries: Record<string, unknown>): PDFRef;
  /** Makes the structure tree root with these kids and parent-tree entries (key, list of elements). */
  finish(kids: PDFRef[], parentTree: [number, (PDFRef | null)[]][]): Promise<Uint8Array>;
  form(name: string): { ref: PDFRef; stream: PDFStream };
}

async function tagged(contents: string, forms: Record<string, FixtureForm> = {}): Promise<TaggedDocument> {
  const pdfDoc = await PDFDocument.load(await buildTextPdf([{ contents }], forms));
  const { context } = pdfDoc;
  const page = pdfDoc.getPage(0);
  const root = context.nextRef();
  const xObjects = page.node.lookup(PDFName.of("Resources"), PDFDict).lookup(PDFName.of("XObject"), PDFDict);
  return {
    pdfDoc,
    page: { ref: page.ref, node: page.node },
    element: (entries) => context.register(context.obj({ Type: "StructElem", P: root, ...entries } as never)),
    form: (name) => {
      const ref = xObjects.get(PDFName.of(name)) as PDFRef;
      return { ref, stream: context.lookup(ref) as PDFStream };
    },
    finish: async (kids, parentTree) => {
      const nums = parentTree.flatMap(([key, list]) => [key, context.obj(list)]);
      context.assign(root, context.obj({ Type: "StructTreeRoot", K: kids, ParentTree: { Nums: nums } } as never));
      pdfDoc.catalog.set(PDFName.of("StructTreeRoot"), root);
      pdfDoc.catalog.set(PDFName.of("MarkInfo"), context.obj({ Marked: true }));
      return pdfDoc.save({ useObjectStreams: false });
    },
  };
}

const text = (value: string) => PDFHexString.fromText(value);

test("ActualText inside a form's marked content goes from the clone's BDC, the elements of its ids and their ancestors", async () => {
  const badge = "/Span <</ActualText (Secret badge) /MCID 0>> BDC\nBT /F1 12 Tf 72 700 Td (Secret badge) Tj ET\nEMC\n";
  const doc = await tagged(`/Badge Do\n${textLine(72, 600, "Public")}`, { Badge: { content: badge } });
  const { ref: formRef, stream: form } = doc.form("Badge");
  form.dict.set(PDFName.of("StructParents"), doc.pdfDoc.context.obj(1));
  const span = doc.element({
    S: "Span",
    Pg: doc.page.ref,
    ActualText: text("Secret badge"),
    K: { Type: "MCR", Pg: doc.page.ref, Stm: formRef, MCID: 0 },
  });
  const section = doc.element({ S: "Sect", Alt: text("Secret section"), K: [span] });
  doc.pdfDoc.context.lookup(span, PDFDict).set(PDFName.of("P"), section);
  const input = await doc.finish([section], [[1, [span]]]);
  assert.ok(fileHolds(inflatedFile(input), "Secret badge"));

  const result = await redact(input, [SECRET_BOX]);
  assert.equal(pdftotextPage(result.bytes, 1).replace(/\s+/gu, " "), "badge Public");
  const inflated = inflatedFile(result.bytes);
  // The old form went with the structure link to it, the clone's BDC and both elements lost their text.
  assert.equal(fileHolds(inflated, "Secret"), false);
  assert.match(inflated, /\/Span <<\s*\/MCID 0>> BDC/u);
  const output = await PDFDocument.load(result.bytes);
  const root = output.catalog.lookup(PDFName.of("StructTreeRoot"), PDFDict);
  const [sectionOut] = root
    .lookup(PDFName.of("K"), PDFArray)
    .asArray()
    .map((ref) => output.context.lookup(ref, PDFDict));
  const spanOut = output.context.lookup(sectionOut.lookup(PDFName.of("K"), PDFArray).get(0), PDFDict);
  assert.equal(spanOut.has(PDFName.of("K")), false, "the reference to the replaced form is cut");
  assert.equal(spanOut.lookup(PDFName.of("S"))?.toString(), "/Span");
  assertQpdfCheckPasses(result.bytes);
});

test("page ids reach elements through the parent tree; a form's id of the same number keeps its element's text", async () => {
  const logo = "/Figure <</MCID 3>> BDC\nBT /F1 12 Tf 300 400 Td (Logo) Tj ET\nEMC\n";
  const contents = `/P <</MCID 3 /ActualText (Secret plan)>> BDC\n${textLine(72, 700, "Secret plan")}EMC\n/Logo Do\n`;
  const doc = await tagged(contents, { Logo: { content: logo } });
  doc.page.node.set(PDFName.of("StructParents"), doc.pdfDoc.context.obj(0));
  // No /Pg anywhere: only the parent tree ties this element to the page.
  const paragraph = doc.element({ S: "P", K: 3, E: text("Secret plan") });
  const figure = doc.element({
    S: "Figure",
    Pg: doc.page.ref,
    Alt: text("Company logo"),
    K: { Type: "MCR", Pg: doc.page.ref, Stm: doc.form("Logo").ref, MCID: 3 },
  });
  const input = await doc.finish([paragraph, figure], [[0, [null, null, null, paragraph]]]);

  const result = await redact(input, [SECRET_BOX]);
  const inflated = inflatedFile(result.bytes);
  assert.equal(fileHolds(inflated, "Secret"), false);
  assert.ok(fileHolds(inflated, "Company logo"), "the form's element is not the page's id 3");
  assert.match(pdftotextPage(result.bytes, 1), /plan/u);
  assertQpdfCheckPasses(result.bytes);
});

test("removed annotations held by the structure tree through /Stm, /StmOwn or /OBJR leave the file", async () => {
  const doc = await tagged(textLine(72, 700, "Name"));
  const { context } = doc.pdfDoc;
  const appearance = context.register(
    context.flateStream("/Tx BMC BT /F1 10 Tf 2 4 Td (Secret note) Tj ET EMC", {
      Type: "XObject",
      Subtype: "Form",
      BBox: [0, 0, 80, 16],
    }),
  );
  const note = context.register(
    context.obj({
      Type: "Annot",
      Subtype: "FreeText",
      Rect: [70, 690, 150, 706],
      Contents: text("Hidden words"),
      AP: { N: appearance },
      StructParent: 1,
    } as never),
  );
  // A widget the tree reaches only through an object reference.
  const widget = context.register(
    context.obj({
      Type: "Annot",
      Subtype: "Widget",
      FT: "Tx",
      T: text("Name"),
      V: text("Widget value"),
      Rect: [72, 690, 100, 705],
      StructParent: 2,
    } as never),
  );
  doc.page.node.set(PDFName.of("Annots"), context.obj([note, widget]));
  const annotElement = doc.element({
    S: "Annot",
    Pg: doc.page.ref,
    K: [{ Type: "MCR", Stm: appearance, StmOwn: note, MCID: 0 }],
  });
  const formElement = doc.element({ S: "Form", Pg: doc.page.ref, K: [{ Type: "OBJR", Obj: widget }] });
  const input = await doc.finish(
    [annotElement, formElement],
    [
      [1, [annotElement]],
      [2, [formElement]],
    ],
  );
  assert.ok(fileHolds(inflatedFile(input), "Secret note") && fileHolds(inflatedFile(input), "Widget value"));

  const result = await redact(input, [SECRET_BOX]);
  const inflated = inflatedFile(result.bytes);
  assert.equal(
    fileHolds(inflated, "Secret note") || fileHolds(inflated, "Hidden words") || fileHolds(inflated, "Widget value"),
    false,
  );
  assert.equal((await PDFDocument.load(result.bytes)).getPage(0).node.has(PDFName.of("Annots")), false);
  assertQpdfCheckPasses(result.bytes);
});

test("the same id on two pages: only the boxed page's element loses its text", async () => {
  const marked = (word: string) => `/Span <</MCID 0 /ActualText (${word})>> BDC\n${textLine(72, 700, word)}EMC\n`;
  const pdfDoc = await PDFDocument.load(
    await buildTextPdf([{ contents: marked("Kept") }, { contents: marked("Secret") }]),
  );
  const { context } = pdfDoc;
  const root = context.nextRef();
  const elements = pdfDoc.getPages().map((page, index) =>
    context.register(
      context.obj({
        Type: "StructElem",
        S: "Span",
        P: root,
        Pg: page.ref,
        K: 0,
        ActualText: text(index === 0 ? "Kept words" : "Secret words"),
      } as never),
    ),
  );
  context.assign(root, context.obj({ Type: "StructTreeRoot", K: elements } as never));
  pdfDoc.catalog.set(PDFName.of("StructTreeRoot"), root);
  const result = await redact(await pdfDoc.save({ useObjectStreams: false }), [{ ...SECRET_BOX, page: 2 }]);
  const inflated = inflatedFile(result.bytes);
  assert.deepEqual([fileHolds(inflated, "Kept words"), fileHolds(inflated, "Secret")], [true, false]);
  assert.deepEqual([pdftotextPage(result.bytes, 1), pdftotextPage(result.bytes, 2)], ["Kept", ""]);
});
