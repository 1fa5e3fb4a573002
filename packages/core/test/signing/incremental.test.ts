// Signing a signed document without changing it: the new signature is an
// incremental update after the file's own bytes, so pdfsig finds every
// signature valid; a rewrite (the path for an edited document) breaks the
// first one. Judged by pdfsig, qpdf, mupdf and poppler's text; the files
// are a pdflatex document (cross-reference stream, object streams) and
// the page's own signed output (a classic table).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, describe, test } from "node:test";
import { lastCrossReferenceOffset, PdfSigningError, signPdfBytes } from "../../src/signing/index";
import { credentialsFor, libs, pdfLib, pdfsigOf, run, scratch, signAs, tool } from "./support";

const files = scratch();
after(files.dispose);

const LATEX = new Uint8Array(
  readFileSync(join(import.meta.dirname, "../../../../tests/fixtures/navigation/hyperref-toc.pdf")),
);

async function appendSignature(bytes: Uint8Array, signerName: string) {
  const { privateKey, certificate } = await credentialsFor(signerName);
  return signPdfBytes(libs, bytes, {
    signerName,
    reason: "",
    location: "",
    privateKey,
    certificate,
    appendToFile: true,
  });
}

const startsWith = (bytes: Uint8Array, prefix: Uint8Array) =>
  bytes.length > prefix.length && Buffer.from(bytes.subarray(0, prefix.length)).equals(Buffer.from(prefix));

function judgedByReaders(path: string) {
  assert.equal(tool("qpdf", ["--check", path]).status, 0, tool("qpdf", ["--check", path]).out);
  const mutool = tool("mutool", ["info", path]);
  assert.equal(mutool.status, 0, mutool.out);
  assert.doesNotMatch(mutool.out, /error|warning/i);
  assert.match(run("pdftotext", ["-f", "2", "-l", "2", path, "-"]), /Alpha/);
}

describe("a document signed once, signed again without changes", async () => {
  const first = await signAs(LATEX, "Jane Doe");
  const second = await appendSignature(first.bytes, "John Roe");
  const path = files.write("appended.pdf", second.bytes);

  test("the first file's bytes are kept as they were, the new field named after the earlier one", () => {
    assert.ok(startsWith(second.bytes, first.bytes));
    assert.deepEqual([second.fieldName, second.earlierSignatures], ["Signature2", ["Signature1"]]);
  });

  test("pdfsig: both signatures valid, the new one over the whole file", () => {
    const one = pdfsigOf(path, 1);
    const two = pdfsigOf(path, 2);
    assert.ok(one.valid, one.out);
    assert.ok(two.valid && two.whole, two.out);
    assert.equal(one.whole, false, "the first covers its own revision");
  });

  test("qpdf, mupdf and poppler read the updated file", () => judgedByReaders(path));

  test("a rewrite instead breaks the first signature", async () => {
    const rewritten = await signAs(first.bytes, "John Roe");
    const judged = pdfsigOf(files.write("rewritten.pdf", rewritten.bytes), 1);
    assert.equal(judged.valid, false, judged.out);
  });

  test("a third signature keeps both earlier ones", async () => {
    const third = await appendSignature(second.bytes, "Third Signer");
    const thirdPath = files.write("third.pdf", third.bytes);
    assert.ok(
      [1, 2, 3].every((index) => pdfsigOf(thirdPath, index).valid),
      pdfsigOf(thirdPath).out,
    );
    assert.ok(pdfsigOf(thirdPath, 3).whole);
  });
});

describe("an update after a cross-reference stream", () => {
  test("the pdflatex file signed by appending: valid, and read by every reader", async () => {
    const signed = await appendSignature(LATEX, "Jane Doe");
    assert.ok(startsWith(signed.bytes, LATEX));
    const path = files.write("latex-appended.pdf", signed.bytes);
    const judged = pdfsigOf(path, 1);
    assert.ok(judged.valid && judged.whole, judged.out);
    judgedByReaders(path);
  });
});

describe("files that cannot take an appended signature", () => {
  test("no cross-reference offset at the end", async () => {
    const cut = LATEX.subarray(0, LATEX.length - 30);
    assert.throws(() => lastCrossReferenceOffset(cut), PdfSigningError);
    await assert.rejects(appendSignature(cut, "Jane Doe"), PdfSigningError);
  });

  test("an encrypted file", async () => {
    const doc = await pdfLib.PDFDocument.create();
    doc.addPage();
    await doc.encrypt({ userPassword: "u", ownerPassword: "o" });
    const bytes = await doc.save({ useObjectStreams: false });
    await assert.rejects(appendSignature(bytes, "Jane Doe"), /encrypted/);
  });
});
