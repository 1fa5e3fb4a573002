// The verifier against pdfsig on the same files: integrityValid must match
// "Signature is Valid." and coversWholeDocument "Total document signed".
// Each hostile file is made the way an attacker would make it.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import {
  addSignaturePlaceholder,
  berToDer,
  createPkcs7Signature,
  fixByteRange,
  insertSignature,
  trimDerPadding,
  verifyPdfSignatures,
} from "../../src/signing/index";
import { latin1Bytes } from "../../src/signing/latin1";
import {
  credentialsFor,
  documentBytes,
  lastByteRange,
  libs,
  pdfLib,
  pdfsigOf,
  run,
  scratch,
  selfSignedPair,
  signAs,
} from "./support";

const files = scratch();
after(files.dispose);
const SIDECAR = fileURLToPath(new URL("../../../../desktop/sidecars/pdf-signer/src/main.mjs", import.meta.url));
const TRUST = "Integrity was checked locally; certificate trust was not established without an explicit trust store.";
const NOT_WHOLE = "The signature does not cover the whole document: bytes were added after the signed range.";

const latin1 = (bytes: Uint8Array) => Buffer.from(bytes).toString("latin1");

// An incremental update that replaces the first page's content stream, so
// the reader sees another line than the one signed.
async function withChangedLine(signed: Uint8Array): Promise<Uint8Array> {
  const doc = await pdfLib.PDFDocument.load(signed);
  const page = doc.getPages()[0].node;
  const contents = page.get(pdfLib.PDFName.of("Contents"));
  const contentsRef = (
    contents instanceof pdfLib.PDFArray ? contents.get(0) : contents
  ) as import("pdf-lib-plus-encrypt").PDFRef;
  const font = page
    .lookup(pdfLib.PDFName.of("Resources"), pdfLib.PDFDict)
    .lookup(pdfLib.PDFName.of("Font"), pdfLib.PDFDict)
    .keys()[0];
  const text = latin1(signed);
  const previous = Number(/startxref\s+(\d+)\s+%%EOF\s*$/.exec(text)![1]);
  const stream = `BT ${font} 24 Tf 72 700 Td (Pay 1,000,000 to Mallory) Tj ET`;
  const object = `${contentsRef.objectNumber} 0 obj\n<< /Length ${stream.length} >>\nstream\n${stream}\nendstream\nendobj\n`;
  const at = signed.length + 1;
  const xref = at + object.length;
  const size = doc.context.largestObjectNumber + 1;
  const update =
    `\n${object}xref\n${contentsRef.objectNumber} 1\n${String(at).padStart(10, "0")} 00000 n \n` +
    `trailer\n<< /Size ${size} /Root ${doc.context.trailerInfo.Root} /Prev ${previous} >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.concat([Buffer.from(signed), Buffer.from(update, "latin1")]);
}

// A signature whose CMS carries its own content: it verifies over that
// content whatever the document's bytes are.
function withEncapsulatedContent(key: string, cert: string): Promise<Uint8Array> {
  return signWith(async () => {
    const other = join(files.folder, "other.bin");
    const der = join(files.folder, "attached.der");
    run("sh", ["-c", `printf 'something else' > ${other}`]);
    run("openssl", [
      "cms",
      "-sign",
      "-nodetach",
      "-binary",
      "-noattr",
      "-outform",
      "DER",
      "-in",
      other,
      "-signer",
      cert,
      "-inkey",
      key,
      "-out",
      der,
    ]);
    return new Uint8Array(readFileSync(der));
  });
}

async function signWith(makeSignature: (signed: Uint8Array) => Promise<Uint8Array>, widenGap = 0): Promise<Uint8Array> {
  const prepared = await addSignaturePlaceholder(pdfLib, documentBytes("text-2-pages.pdf"), {
    signerName: "Jane Doe",
    reason: "Approved",
    location: "",
    signingDate: "D:20260101000000+00'00'",
    stringForm: "literal",
  });
  const { byteRange } = fixByteRange(prepared.bytes);
  let range = byteRange;
  if (widenGap > 0) {
    // The gap also swallows the entries after /Contents (here /Reason),
    // which can then say anything without touching the signed bytes.
    range = [0, byteRange[1], byteRange[2] + widenGap, byteRange[3] - widenGap];
    const text = latin1(prepared.bytes);
    const at = text.lastIndexOf(`[${byteRange.join(" ")}]`);
    prepared.bytes.set(latin1Bytes(`[${range.join(" ")}]`.padEnd(`[${byteRange.join(" ")}]`.length + 3, " ")), at);
  }
  const [a, b, c, d] = range;
  const covered = Buffer.concat([prepared.bytes.subarray(a, a + b), prepared.bytes.subarray(c, c + d)]);
  return insertSignature(prepared.bytes, range, await makeSignature(new Uint8Array(covered)));
}

describe("verification agrees with pdfsig", () => {
  const cases: {
    name: string;
    bytes: () => Promise<Uint8Array>;
    valid: boolean;
    pdfsigValid?: boolean;
    whole: boolean;
    errors: (string | RegExp)[];
  }[] = [];
  let key = "";
  let cert = "";

  before(() => {
    ({ key, cert } = selfSignedPair(files.folder, "/CN=Script Signer/O=Quillspan Tests"));
  });

  const own = () => signAs(documentBytes("text-2-pages.pdf"), "Jane Doe").then((signed) => signed.bytes);
  cases.push({ name: "the program's own signed file", bytes: own, valid: true, whole: true, errors: [] });
  cases.push({
    name: "an appended update that changes a line",
    bytes: async () => {
      const changed = await withChangedLine(await own());
      assert.match(run("pdftotext", ["-l", "1", files.write("changed.pdf", changed), "-"]), /Pay 1,000,000 to Mallory/);
      return changed;
    },
    valid: true,
    whole: false,
    errors: [NOT_WHOLE],
  });
  cases.push({
    name: "one byte flipped inside the first range",
    bytes: async () => {
      const bytes = await own();
      const at = latin1(bytes).indexOf("/Type /Page\n");
      bytes[at + 7] ^= 0x20; // "/Page" becomes "/page"
      return bytes;
    },
    valid: false,
    whole: true,
    errors: ["The signature value does not match the signed bytes."],
  });
  cases.push({
    name: "a CMS with encapsulated content",
    bytes: () => withEncapsulatedContent(key, cert),
    valid: false,
    whole: true,
    errors: ["The CMS signature holds its own content instead of signing the document's bytes."],
  });
  cases.push({
    name: "a gap holding other bytes beside the Contents",
    bytes: async () => {
      const { privateKey, certificate } = await credentialsFor("Jane Doe");
      return signWith(
        (covered) => createPkcs7Signature(libs, covered, privateKey, certificate),
        "\n/Reason (Approved)".length,
      );
    },
    // pdfsig calls it valid but not total; the verifier calls it invalid.
    valid: false,
    pdfsigValid: true,
    whole: false,
    errors: ["The ByteRange gap holds bytes other than the signature Contents."],
  });
  cases.push({
    name: "a file signed by the signing script, with signed attributes",
    bytes: async () => {
      const p12 = join(files.folder, "signer.p12");
      run("openssl", ["pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12, "-passout", "pass:pw"]);
      const request = JSON.stringify({
        action: "sign",
        pdfBase64: Buffer.from(documentBytes("form-text-field.pdf")).toString("base64"),
        certBase64: readFileSync(p12).toString("base64"),
        password: "pw",
        reason: "Łódź (ok)",
        location: null,
      });
      const answer = spawnSync(process.execPath, ["--import", "tsx", SIDECAR], { input: request, encoding: "utf8" });
      const parsed = JSON.parse(answer.stdout);
      assert.equal(parsed.success, true, parsed.error ?? answer.stderr);
      return new Uint8Array(Buffer.from(parsed.pdfBase64, "base64"));
    },
    valid: true,
    whole: true,
    errors: [],
  });

  for (const entry of cases) {
    test(entry.name, async () => {
      const bytes = await entry.bytes();
      const judged = pdfsigOf(files.write(`${entry.name.replace(/\W+/g, "-")}.pdf`, bytes));
      assert.equal(judged.valid, entry.pdfsigValid ?? entry.valid, `pdfsig: ${judged.out}`);
      assert.equal(judged.whole, entry.whole, `pdfsig: ${judged.out}`);
      const report = await verifyPdfSignatures(bytes, libs);
      assert.equal(report.signatures.length, 1);
      const [signature] = report.signatures;
      assert.equal(signature.integrityValid, entry.valid, JSON.stringify(signature));
      assert.equal(signature.coversWholeDocument, judged.whole);
      assert.equal(signature.errors.length, entry.errors.length, JSON.stringify(signature.errors));
      entry.errors.forEach((expected, i) =>
        assert.match(
          signature.errors[i],
          typeof expected === "string" ? new RegExp(`^${expected.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`) : expected,
        ),
      );
      assert.deepEqual(signature.byteRange, lastByteRange(bytes));
      assert.equal(report.allValid, entry.valid);
      assert.deepEqual(report.warnings, [TRUST]);
    });
  }
});

test("the own signature's entry: fields in order, the certificate's names and dates", async () => {
  const { bytes } = await signAs(documentBytes("text-2-pages.pdf"), "Jane Doe");
  const [entry] = (await verifyPdfSignatures(bytes, libs)).signatures;
  assert.deepEqual(Object.keys(entry), [
    "index",
    "byteRange",
    "integrityValid",
    "trusted",
    "certificate",
    "errors",
    "coversWholeDocument",
  ]);
  assert.equal(entry.trusted, null);
  assert.equal(entry.certificate!.subject, "2.5.4.3=Jane Doe, 2.5.4.10=Quillspan");
  assert.equal(entry.certificate!.issuer, entry.certificate!.subject);
  const notBefore = new Date(entry.certificate!.notBefore!);
  const notAfter = new Date(entry.certificate!.notAfter!);
  notBefore.setUTCFullYear(notBefore.getUTCFullYear() + 1);
  assert.equal(notAfter.getTime(), notBefore.getTime());
});

test("a document without signatures, and no libraries", async () => {
  const report = await verifyPdfSignatures(documentBytes("text-2-pages.pdf"), libs);
  assert.deepEqual(report, {
    signatures: [],
    allValid: false,
    warnings: ["No PDF signatures were found in the input document."],
  });
  assert.match(
    pdfsigOf(files.write("unsigned.pdf", documentBytes("text-2-pages.pdf"))).out,
    /does not contain any signatures/,
  );
  await assert.rejects(verifyPdfSignatures(new Uint8Array(), { ...libs, pkijs: undefined }), {
    message: "PKI.js and WebCrypto are required for signature verification.",
  });
});

describe("hostile ranges and Contents", () => {
  const padded = (der: string, pad: number) => `<${der}${"0".repeat(pad)}>`;
  const fileWith = (range: string, gap: string) => latin1Bytes(`%PDF-1.7\n/ByteRange ${range}\n${gap}\ntrailer`);
  const cases = [
    ["a first offset other than 0", "[1 2 3 4]", "<>", "Invalid PDF ByteRange."],
    ["ranges past the end", "[0 10 20 99999]", "<>", "Invalid PDF ByteRange."],
    ["a gap starting after the <", null, "<3003020100>", "Signature Contents were not found in the ByteRange gap."],
    ["no sequence", null, padded("0403010203", 10), "CMS signature data is not a DER sequence."],
    ["five length bytes", null, padded("3085ffffffffff", 4), "CMS signature data has an invalid DER length."],
    ["a length past the end", null, padded("30820fff0000", 0), "CMS signature data is truncated."],
    ["not a ContentInfo", null, padded("3003020101", 6), "Unable to parse CMS signature data."],
    [
      "nesting a thousand deep",
      null,
      padded("3082" + (2000).toString(16).padStart(4, "0") + "3080".repeat(1000), 0),
      "Unable to parse CMS signature data.",
    ],
  ] as const;
  for (const [name, fixedRange, gap, message] of cases) {
    test(name, async () => {
      const head = "%PDF-1.7\n/ByteRange ";
      // Range placeholder of fixed width, then the real numbers around the gap.
      const probe = `${head}[0 0000000000 0000000000 0000000000]\n`;
      const start = probe.length + (name === "a gap starting after the <" ? 1 : 0);
      const end = probe.length + gap.length;
      const total = end + "\ntrailer".length;
      const range =
        fixedRange ??
        `[0 ${String(start).padStart(10, "0")} ${String(end).padStart(10, "0")} ${String(total - end).padStart(10, "0")}]`;
      const bytes = fileWith(range.padEnd(36, " "), gap);
      const report = await verifyPdfSignatures(bytes, libs);
      assert.equal(report.signatures.length, 1);
      assert.equal(report.signatures[0].integrityValid, false);
      assert.ok(report.signatures[0].errors.includes(message), JSON.stringify(report.signatures[0].errors));
    });
  }
});

test("trimDerPadding keeps exactly the outer sequence", () => {
  assert.deepEqual([...trimDerPadding(Uint8Array.from([0x30, 0x02, 0x05, 0x00, 0, 0, 0]))], [0x30, 0x02, 0x05, 0x00]);
  assert.deepEqual(trimDerPadding(Uint8Array.from([0x30, 0x81, 0x01, 0x07, 0])).length, 4);
  // Indefinite lengths (BER) end at their end-of-contents, nested too.
  assert.deepEqual(
    [...trimDerPadding(Uint8Array.from([0x30, 0x80, 0x30, 0x80, 0, 0, 0, 0, 0, 0]))],
    [0x30, 0x80, 0x30, 0x80, 0, 0, 0, 0],
  );
  assert.deepEqual(
    [...berToDer(Uint8Array.from([0x30, 0x80, 0x24, 0x80, 0x04, 0x01, 0xaa, 0x04, 0x01, 0xbb, 0, 0, 0, 0, 0]))],
    [0x30, 0x04, 0x04, 0x02, 0xaa, 0xbb],
  );
  assert.throws(() => trimDerPadding(Uint8Array.from([0x30, 0x80, 0x02, 0x80, 0, 0])), {
    message: "CMS signature data has an invalid DER length.",
  });
  assert.throws(() => trimDerPadding(Uint8Array.from([0x30, 0x80, 0x05, 0x00])), {
    message: "CMS signature data is truncated.",
  });
  assert.throws(() => berToDer(Uint8Array.from([0x30, 0x03, 0x30, 0x80, 0x00])), {
    message: "CMS signature data is truncated.",
  });
});

test("at most 64 signatures are checked; the rest are reported unchecked", async () => {
  const entry = "/ByteRange [0 1 2 3]\n";
  const report = await verifyPdfSignatures(latin1Bytes(`%PDF-1.7\n${entry.repeat(66)}`), libs);
  assert.equal(report.signatures.length, 66);
  assert.deepEqual(report.signatures[63].errors, ["Signature Contents were not found in the ByteRange gap."]);
  assert.deepEqual(report.signatures[64].errors, ["Only the first 64 signatures are checked."]);
  assert.equal(report.allValid, false);
});
