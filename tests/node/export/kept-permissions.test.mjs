// A document opened with its password and saved protected keeps the
// permission flags its protection had: the flags read from qpdf-protected
// files (RC4 and AES) come back, unchanged, in the AES-256 file the export
// writes, as qpdf and poppler read it; without kept flags every permission
// is granted.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { applyPasswordProtectionToBytes, permissionsOfFlags } from "../../../public/js/export/password.js";
import { openEncryptedPdf, revision6Entries } from "../../../packages/core/src/encryption/index.ts";
import { writePlainDocument, USER_PASSWORD } from "../../fixtures/encryption/make-encrypted-fixtures.mjs";
import { PDFLib, run, writeScratch } from "./support.mjs";

const folder = mkdtempSync(join(tmpdir(), "quillspan-permissions-"));

// qpdf's restrictions, each with the /P value qpdf writes for it.
const CASES = [
  {
    name: "RC4 128, no assembly",
    cipher: ["128", "--use-aes=n"],
    restrict: ["--assemble=n"],
    flags: -1028,
    weak: true,
  },
  {
    name: "RC4 128, low-resolution printing, no copying, no changes",
    cipher: ["128", "--use-aes=n"],
    restrict: ["--print=low", "--extract=n", "--modify=none"],
    weak: true,
  },
  { name: "AES-256, no printing, no annotations", cipher: ["256"], restrict: ["--print=none", "--annotate=n"] },
];

const qpdfP = (path, password) =>
  Number(/^P = (-?\d+)$/m.exec(run("qpdf", ["--show-encryption", `--password=${password}`, path]))[1]);

describe("permission flags of the opened protection", async () => {
  const plain = await writePlainDocument(folder);
  for (const [index, entry] of CASES.entries()) {
    test(entry.name, async () => {
      const protectedPath = join(folder, `case-${index}.pdf`);
      run("qpdf", [
        ...(entry.weak ? ["--allow-weak-crypto"] : []),
        "--encrypt",
        USER_PASSWORD,
        "owner-only",
        ...entry.cipher,
        ...entry.restrict,
        "--",
        plain,
        protectedPath,
      ]);
      const flags = qpdfP(protectedPath, USER_PASSWORD);
      if (entry.flags !== undefined) assert.equal(flags, entry.flags);
      const opened = openEncryptedPdf(new Uint8Array(readFileSync(protectedPath)));
      assert.equal(opened.permissions, flags, "the flags as the opened file has them");
      const decrypted = await opened.unlock(USER_PASSWORD);
      const saved = await applyPasswordProtectionToBytes(
        decrypted,
        USER_PASSWORD,
        { permissions: opened.permissions },
        { PDFLib, revision6Entries },
      );
      const path = writeScratch(saved, "kept-permissions.pdf");
      assert.equal(qpdfP(path, USER_PASSWORD), flags, "qpdf reads the same /P");
      assert.match(run("qpdf", ["--show-encryption", `--password=${USER_PASSWORD}`, path]), /^R = 6$/m);
      const info = run("pdfinfo", ["-upw", USER_PASSWORD, path]);
      const allowed = (bit) => ((flags & bit) !== 0 ? "yes" : "no");
      assert.match(
        info,
        new RegExp(`print:${allowed(4)} copy:${allowed(16)} change:${allowed(8)} addNotes:${allowed(32)}`),
      );
    });
  }

  test("without kept flags every permission is granted (P = -4)", async () => {
    const saved = await applyPasswordProtectionToBytes(
      readFileSync(plain),
      USER_PASSWORD,
      {},
      { PDFLib, revision6Entries },
    );
    assert.equal(qpdfP(writeScratch(saved), USER_PASSWORD), -4);
    assert.deepEqual(permissionsOfFlags(null), permissionsOfFlags(-4));
  });
});
