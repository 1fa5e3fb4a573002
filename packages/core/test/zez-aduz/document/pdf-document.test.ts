import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, test } from "node:test";
import {
  hasXfaPacket,
  loadPdfDocument,
  resolveInheritedResources,
  savePdfNextDocument,
} from "../../../src/zez-aduz/document/pdf-document";
import { PDFDict, PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses, runTool, withTempPdf } from "../support";

async function twoPageDocument(): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  pdfDoc.addPage().drawText("first");
  pdfDoc.addPage().drawText("second");
  return pdfDoc.save({ useObjectStreams: false });
}

const hasObjectStream = (bytes: Uint8Array) => /\/Type\s*\/ObjStm/.test(Buffer.from(bytes).toString("latin1"));

describe("loadPdfDocument", () => {
  test("bytes that are not a PDF fail with the library's error", async () => {
    await assert.rejects(loadPdfDocument(new TextEncoder().encode("not a pdf at all")));
  });

  test("a root dictionary without /Type is still the catalogue: its pages and entries load", async () => {
    const untyped = new TextEncoder().encode(
      [
        "%PDF-1.4",
        "1 0 obj << /Pages 2 0 R /Lang (en) >> endobj",
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj",
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >> endobj",
        "trailer << /Root 1 0 R /Size 4 >>",
        "%%EOF",
      ].join("\n"),
    );
    const pdfDoc = await loadPdfDocument(untyped);
    assert.equal(pdfDoc.getPageCount(), 1);
    assert.equal(pdfDoc.catalog.lookup(PDFName.of("Lang"))?.toString(), "(en)");
    const saved = await savePdfNextDocument(pdfDoc, { useObjectStreams: false });
    assertQpdfCheckPasses(saved);
    assert.equal(withTempPdf(saved, (path) => runTool("qpdf", ["--show-npages", path])).trim(), "1");
  });

  test("objectsPerTick decides whether parsing yields to timers: every 100 objects by default, never for Infinity", async () => {
    const pdfDoc = await PDFDocument.create();
    for (let page = 0; page < 300; page += 1) pdfDoc.addPage();
    const bytes = await pdfDoc.save({ useObjectStreams: false });
    const timerFiresDuring = async (load: () => Promise<unknown>) => {
      let fired = false;
      const timer = setTimeout(() => {
        fired = true;
      }, 0);
      await load();
      clearTimeout(timer);
      return fired;
    };
    assert.equal(await timerFiresDuring(() => loadPdfDocument(bytes)), true);
    assert.equal(
      await timerFiresDuring(() => loadPdfDocument(bytes, { objectsPerTick: Number.POSITIVE_INFINITY })),
      false,
    );
  });

  test("an encrypted PDF loads, its objects as stored", async () => {
    const plain = await twoPageDocument();
    const encrypted = withTempPdf(plain, (path) => {
      const output = `${path}.encrypted.pdf`;
      runTool("qpdf", ["--encrypt", "user", "owner", "256", "--", path, output]);
      return new Uint8Array(readFileSync(output));
    });
    const pdfDoc = await loadPdfDocument(encrypted);
    assert.equal(pdfDoc.getPageCount(), 2);
    assert.ok(pdfDoc.context.trailerInfo.Encrypt, "the /Encrypt entry is kept");
  });
});

describe("savePdfNextDocument", () => {
  test("object streams on by default, off on request; the output passes qpdf --check", async () => {
    const pdfDoc = await loadPdfDocument(await twoPageDocument());
    const packed = await savePdfNextDocument(pdfDoc);
    const flat = await savePdfNextDocument(pdfDoc, { useObjectStreams: false, updateFieldAppearances: true });
    assert.ok(hasObjectStream(packed));
    assert.ok(!hasObjectStream(flat));
    assertQpdfCheckPasses(packed);
    assertQpdfCheckPasses(flat);
    assert.match(
      withTempPdf(flat, (path) => runTool("pdftotext", [path, "-"])),
      /first[^]*second/,
    );
  });
});

describe("hasXfaPacket", () => {
  test("true only for an /AcroForm dictionary with /XFA", async () => {
    const pdfDoc = await PDFDocument.create();
    assert.equal(hasXfaPacket(pdfDoc), false);
    pdfDoc.catalog.set(PDFName.of("AcroForm"), pdfDoc.context.obj({ Fields: [] }));
    assert.equal(hasXfaPacket(pdfDoc), false);
    const acroForm = pdfDoc.context.obj({ Fields: [], XFA: [] });
    pdfDoc.catalog.set(PDFName.of("AcroForm"), pdfDoc.context.register(acroForm));
    assert.equal(hasXfaPacket(pdfDoc), true);
  });
});

describe("resolveInheritedResources", () => {
  function chain(pdfDoc: PDFDocument, length: number, resourcesAt: number | undefined): PDFDict {
    const nodes = Array.from({ length }, () => pdfDoc.context.obj({}) as PDFDict);
    nodes.forEach((node, index) => {
      if (index + 1 < length) node.set(PDFName.of("Parent"), pdfDoc.context.register(nodes[index + 1]));
      if (index === resourcesAt) node.set(PDFName.of("Resources"), pdfDoc.context.obj({ Marker: index }));
    });
    return nodes[0];
  }
  const marker = (resources: PDFDict | undefined) => resources?.get(PDFName.of("Marker"))?.toString();

  test("the page's own, a grandparent's, the 64th node's; none beyond 64 nodes", async () => {
    const pdfDoc = await PDFDocument.create();
    assert.equal(marker(resolveInheritedResources(pdfDoc, chain(pdfDoc, 3, 0))), "0");
    assert.equal(marker(resolveInheritedResources(pdfDoc, chain(pdfDoc, 3, 2))), "2");
    assert.equal(marker(resolveInheritedResources(pdfDoc, chain(pdfDoc, 70, 63))), "63");
    assert.equal(resolveInheritedResources(pdfDoc, chain(pdfDoc, 70, 64)), undefined);
    assert.equal(resolveInheritedResources(pdfDoc, chain(pdfDoc, 3, undefined)), undefined);
  });

  test("a cyclic /Parent chain ends", async () => {
    const pdfDoc = await PDFDocument.create();
    const node = pdfDoc.context.obj({}) as PDFDict;
    node.set(PDFName.of("Parent"), pdfDoc.context.register(node));
    assert.equal(resolveInheritedResources(pdfDoc, node), undefined);
  });

  test("a loaded page finds the page tree's resources", async () => {
    const pdfDoc = await loadPdfDocument(await twoPageDocument());
    const page = pdfDoc.getPage(0).node;
    const own = page.lookup(PDFName.of("Resources"));
    page.delete(PDFName.of("Resources"));
    const pages = pdfDoc.catalog.lookup(PDFName.of("Pages"), PDFDict);
    pages.set(PDFName.of("Resources"), own!);
    assert.equal(resolveInheritedResources(pdfDoc, page), own);
  });
});
