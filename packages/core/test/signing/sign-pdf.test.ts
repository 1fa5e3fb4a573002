// The page's signing routine judged by tools no one here wrote: pdfsig for
// the signature, qpdf for the file and the decoded texts, openssl for the
// CMS over the ranges and for the certificate.
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";
import {
  fixByteRange,
  insertSignature,
  PdfSigningError,
  SIGNATURE_LENGTH,
  addSignaturePlaceholder,
} from "../../src/signing/index";
import { serialNumberBytes } from "../../src/signing/credentials";
import {
  credentialsFor,
  crypto,
  documentBytes,
  pdfLib,
  pdfsigOf,
  qpdfObjects,
  rangesAndSignature,
  run,
  scratch,
  signAs,
  tool,
} from "./support";

const files = scratch();
after(files.dispose);

const sigDictOf = (path: string) => qpdfObjects(path).find((object) => object["/Type"] === "/Sig")!;

describe("a document signed as Jane Doe", () => {
  test("pdfsig finds one valid detached signature over the whole file, and qpdf finds the file clean", async () => {
    const { bytes } = await signAs(documentBytes("form-text-field.pdf"), "Jane Doe");
    const path = files.write("jane.pdf", bytes);
    const judged = pdfsigOf(path);
    assert.ok(judged.valid, judged.out);
    assert.ok(judged.whole, judged.out);
    assert.match(judged.block, /Signer Certificate Common Name: Jane Doe\n/);
    assert.match(judged.block, /Signature Type: adbe\.pkcs7\.detached/);
    assert.match(judged.block, /Signature Field Name: Signature1\n/);
    const check = tool("qpdf", ["--check", path]);
    assert.equal(check.status, 0, check.out);
    assert.doesNotMatch(check.out, /WARNING/);
    assert.equal(
      run("pdftotext", [path, "-"]),
      run("pdftotext", [files.write("source.pdf", documentBytes("form-text-field.pdf")), "-"]),
    );
  });

  test("openssl verifies the CMS over the ranges; the ranges are everything but the Contents string", async () => {
    const { bytes } = await signAs(documentBytes("text-2-pages.pdf"), "Jane Doe");
    const text = Buffer.from(bytes).toString("latin1");
    const [a, b, c, d] = /\/ByteRange \[(\d+) (\d+) (\d+) (\d+)\s*\]/.exec(text)!.slice(1).map(Number);
    assert.equal(a, 0);
    assert.equal(text[b], "<");
    assert.equal(text[c - 1], ">");
    assert.equal(c - b, SIGNATURE_LENGTH * 2 + 2);
    assert.equal(b + (c - b) + d, bytes.length);
    const { ranges, der } = rangesAndSignature(bytes, files.folder);
    const sig = files.write("sig.der", der);
    const content = files.write("ranges.bin", ranges);
    const verified = tool("openssl", [
      "cms",
      "-verify",
      "-binary",
      "-inform",
      "DER",
      "-in",
      sig,
      "-content",
      content,
      "-noverify",
      "-out",
      "/dev/null",
    ]);
    assert.equal(verified.status, 0, verified.out);
    assert.match(verified.out, /Verification successful/);
    // No signed attributes: the signature is over the ranges themselves.
    const dump = run("openssl", ["cms", "-cmsout", "-print", "-inform", "DER", "-in", sig]);
    assert.match(dump, /signedAttrs:\s*<ABSENT>/);
    assert.match(dump, /eContent: <ABSENT>/);
    // Tampering with the content makes openssl refuse it.
    ranges[ranges.length - 10] ^= 1;
    const tampered = tool("openssl", [
      "cms",
      "-verify",
      "-binary",
      "-inform",
      "DER",
      "-in",
      sig,
      "-content",
      files.write("tampered.bin", ranges),
      "-noverify",
      "-out",
      "/dev/null",
    ]);
    assert.notEqual(tampered.status, 0);
  });

  test("the certificate is version 3, RSA 2048 with 65537, one critical digitalSignature usage, one year, CN then O", async () => {
    const { certificate } = await credentialsFor("Jane Doe");
    const path = files.write("jane.der", new Uint8Array(certificate.toSchema().toBER(false)));
    const textOf = run("openssl", ["x509", "-inform", "DER", "-in", path, "-noout", "-text"]);
    assert.match(textOf, /Version: 3 \(0x2\)/);
    assert.match(textOf, /Public-Key: \(2048 bit\)/);
    assert.match(textOf, /Exponent: 65537 \(0x10001\)/);
    assert.match(textOf, /X509v3 Key Usage: critical\n\s+Digital Signature\n/);
    assert.equal((textOf.match(/X509v3 (?!extensions)/g) ?? []).length, 1, "one extension only");
    assert.equal(
      run("openssl", ["x509", "-inform", "DER", "-in", path, "-noout", "-subject"]).trim(),
      "subject=CN = Jane Doe, O = Quillspan",
    );
    assert.equal(
      run("openssl", ["x509", "-inform", "DER", "-in", path, "-noout", "-issuer"]).trim(),
      "issuer=CN = Jane Doe, O = Quillspan",
    );
    const dates = run("openssl", ["x509", "-inform", "DER", "-in", path, "-noout", "-startdate", "-enddate"]);
    const [start, end] = [...dates.matchAll(/=(.*)$/gm)].map((m) => new Date(m[1]));
    const year = new Date(start);
    year.setUTCFullYear(year.getUTCFullYear() + 1);
    assert.equal(end.getTime(), year.getTime());
    assert.ok(Math.abs(start.getTime() - Date.now()) < 10 * 60 * 1000);
  });

  test("the key cannot be exported and another name gets another key", async () => {
    const jane = await credentialsFor("Jane Doe");
    await assert.rejects(crypto.subtle.exportKey("pkcs8", jane.privateKey));
    const other = await credentialsFor("John Roe");
    const spki = (c: typeof jane) =>
      Buffer.from(c.certificate.subjectPublicKeyInfo.toSchema().toBER(false)).toString("hex");
    assert.notEqual(spki(jane), spki(other));
  });
});

