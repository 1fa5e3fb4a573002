// `sign_pdf` in the real desktop program, which runs the bundled signing
// script from beside itself: certificates made by openssl, the signed file
// checked by poppler's pdfsig and by qpdf.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { invokeCommand } from "./support/invoke.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const here = dirname(fileURLToPath(import.meta.url));
// A form with a filled text field: the signature joins an existing /AcroForm.
const PDF = join(here, "..", "fixtures", "documents", "form-text-field.pdf");
const PASSWORD = "correct horse";
const SIGNER = "Quillspan Test Signer";

const run = (command, args) => execFileSync(command, args, { stdio: ["ignore", "pipe", "pipe"] }).toString();

// A self-signed certificate and key exported as PKCS#12 (OpenSSL 3's
// default PBES2 with AES-256, or the -legacy RC2/3DES encryption).
function makeCertificate(folder) {
  const key = join(folder, "key.pem");
  const cert = join(folder, "cert.pem");
  run("openssl", [
    "req",
    "-x509",
    "-newkey",
    "rsa:2048",
    "-nodes",
    "-keyout",
    key,
    "-out",
    cert,
    "-days",
    "2",
    "-subj",
    `/CN=${SIGNER}/O=Quillspan Tests`,
  ]);
  const p12 = (name, extra) => {
    const out = join(folder, name);
    run("openssl", [
      "pkcs12",
      "-export",
      ...extra,
      "-inkey",
      key,
      "-in",
      cert,
      "-out",
      out,
      "-passout",
      `pass:${PASSWORD}`,
    ]);
    return readFileSync(out).toString("base64");
  };
  return { modern: p12("signer.p12", []), legacy: p12("legacy.p12", ["-legacy"]) };
}

describe("signing command", { timeout: scaled(180000) }, () => {
  let driver;
  let session;
  let folder;
  let certificates;
  const pdfData = readFileSync(PDF).toString("base64");

  const invoke = (name, args = {}) => invokeCommand(session, name, args);
  const sign = (certificate, password, extra = {}) =>
    invoke("sign_pdf", { options: { pdf_data: pdfData, certificate_data: certificate, password, ...extra } });

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-signing-"));
    certificates = makeCertificate(folder);
    ({ driver, session } = await startProgram());
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("a PKCS#12 certificate gives a PDF whose signature pdfsig finds valid", async () => {
    const { ok: answer, error } = await sign(certificates.modern, PASSWORD, { reason: "Approval", location: "Berlin" });
    assert.equal(error, undefined);
    assert.deepEqual(Object.keys(answer), ["success", "data", "error"]);
    assert.equal(answer.success, true, answer.error);
    assert.equal(answer.error, null);
    const signed = join(folder, "signed.pdf");
    writeFileSync(signed, Buffer.from(answer.data, "base64"));

    const report = spawnSync("pdfsig", [signed]).stdout.toString();
    assert.match(report, /Signature Validation: Signature is Valid\./);
    assert.match(report, /Total document signed/);
    assert.match(report, /Signature Type: adbe\.pkcs7\.detached/);
    assert.match(report, new RegExp(`Signer Certificate Common Name: ${SIGNER}`));
    assert.match(run("qpdf", ["--check", signed]), /No syntax or stream encoding errors/);

    const objects = Object.values(JSON.parse(run("qpdf", ["--json=2", "--json-key=qpdf", signed])).qpdf[1]).map(
      (entry) => entry.value,
    );
    const signature = objects.find((o) => o?.["/Type"] === "/Sig");
    assert.equal(signature["/Reason"], "u:Approval");
    assert.equal(signature["/Location"], "u:Berlin");
    const form = objects.find((o) => o?.["/SigFlags"] !== undefined);
    assert.equal(form["/SigFlags"], 3);
    assert.equal(form["/Fields"].length, 2, "the existing field and the signature");
    assert.equal(run("pdftotext", [signed, "-"]), run("pdftotext", [PDF, "-"]), "the content is untouched");
  });

  test("a wrong password or a legacy-encrypted file is the script's answer", async () => {
    assert.deepEqual(await sign(certificates.modern, "wrong"), {
      ok: { success: false, data: null, error: "Wrong password for the certificate file, or the file is damaged" },
    });
    const legacy = await sign(certificates.legacy, PASSWORD);
    assert.equal(legacy.ok.success, false);
    assert.match(legacy.ok.error, /^The certificate file uses the legacy encryption pbeWithSHAAnd40BitRC2-CBC/);
  });

  test("verify_signature gives its fixed answer", async () => {
    assert.deepEqual(await invoke("verify_signature", { pdfData }), {
      ok: { valid: false, signer: null, signed_at: null, error: "Signature verification not yet implemented." },
    });
  });
});
