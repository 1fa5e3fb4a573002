// The verdict a person reads in the Inspect & Codes box, against pdfsig and
// `openssl cms -verify` on a table of signed files: intact and total, an
// appended update, a flipped byte, a BER-encoded CMS, two signatures, and a
// form's usage-rights signature (signed again in the program).
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import {
  addSignaturePlaceholder,
  describeAddedAfter,
  fixByteRange,
  insertSignature,
  verifyPdfSignatures,
} from "../../src/signing/index";
// @ts-expect-error: a plain JavaScript module of the page, without types
import { signatureVerdict } from "../../../../public/js/inspection/reports.js";
import {
  documentBytes,
  libs,
  pdfLib,
  pdfsigOf,
  qpdfObjects,
  run,
  scratch,
  selfSignedPair,
  signAs,
  tool,
} from "./support";

const files = scratch();
after(files.dispose);
const latin1 = (bytes: Uint8Array) => Buffer.from(bytes).toString("latin1");
const BYTE_RANGES = /\/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]/g;
const MARK = "**********";
let key = "";
let cert = "";

before(() => {
  ({ key, cert } = selfSignedPair(files.folder, "/CN=Outside Signer/O=Quillspan Tests"));
});

interface Node {
  tag: number;
  body: Uint8Array;
  children: Node[] | null;
}

function parseDer(bytes: Uint8Array, start = 0, end = bytes.length): Node[] {
  const nodes: Node[] = [];
  let at = start;
  while (at < end) {
    const tag = bytes[at];
    let length = bytes[at + 1];
    let header = 2;
    if (length & 0x80) {
      const count = length & 0x7f;
      length = 0;
      for (let i = 0; i < count; i += 1) length = length * 256 + bytes[at + 2 + i];
      header += count;
    }
    const body = bytes.subarray(at + header, at + header + length);
    nodes.push({ tag, body, children: tag & 0x20 ? parseDer(bytes, at + header, at + header + length) : null });
    at += header + length;
  }
  return nodes;
}

const definite = (length: number) =>
  length < 0x80 ? [length] : length < 0x100 ? [0x81, length] : [0x82, length >> 8, length & 0xff];

// Constructed elements written with indefinite lengths, as streaming
// signers write the CMS, down to the signed attributes' set (which must
// be hashed as DER, with definite lengths). The certificates and each
// attribute stay DER, as the standard asks of signers.
const BER_DEPTH = 5;
function berOf(node: Node, depth: number): Buffer {
  if (!node.children || (depth === 3 && node.tag === 0xa0) || depth > BER_DEPTH) {
    return Buffer.concat([Buffer.from([node.tag, ...definite(node.body.length)]), Buffer.from(node.body)]);
  }
  return Buffer.concat([
    Buffer.from([node.tag, 0x80]),
    ...node.children.map((child) => berOf(child, depth + 1)),
    Buffer.from([0, 0]),
  ]);
}

/**
 * A detached CMS over `covered` made by openssl (with signed attributes),
 * re-encoded as BER with indefinite lengths, signed attributes included.
 */
function berSignature(covered: Uint8Array): Uint8Array {
  const data = files.write("covered.bin", covered);
  const out = join(files.folder, "signed.der");
  run("openssl", [
    "cms",
    "-sign",
    "-binary",
    "-outform",
    "DER",
    "-in",
    data,
    "-signer",
    cert,
    "-inkey",
    key,
    "-out",
    out,
  ]);
  const ber = new Uint8Array(berOf(parseDer(new Uint8Array(readFileSync(out)))[0], 0));
  return ber;
}