test("serial numbers are 16 content bytes whose first byte lies in 0x01-0x7F, so the DER is minimal", () => {
  const firsts = new Set<number>();
  for (let i = 0; i < 4000; i += 1) {
    const serial = serialNumberBytes(crypto);
    assert.equal(serial.length, 16);
    assert.ok(serial[0] >= 0x01 && serial[0] <= 0x7f, `first byte ${serial[0]}`);
    firsts.add(serial[0]);
  }
  assert.ok(firsts.size > 100, "the first byte is still random");
});

describe("texts of the signature dictionary", () => {
  const cases = [
    { name: "ASCII with delimiters", signer: "Jane Doe", reason: "approve :)", location: "C:\\new" },
    { name: "non-ASCII name", signer: "Łukasz 张伟", reason: "(ok) \\ ) (", location: "Zürich\r\nline" },
    // U+0D0A and ")" give the UTF-16BE bytes 0D 0A and 00 29: both escaped.
    {
      name: "UTF-16BE bytes that look like CR LF and a parenthesis",
      signer: "Łukasz ഊ)",
      reason: "ഊ",
      location: "(张)",
    },
  ];
  for (const { name, signer, reason, location } of cases) {
    test(`${name}: qpdf reads the file without warnings and the texts back as typed`, async () => {
      const { bytes } = await signAs(documentBytes("text-2-pages.pdf"), signer, reason, location);
      const path = files.write(`texts-${name.replace(/\W+/g, "-")}.pdf`, bytes);
      const check = tool("qpdf", ["--check", path]);
      assert.equal(check.status, 0, check.out);
      assert.doesNotMatch(check.out, /WARNING/);
      const sig = sigDictOf(path);
      assert.deepEqual(
        [sig["/Name"], sig["/Reason"], sig["/Location"]],
        [`u:${signer}`, `u:${reason}`, `u:${location}`],
      );
      assert.ok(pdfsigOf(path).valid);
    });
  }

  test("defaults and entry order: /Reason (Signed with Quillspan), /Location (), a local /M date", async () => {
    const { bytes } = await signAs(documentBytes("text-2-pages.pdf"), "Jane Doe");
    const text = Buffer.from(bytes).toString("latin1");
    const dict = /\/Type \/Sig[\s\S]*?\/Name \(Jane Doe\)/.exec(text)![0];
    const keys = [...dict.matchAll(/^\/(\w+)|\n\/(\w+)/g)].map((m) => m[1] ?? m[2]);
    assert.deepEqual(keys, ["Type", "Filter", "SubFilter", "ByteRange", "Contents", "Reason", "Location", "M", "Name"]);
    assert.match(dict, /\/Reason \(Signed with Quillspan\)\n\/Location \(\)\n\/M \(D:\d{14}[+-]\d\d'\d\d'\)/);
  });
});

