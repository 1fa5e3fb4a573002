// The XMP packet follows the Info dictionary on export: a LibreOffice
// PDF/A-2b file, once its Info modification date and producer change, has
// xmp:ModifyDate, xmp:MetadataDate and pdf:Producer that say the same, as
// poppler and mupdf read the saved file; the packet stays well-formed XML
// and keeps its PDF/A claim. The property edits, case by case.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { setXmpProperty, syncXmpWithInfo, xmpDate } from "../../../public/js/export/xmp-sync.js";
import { PDFLib, exportFixture, run, writeScratch } from "./support.mjs";

const XMP = { namespace: "http://ns.adobe.com/xap/1.0/", prefix: "xmp" };
const MODIFIED = new Date("2026-05-04T03:02:01.250Z");
const PRODUCER = "Quillspan & <co>";

const wellFormed = (xml) =>
  execFileSync(
    "/usr/bin/python3",
    ["-c", "import sys, xml.dom.minidom; xml.dom.minidom.parseString(sys.stdin.buffer.read())"],
    {
      input: xml,
    },
  );

describe("a LibreOffice PDF/A file after an export changed its Info", async () => {
  const pdfDoc = await PDFLib.PDFDocument.load(exportFixture("pdfa-libreoffice.pdf"), { updateMetadata: false });
  const before = run("pdfinfo", ["-meta", writeScratch(exportFixture("pdfa-libreoffice.pdf"))]);
  pdfDoc.setModificationDate(MODIFIED);
  pdfDoc.setProducer(PRODUCER);
  assert.equal(syncXmpWithInfo(pdfDoc, PDFLib), true);
  const path = writeScratch(await pdfDoc.save({ useObjectStreams: false }));

  test("the fixture has no modification date in its packet", () => {
    assert.doesNotMatch(before, /ModifyDate/);
    assert.match(before, /<pdf:Producer>LibreOffice/);
  });

  test("poppler reads the Info dates and producer in the packet, and the claim kept", () => {
    const info = run("pdfinfo", ["-isodates", path]);
    assert.match(info, /ModDate:\s+2026-05-04T03:02:01Z/);
    const meta = run("pdfinfo", ["-meta", path]);
    assert.match(meta, /<xmp:ModifyDate>2026-05-04T03:02:01Z<\/xmp:ModifyDate>/);
    assert.match(meta, /<xmp:MetadataDate>2026-05-04T03:02:01Z<\/xmp:MetadataDate>/);
    assert.match(meta, /<pdf:Producer>Quillspan &amp; &lt;co&gt;<\/pdf:Producer>/);
    assert.match(meta, /<pdfaid:part>2<\/pdfaid:part>/);
    assert.match(meta, /<xmp:CreateDate>/);
    wellFormed(meta);
  });

  test("mupdf reads the same packet", () => {
    const shown = execFileSync("mutool", ["show", "-b", path, "trailer/Root/Metadata"], { encoding: "latin1" });
    assert.match(shown, /<xmp:ModifyDate>2026-05-04T03:02:01Z<\/xmp:ModifyDate>/);
    assert.match(shown, /<pdf:Producer>Quillspan &amp; &lt;co&gt;<\/pdf:Producer>/);
  });
});

describe("setting one property", () => {
  const wrap = (body) => `<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="r">${body}</rdf:RDF></x:xmpmeta>`;
  const cases = [
    {
      name: "an element's content",
      body: '<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/"><xmp:ModifyDate>old</xmp:ModifyDate></rdf:Description>',
      expected:
        '<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/"><xmp:ModifyDate>NEW</xmp:ModifyDate></rdf:Description>',
    },
    {
      name: "an attribute, under the file's own prefix",
      body: '<rdf:Description xmlns:xap="http://ns.adobe.com/xap/1.0/" xap:ModifyDate="old"/>',
      expected: '<rdf:Description xmlns:xap="http://ns.adobe.com/xap/1.0/" xap:ModifyDate="NEW"/>',
    },
    {
      name: "missing: added to the description that binds the namespace",
      body: '<rdf:Description xmlns:a="a"></rdf:Description><rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/"><xmp:CreateDate>c</xmp:CreateDate></rdf:Description>',
      expected:
        '<rdf:Description xmlns:a="a"></rdf:Description><rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/"><xmp:CreateDate>c</xmp:CreateDate><xmp:ModifyDate>NEW</xmp:ModifyDate></rdf:Description>',
    },
    {
      name: "missing and unbound: added, declaring its namespace, to the first description",
      body: '<rdf:Description xmlns:a="a"><a:b>1</a:b></rdf:Description>',
      expected:
        '<rdf:Description xmlns:a="a"><a:b>1</a:b><xmp:ModifyDate xmlns:xmp="http://ns.adobe.com/xap/1.0/">NEW</xmp:ModifyDate></rdf:Description>',
    },
    {
      name: "bound only by a self-closed description: added to the first one with an end tag",
      body: '<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:CreateDate="c"/><rdf:Description></rdf:Description>',
      expected:
        '<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:CreateDate="c"/><rdf:Description><xmp:ModifyDate xmlns:xmp="http://ns.adobe.com/xap/1.0/">NEW</xmp:ModifyDate></rdf:Description>',
    },
    {
      name: "no place for it: unchanged",
      body: '<rdf:Description rdf:about=""/>',
      expected: '<rdf:Description rdf:about=""/>',
    },
  ];
  for (const { name, body, expected } of cases) {
    test(name, () => {
      const result = setXmpProperty(wrap(body), XMP, "ModifyDate", "NEW");
      assert.equal(result, wrap(expected));
      wellFormed(result);
    });
  }

  test("dates in XMP form, whole seconds in UTC", () => {
    assert.equal(xmpDate(MODIFIED), "2026-05-04T03:02:01Z");
  });

  test("a document without a packet is left as it is", async () => {
    const doc = await PDFLib.PDFDocument.create();
    assert.equal(syncXmpWithInfo(doc, PDFLib), false);
    assert.equal(doc.catalog.has(PDFLib.PDFName.of("Metadata")), false);
  });
});