/** An incremental update defining `objects` ([number, body]) after `bytes`. */
function appendUpdate(bytes: Uint8Array, objects: [number, string][], trailer: string): Uint8Array {
  const text = latin1(bytes);
  const previous = Number(/startxref\s+(\d+)\s+%%EOF\s*$/.exec(text)![1]);
  let update = "\n";
  const offsets: [number, number][] = [];
  for (const [number, body] of objects) {
    offsets.push([number, bytes.length + update.length]);
    update += `${number} 0 obj\n${body}\nendobj\n`;
  }
  const xref = bytes.length + update.length;
  update += `xref\n${offsets.map(([number, at]) => `${number} 1\n${String(at).padStart(10, "0")} 00000 n \n`).join("")}`;
  update += `trailer\n<< ${trailer} /Prev ${previous} >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.concat([Buffer.from(bytes), Buffer.from(update, "latin1")]);
}

async function ownSigned(name = "text-2-pages.pdf") {
  return (await signAs(documentBytes(name), "Jane Doe")).bytes;
}

async function withNewTitle(signed: Uint8Array) {
  const doc = await pdfLib.PDFDocument.load(signed);
  const info = doc.context.largestObjectNumber + 1;
  return appendUpdate(
    signed,
    [[info, "<< /Title (Changed after signing) >>"]],
    `/Size ${info + 1} /Root ${doc.context.trailerInfo.Root} /Info ${info} 0 R`,
  );
}

function rangePlaceholder(doc: import("pdf-lib-plus-encrypt").PDFDocument) {
  const range = pdfLib.PDFArray.withContext(doc.context);
  range.push(pdfLib.PDFNumber.of(0));
  for (let i = 0; i < 3; i += 1) range.push(pdfLib.PDFName.of(MARK));
  return range;
}

function sigDict(doc: import("pdf-lib-plus-encrypt").PDFDocument, extra: Record<string, unknown> = {}) {
  return doc.context.obj({
    Type: "Sig",
    Filter: "Adobe.PPKLite",
    SubFilter: "adbe.pkcs7.detached",
    ByteRange: rangePlaceholder(doc),
    Contents: pdfLib.PDFHexString.of("0".repeat(32768)),
    M: pdfLib.PDFString.of("D:20260102000000Z"),
    ...extra,
  } as never);
}

function signPlaceholder(bytes: Uint8Array): Uint8Array {
  const { byteRange, signedBytes } = fixByteRange(bytes);
  return insertSignature(bytes, byteRange, berSignature(signedBytes));
}

/** A second, outside signature in an incremental update, as a second signer adds one. */
async function withSecondSignature(signed: Uint8Array) {
  const doc = await pdfLib.PDFDocument.load(signed);
  const { context } = doc;
  const sig = context.register(sigDict(doc));
  const widget = context.register(
    context.obj({
      Type: "Annot",
      Subtype: "Widget",
      FT: "Sig",
      Rect: [0, 0, 0, 0],
      V: sig,
      T: pdfLib.PDFString.of("Signature2"),
      F: 132,
      P: doc.getPages()[0].ref,
    }),
  );
  doc.catalog
    .lookup(pdfLib.PDFName.of("AcroForm"), pdfLib.PDFDict)
    .lookup(pdfLib.PDFName.of("Fields"), pdfLib.PDFArray)
    .push(widget);
  const root = context.trailerInfo.Root as import("pdf-lib-plus-encrypt").PDFRef;
  const body = (ref: import("pdf-lib-plus-encrypt").PDFRef) => context.lookup(ref)!.toString();
  const updated = appendUpdate(
    signed,
    [
      [root.objectNumber, doc.catalog.toString()],
      [sig.objectNumber, body(sig)],
      [widget.objectNumber, body(widget)],
    ],
    `/Size ${context.largestObjectNumber + 1} /Root ${root}`,
  );
  return signPlaceholder(updated);
}

/** A form carrying usage rights: /Perms /UR3, its signature a BER CMS made outside. */
async function usageRightsForm() {
  const doc = await pdfLib.PDFDocument.load(documentBytes("form-text-field.pdf"));
  const reference = doc.context.obj({
    Type: "SigRef",
    TransformMethod: "UR3",
    TransformParams: { Type: "TransformParams", V: "2.2", Form: ["FillIn"], Document: ["FullSave"] },
  } as never);
  const sig = doc.context.register(sigDict(doc, { Reference: [reference] }));
  doc.catalog.set(pdfLib.PDFName.of("Perms"), doc.context.obj({ UR3: sig }));
  return signPlaceholder(await doc.save({ useObjectStreams: false }));
}

/** openssl's judgement of every signature: the ranges and the padded DER cut as an outside checker does. */
function opensslOf(bytes: Uint8Array): boolean[] {
  return [...latin1(bytes).matchAll(BYTE_RANGES)].map((match, i) => {
    const [a, b, c, d] = match.slice(1, 5).map(Number);
    const content = files.write(`ranges-${i}.bin`, Buffer.concat([bytes.subarray(a, a + b), bytes.subarray(c, c + d)]));
    const der = join(files.folder, `cms-${i}.der`);
    writeFileSync(der, Buffer.from(latin1(bytes.subarray(a + b + 1, c - 1)), "hex"));
    const answer = tool("openssl", [
      "cms",
      "-verify",
      "-binary",
      "-noverify",
      "-inform",
      "DER",
      "-in",
      der,
      "-content",
      content,
      "-out",
      "/dev/null",
    ]);
    return /CMS Verification successful/.test(answer.out);
  });
}

/** The box's look pdfsig's judgement calls for: the worst over the signatures. */
function lookOfPdfsig(judged: { valid: boolean; whole: boolean }[]) {
  if (judged.length === 0) return "none";
  if (judged.some((entry) => !entry.valid)) return "invalid";
  return judged.some((entry) => !entry.whole) ? "partial" : "valid";
}

async function boxOf(bytes: Uint8Array) {
  const report = await verifyPdfSignatures(bytes, libs);
  return {
    report,
    verdict: signatureVerdict(report, (entry: { byteRange: number[] }) =>
      describeAddedAfter(bytes, entry.byteRange[2] + entry.byteRange[3]),
    ),
  };
}

describe("the box's verdict agrees with pdfsig and openssl", () => {
  const table: string[] = [];
  after(() => console.log(`file | pdfsig | openssl | box\n${table.join("\n")}`));
  const cases: {
    name: string;
    bytes: () => Promise<Uint8Array>;
    look: string;
    openssl: boolean[];
    pdfsigSees?: boolean;
    lines: RegExp[];
  }[] = [
    {
      name: "signed, total",
      bytes: () => ownSigned(),
      look: "valid",
      openssl: [true],
      lines: [/^Signature 1 \(Jane Doe\): intact and covering the whole document\.$/],
    },
    {
      name: "appended update",
      bytes: async () => withNewTitle(await ownSigned()),
      look: "partial",
      openssl: [true],
      lines: [
        /^Signature 1 \(Jane Doe\): intact, but it does not cover the whole document\. Added after it: 1 update \(\d+ bytes\) changing the document information \(object \d+\)\.$/,
      ],
    },
    {
      name: "flipped byte",
      look: "invalid",
      openssl: [false],
      bytes: async () => {
        const bytes = await ownSigned();
        bytes[latin1(bytes).indexOf("/Type /Page\n") + 7] ^= 0x20;
        return bytes;
      },
      lines: [/^Signature 1 \(Jane Doe\): invalid\. The signature value does not match the signed bytes\.$/],
    },
    {
      name: "BER-encoded CMS",
      look: "valid",
      openssl: [true],
      bytes: async () =>
        signPlaceholder(
          (
            await addSignaturePlaceholder(pdfLib, documentBytes("text-2-pages.pdf"), {
              signerName: "Outside",
              reason: "",
              location: "",
              signingDate: "D:20260101000000Z",
              stringForm: "literal",
            })
          ).bytes,
        ),
      lines: [/^Signature 1 \(Outside Signer\): intact and covering the whole document\.$/],
    },
    {
      name: "two signatures",
      bytes: async () => withSecondSignature(await ownSigned()),
      look: "partial",
      openssl: [true, true],
      lines: [
        /^Signature 2 \(Outside Signer\): intact and covering/,
        /^Signature 1 \(Jane Doe\): intact, but .* changing the document catalog \(object \d+\), a signature \(object \d+\), a signature field \(object \d+\)\.$/,
      ],
    },
    // pdfsig lists form fields only; usage rights live in /Perms.
    {
      name: "usage-rights signature (BER)",
      bytes: usageRightsForm,
      look: "valid",
      openssl: [true],
      pdfsigSees: false,
      lines: [/^Signature 1 \(Outside Signer\): intact and covering the whole document\.$/],
    },
    {
      name: "usage-rights form signed in the program",
      look: "valid",
      openssl: [true],
      bytes: async () => (await signAs(await usageRightsForm(), "Jane Doe")).bytes,
      lines: [/^Signature 1 \(Jane Doe\): intact and covering the whole document\.$/],
    },
  ];
  for (const entry of cases) {
    test(entry.name, async () => {
      const bytes = await entry.bytes();
      const path = files.write(`${entry.name.replace(/\W+/g, "-")}.pdf`, bytes);
      const count = [...latin1(bytes).matchAll(BYTE_RANGES)].length;
      const judged = (entry.pdfsigSees ?? true) ? Array.from({ length: count }, (_, i) => pdfsigOf(path, i + 1)) : [];
      if (entry.pdfsigSees === false) assert.match(pdfsigOf(path).out, /does not contain any signatures/);
      const openssl = opensslOf(bytes);
      const { report, verdict } = await boxOf(bytes);
      table.push(
        `${entry.name} | ${judged.map((j) => `${j.valid ? "valid" : "invalid"}${j.whole ? " total" : " not total"}`).join(", ") || "no signatures listed"}` +
          ` | ${openssl.map((ok) => (ok ? "successful" : "failure")).join(", ")} | ${verdict.look}`,
      );
      assert.deepEqual(openssl, entry.openssl);
      if (judged.length > 0) assert.equal(verdict.look, lookOfPdfsig(judged), judged.map((j) => j.block).join("\n"));
      assert.equal(verdict.look, entry.look, JSON.stringify(report));
      // The box agrees with openssl signature by signature, newest first.
      assert.deepEqual(
        report.signatures.map((s) => s.integrityValid),
        openssl,
      );
      assert.equal(verdict.lines.length, entry.lines.length, verdict.lines.join("\n"));
      entry.lines.forEach((pattern, i) => assert.match(verdict.lines[i], pattern));
      // The JSON report keeps the file's order and `allValid` as before.
      assert.deepEqual(
        report.signatures.map((s) => s.index),
        report.signatures.map((_, i) => i + 1),
      );
      assert.equal(report.allValid, openssl.every(Boolean));
    });
  }

  test("no signatures: its own sentence, red", async () => {
    const { report, verdict } = await boxOf(documentBytes("text-2-pages.pdf"));
    assert.equal(report.allValid, false);
    assert.deepEqual(verdict, { look: "none", title: "This document has no signatures.", lines: [] });
  });
});

test("signing a form with usage rights removes /Perms /UR3 and its stale signature", async () => {
  const form = await usageRightsForm();
  const signed = await signAs(form, "Jane Doe");
  assert.equal(signed.usageRightsRemoved, true);
  const objects = qpdfObjects(files.write("ur3-signed.pdf", signed.bytes));
  assert.ok(
    objects.some((value) => "/AcroForm" in value),
    "qpdf sees the catalog",
  );
  assert.ok(!objects.some((value) => "/Perms" in value), "the catalog keeps /Perms");
  assert.ok(!objects.some((value) => JSON.stringify(value).includes("/UR3")), "a /UR3 reference is left");
  assert.equal([...latin1(signed.bytes).matchAll(BYTE_RANGES)].length, 1);
  // A form without usage rights is signed as before.
  assert.equal((await signAs(documentBytes("form-text-field.pdf"), "Jane Doe")).usageRightsRemoved, false);
  assert.ok(latin1(form).includes("/UR3"));
});

test("what was added is told in words, bounded: twelve objects named, the rest counted", () => {
  const head = Buffer.from("%PDF-1.7\nsigned part\n", "latin1");
  const tail =
    Array.from({ length: 5000 }, (_, i) => `${i + 1} 0 obj\n<< /Type /Page >>\n`).join("") +
    "trailer\n<< /Info 1 0 R >>\n%%EOF\n%%EOF\n";
  const bytes = new Uint8Array(Buffer.concat([head, Buffer.from(tail, "latin1")]));
  const sentence = describeAddedAfter(bytes, head.length);
  assert.match(
    sentence,
    new RegExp(
      `^Added after it: 2 updates \\(${tail.length.toLocaleString("en-US")} bytes\\) changing ` +
        "the document information \\(object 1\\), a page \\(object 2\\),",
    ),
  );
  assert.match(sentence, /a page \(object 12\) and 4,988 more objects\.$/);
  assert.equal(describeAddedAfter(bytes, bytes.length), "Added after it: 0 updates (0 bytes).");
});
