import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { optimizePdfStructurally } from "../../../src/zez-aduz/optimize/optimize";
import { PDFArray, PDFDocument, PDFName, PDFRawStream, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses } from "../support";
import { qpdfObjects, readerFacts, readOptimizeFixture, renderDifferences, storedStreamLengths } from "./driver-checks";

const LEVELS = ["low", "medium", "high", "max"] as const;
const LEAD_IN = "zez-aduz structural optimizer does not support this PDF yet: ";
const OBJECT_STREAMS_WARNING =
  "Input PDF already contains object streams; zez-aduz structural optimization may " +
  "produce limited size improvement.";
const XFA_WARNING =
  "Input PDF contains XFA/hybrid form packets; zez-aduz structural optimization will preserve " +
  "them while rewriting supported page and image streams.";

const hasObjectStreams = (bytes: Uint8Array) => /\/Type\s*\/ObjStm/.test(Buffer.from(bytes).toString("latin1"));

describe("every level keeps what a reader sees", () => {
  // Fixtures with text in three fonts, a Contents array, a Form XObject, a
  // filled form, a link and a comment; and one drawing a JBIG2 image.
  for (const name of ["mixed-content.pdf", "jbig2-image.pdf", "metadata.pdf"]) {
    const input = readOptimizeFixture(name);
    const before = readerFacts(input);
    const lengthsBefore = storedStreamLengths(input);
    for (const level of LEVELS) {
      test(`${name} at ${level}`, async () => {
        const result = await optimizePdfStructurally(input, { level, allowLargerOutput: false });
        assert.ok(result.bytes.length <= input.length, `${result.bytes.length} > ${input.length}`);
        assertQpdfCheckPasses(result.bytes);
        assert.deepEqual(readerFacts(result.bytes), before);
        for (const [path, length] of storedStreamLengths(result.bytes)) {
          const was = lengthsBefore.get(path);
          if (was !== undefined) assert.ok(length <= was, `stream ${path} grew from ${was} to ${length}`);
        }
        assert.equal(hasObjectStreams(result.bytes), level !== "low");
        assert.deepEqual(Object.keys(result), ["bytes", "requestedMode", "engineUsed", "warnings", "support"]);
        assert.equal(result.engineUsed, "zez-aduz-structural-optimize");
      });
    }
  }

  test("low and medium render the image-free fixture pixel for pixel", async () => {
    const input = readOptimizeFixture("mixed-content.pdf");
    for (const level of ["low", "medium"]) {
      const { bytes } = await optimizePdfStructurally(input, { level });
      assert.deepEqual(renderDifferences(input, bytes), [0, 0, 0], level);
    }
  });
});

describe("the steps and their warnings", () => {
  test("loose page streams are merged, canonicalised and deflated, and the warnings say so", async () => {
    const input = readOptimizeFixture("mixed-content.pdf");
    const result = await optimizePdfStructurally(input, { level: "medium" });
    assert.ok(result.bytes.length < input.length * 0.8, `${result.bytes.length} of ${input.length}`);
    const pdfDoc = await PDFDocument.load(result.bytes);
    const pageTwoContents = pdfDoc.getPages()[1].node.lookup(PDFName.of("Contents"));
    assert.ok(pageTwoContents instanceof PDFRawStream, "page 2's array became one stream");
    assert.ok(
      result.warnings.includes(
        "zez-aduz structural optimizer merged 1 multi-stream page Contents array " + "before recompression.",
      ),
      result.warnings.join("\n"),
    );
    assert.ok(
      result.warnings.some((warning) =>
        /^zez-aduz structural optimizer recompressed \d+ page content streams with Flate\.$/.test(warning),
      ),
    );
    // The badge and the form fields' appearance streams.
    assert.ok(
      result.warnings.some((warning) =>
        /^zez-aduz structural optimizer recompressed \d+ Form XObject streams with Flate\.$/.test(warning),
      ),
    );
  });

  test("a page drawing a JBIG2 image is optimised and the image stream keeps its bytes", async () => {
    const input = readOptimizeFixture("jbig2-image.pdf");
    const imageBytes = async (bytes: Uint8Array) => {
      const pdfDoc = await PDFDocument.load(bytes);
      const resources = pdfDoc.getPages()[0].node.Resources();
      const xObjects = resources?.lookup(PDFName.of("XObject")) as { get(key: PDFName): PDFRef } | undefined;
      const image = pdfDoc.context.lookup(xObjects?.get(PDFName.of("Scan"))) as PDFRawStream;
      return { filter: image.dict.get(PDFName.of("Filter"))?.toString(), data: Buffer.from(image.contents) };
    };
    for (const level of LEVELS) {
      const result = await optimizePdfStructurally(input, { level });
      assert.ok(result.bytes.length < input.length, level);
      assert.deepEqual(await imageBytes(result.bytes), await imageBytes(input), level);
    }
  });

  test("at high and max the page's and the image's XMP go and the catalogue's stays", async () => {
    const input = readOptimizeFixture("metadata.pdf");
    const markers = (bytes: Uint8Array) =>
      Buffer.from(bytes)
        .toString("latin1")
        .match(/quillspan-\w+-xmp/g) ?? [];
    assert.deepEqual(markers(input).sort(), ["quillspan-document-xmp", "quillspan-image-xmp", "quillspan-page-xmp"]);
    for (const level of LEVELS) {
      const result = await optimizePdfStructurally(input, { level });
      const stripped = level === "high" || level === "max";
      // The document XMP is stored unfiltered; the others are deleted with their entries.
      assert.deepEqual(
        markers(result.bytes).sort(),
        stripped ? ["quillspan-document-xmp"] : markers(input).sort(),
        level,
      );
      assert.equal(
        result.warnings.includes("zez-aduz structural optimizer stripped 2 non-document Metadata " + "references."),
        stripped,
        level,
      );
    }
  });

  test("an XFA form keeps every content stream; the XFA warning comes first", async () => {
    const input = readOptimizeFixture("xfa-form.pdf");
    const streams = async (bytes: Uint8Array) => {
      const pdfDoc = await PDFDocument.load(bytes);
      return pdfDoc.getPages().flatMap((page) => {
        const contents = page.node.lookup(PDFName.of("Contents"));
        const items =
          contents instanceof PDFArray ? contents.asArray().map((_, index) => contents.lookup(index)) : [contents];
        return items.map((stream) => Buffer.from((stream as PDFRawStream).contents));
      });
    };
    for (const level of LEVELS) {
      const result = await optimizePdfStructurally(input, { level });
      assert.equal(result.warnings[0], XFA_WARNING, level);
      assert.ok(
        result.warnings.every((warning) => !/content stream|Form XObject|Contents array/.test(warning)),
        level,
      );
      assert.deepEqual(await streams(result.bytes), await streams(input), level);
      const forms = [...qpdfObjects(result.bytes).values()].filter((object) =>
        JSON.stringify(object.value ?? {}).includes('"/XFA"'),
      );
      assert.equal(forms.length, 1, `the form keeps its XFA entry at ${level}`);
    }
  });
});