describe("where the field goes", () => {
  test("re-signing names the field Signature2 and reports Signature1 as present", async () => {
    const first = await signAs(documentBytes("text-2-pages.pdf"), "Jane Doe");
    assert.deepEqual([first.fieldName, first.earlierSignatures], ["Signature1", []]);
    const second = await signAs(first.bytes, "John Roe");
    assert.deepEqual([second.fieldName, second.earlierSignatures], ["Signature2", ["Signature1"]]);
    const path = files.write("twice.pdf", second.bytes);
    const judged = pdfsigOf(path, 2);
    assert.match(judged.block, /Signature Field Name: Signature2\n/);
    assert.ok(judged.valid && judged.whole, judged.out);
  });

  test("a form without /Fields gets [widget]; a page whose /Annots is not an array gets no widget", async () => {
    const doc = await pdfLib.PDFDocument.create();
    const page = doc.addPage();
    page.node.set(pdfLib.PDFName.of("Annots"), pdfLib.PDFNumber.of(7));
    doc.catalog.set(pdfLib.PDFName.of("AcroForm"), doc.context.obj({ DA: pdfLib.PDFString.of("/Helv 0 Tf") }));
    const { bytes } = await signAs(await doc.save({ useObjectStreams: false }), "Jane Doe");
    const path = files.write("no-fields.pdf", bytes);
    const objects = qpdfObjects(path);
    const catalog = objects.find((object) => object["/Type"] === "/Catalog")!;
    const form = catalog["/AcroForm"] as Record<string, unknown>;
    assert.equal(form["/SigFlags"], 3);
    assert.equal((form["/Fields"] as unknown[]).length, 1);
    const pageObject = objects.find((object) => object["/Type"] === "/Page")!;
    assert.equal(pageObject["/Annots"], 7);
    assert.ok(pdfsigOf(path).valid, pdfsigOf(path).out);
  });

  test("a document with hexadecimal comment contents gets the signature in its own /Contents", async () => {
    const doc = await pdfLib.PDFDocument.create();
    const page = doc.addPage();
    const note = doc.context.register(
      doc.context.obj({
        Type: "Annot",
        Subtype: "Text",
        Rect: [10, 10, 30, 30],
        Contents: pdfLib.PDFHexString.of("0".repeat(SIGNATURE_LENGTH * 2)),
      }),
    );
    page.node.set(pdfLib.PDFName.of("Annots"), doc.context.obj([note]));
    const { bytes } = await signAs(await doc.save({ useObjectStreams: false }), "Jane Doe");
    const judged = pdfsigOf(files.write("comment.pdf", bytes));
    assert.ok(judged.valid && judged.whole, judged.out);
  });
});

test("a CMS longer than the reserved bytes fails and leaves the prepared file untouched", async () => {
  const prepared = await addSignaturePlaceholder(pdfLib, documentBytes("text-2-pages.pdf"), {
    signerName: "Jane Doe",
    reason: "",
    location: "",
    signingDate: "D:20260101000000+00'00'",
    stringForm: "literal",
  });
  const { byteRange } = fixByteRange(prepared.bytes);
  const before = Buffer.from(prepared.bytes);
  assert.throws(
    () => insertSignature(prepared.bytes, byteRange, new Uint8Array(SIGNATURE_LENGTH + 1)),
    (error: Error) => error instanceof PdfSigningError && /does not fit/.test(error.message),
  );
  assert.ok(before.equals(Buffer.from(prepared.bytes)));
  // One that fits exactly ends right before ">".
  insertSignature(prepared.bytes, byteRange, new Uint8Array(SIGNATURE_LENGTH).fill(0xab));
  assert.equal(Buffer.from(prepared.bytes.subarray(byteRange[2] - 3, byteRange[2] + 1)).toString("latin1"), "ab>\n");
});
