// A certificate file sets its own key-derivation work: files that ask for
// more rounds than any real exporter writes are refused before a single
// round runs, and ordinary files still open.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as asn1js from "asn1js";
import { pkijs } from "../../../desktop/sidecars/pdf-signer/src/crypto-engine.mjs";
import { MAX_KEY_DERIVATION_ROUNDS, openPkcs12 } from "../../../desktop/sidecars/pdf-signer/src/pkcs12.mjs";

const PASSWORD = "secret";

// A small PKCS#12 file made by openssl with its usual settings (PBES2,
// AES-256, 2048 rounds).
function makeCertificateFile() {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-p12-"));
  try {
    const key = join(folder, "key.pem");
    const cert = join(folder, "cert.pem");
    const p12 = join(folder, "cert.p12");
    execFileSync(
      "openssl",
      [
        "req",
        "-x509",
        "-newkey",
        "ec",
        "-pkeyopt",
        "ec_paramgen_curve:P-256",
        "-nodes",
        "-keyout",
        key,
        "-out",
        cert,
        "-days",
        "1",
        "-subj",
        "/CN=Rounds Test",
      ],
      { stdio: "ignore" },
    );
    execFileSync(
      "openssl",
      ["pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12, "-passout", `pass:${PASSWORD}`],
      { stdio: "ignore" },
    );
    return readFileSync(p12);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const toBytes = (buffer) => new Uint8Array(buffer);
const parsePfx = (bytes) => new pkijs.PFX({ schema: asn1js.fromBER(toBytes(bytes).slice().buffer).result });

// The file with its MAC's round count replaced (the MAC no longer matches,
// which is never reached).
function withMacRounds(bytes, rounds) {
  const pfx = parsePfx(bytes);
  pfx.macData.iterations = rounds;
  return Buffer.from(pfx.toSchema().toBER(false));
}

// The file without a MAC and with the PBKDF2 rounds of its certificate
// part's encryption replaced.
function withEncryptionRounds(bytes, rounds) {
  const pfx = parsePfx(bytes);
  const safe = new pkijs.AuthenticatedSafe({
    schema: asn1js.fromBER(pfx.authSafe.content.getValue()).result,
  });
  const part = safe.safeContents.find((info) => info.contentType === "1.2.840.113549.1.7.6");
  const encrypted = new pkijs.EncryptedData({ schema: part.content });
  const algorithm = encrypted.encryptedContentInfo.contentEncryptionAlgorithm;
  const pbes2 = new pkijs.PBES2Params({ schema: algorithm.algorithmParams });
  const kdf = new pkijs.PBKDF2Params({ schema: pbes2.keyDerivationFunc.algorithmParams });
  kdf.iterationCount = rounds;
  pbes2.keyDerivationFunc.algorithmParams = kdf.toSchema();
  algorithm.algorithmParams = pbes2.toSchema();
  part.content = encrypted.toSchema();
  pfx.authSafe.content = new asn1js.OctetString({ valueHex: safe.toSchema().toBER(false) });
  delete pfx.macData;
  return Buffer.from(pfx.toSchema().toBER(false));
}

test("certificate files asking for more key-derivation rounds than exporters write are refused at once", async () => {
  const file = makeCertificateFile();
  const opened = await openPkcs12(file, PASSWORD);
  assert.equal(opened.certificate.subject.typesAndValues[0].value.valueBlock.value, "Rounds Test");

  const cases = [
    ["MAC", withMacRounds(file, 2 ** 31 - 1)],
    ["MAC just over the limit", withMacRounds(file, MAX_KEY_DERIVATION_ROUNDS + 1)],
    ["certificate encryption", withEncryptionRounds(file, 50_000_000)],
  ];
  for (const [name, bytes] of cases) {
    // Refused before any derivation: 2^31 rounds would run for hours.
    await assert.rejects(
      openPkcs12(bytes, PASSWORD),
      /key-derivation rounds, more than the 10,000,000 this program accepts/,
      name,
    );
  }
  // At the limit the file is judged by its MAC as usual (the count is
  // allowed; the changed MAC then fails the integrity check).
  await assert.rejects(openPkcs12(withMacRounds(file, 4096), PASSWORD), /Wrong password for the certificate file/);
});