describe("refusals, level none and the larger-result rule", () => {
  test("a page stream the decoder cannot read is refused at every level with every reason", async () => {
    const input = readOptimizeFixture("unreadable-filter.pdf");
    for (const level of ["none", ...LEVELS, "unknown"]) {
      await assert.rejects(
        optimizePdfStructurally(input, { level }),
        (error: Error) => {
          const [first, second, ...rest] = error.message.slice(LEAD_IN.length).split(" | ");
          assert.ok(error.message.startsWith(LEAD_IN), error.message);
          assert.match(first, /^Page 1 stream 1 is unsupported: .*JPXDecode/);
          assert.match(second, /^Page 2 stream 1 is unsupported: .*flate/i);
          assert.deepEqual(rest, []);
          return true;
        },
        level,
      );
    }
  });

  test("level none answers a copy of the input with the analysis warnings", async () => {
    for (const name of ["mixed-content.pdf", "object-streams.pdf"]) {
      const input = readOptimizeFixture(name);
      const result = await optimizePdfStructurally(input, { level: "none" });
      assert.deepEqual(Buffer.from(result.bytes), Buffer.from(input));
      assert.notEqual(result.bytes.buffer, input.buffer);
      assert.deepEqual(result.warnings, result.support?.warnings);
    }
  });

  test("a small file with object streams comes back as it was when the saved result is larger", async () => {
    const input = readOptimizeFixture("object-streams.pdf");
    const result = await optimizePdfStructurally(input, { level: "low", allowLargerOutput: false });
    assert.deepEqual(Buffer.from(result.bytes), Buffer.from(input));
    assert.equal(result.warnings.length, 2);
    assert.equal(result.warnings[0], OBJECT_STREAMS_WARNING);
    const larger = await optimizePdfStructurally(input, { level: "low", allowLargerOutput: true });
    assert.ok(larger.bytes.length > input.length);
    assert.equal(
      result.warnings[1],
      "zez-aduz structural optimizer kept the original PDF because the optimized " +
        `output was ${larger.bytes.length - input.length} bytes larger.`,
    );
  });

  test("a level that is not one of the five loads and saves without object streams", async () => {
    const input = readOptimizeFixture("mixed-content.pdf");
    const result = await optimizePdfStructurally(input, { level: "extreme", allowLargerOutput: true });
    assert.equal(hasObjectStreams(result.bytes), false);
    assert.deepEqual(result.warnings, []);
    assert.deepEqual(readerFacts(result.bytes), readerFacts(input));
  });

  test("bytes that are not a PDF fail with the library's error", async () => {
    await assert.rejects(optimizePdfStructurally(new TextEncoder().encode("no pdf here"), { level: "low" }));
  });
});

describe("the call in its worker", () => {
  // Loading and saving 600 objects never wait for a timer, which a browser
  // would hold back 4 ms at a time.
  test("a document of 300 text pages is optimised at every level without yielding to timers", async () => {
    const pdfDoc = await PDFDocument.create();
    for (let index = 0; index < 300; index += 1) pdfDoc.addPage().drawText(`page ${index + 1}`);
    const input = await pdfDoc.save({ useObjectStreams: false });
    for (const level of ["none", "extreme", ...LEVELS]) {
      let fired = false;
      const timer = setTimeout(() => {
        fired = true;
      }, 0);
      await optimizePdfStructurally(input, { level, allowLargerOutput: true });
      clearTimeout(timer);
      assert.equal(fired, false, level);
    }
  });
});
