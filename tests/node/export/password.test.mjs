// Password protection, checked by qpdf and poppler: AES-256 (V 5, R 6),
// refused without the password, user and owner password equal, every
// permission granted, and strings (title, field names and values) that
// read back correctly once decrypted.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { MARKERS, SECOND_PAGE_FIELD } from "../../fixtures/export/make-export-fixtures.mjs";
import { applyPasswordProtectionToBytes } from "../../../public/js/export/password.js";
import { useDebugHost } from "../../../public/js/export/diagnostics.js";
import { revision6Entries } from "../../../packages/core/src/encryption/index.ts";
import {
  DOCUMENT_FIXTURES,
  PDFLib,
  attempt,
  exportFixture,
  pageTexts,
  qpdfCheck,
  qpdfFieldValues,
  run,
  writeScratch,
} from "./support.mjs";

const PASSWORD = "correct horse";
const protect = (bytes, options = {}) =>
  applyPasswordProtectionToBytes(bytes, PASSWORD, options, { PDFLib, revision6Entries });

describe("AES-256 protection", async () => {
  const source = exportFixture("markers-3-pages.pdf");
  const path = writeScratch(await protect(source), "protected.pdf");

  test("refused without the password, AES-256 with it, every permission granted", () => {
    assert.equal(attempt("qpdf", ["--requires-password", path]).status, 0, "a password is required");
    assert.notEqual(attempt("pdfinfo", [path]).status, 0);
    assert.notEqual(attempt("pdfinfo", ["-upw", "wrong", path]).status, 0);
    const json = JSON.parse(run("qpdf", [`--password=${PASSWORD}`, "--json=2", "--json-key=encrypt", path]));
    const { parameters, capabilities, ownerpasswordmatched, userpasswordmatched } = json.encrypt;
    assert.deepEqual([parameters.V, parameters.R, parameters.bits, parameters.method], [5, 6, 256, "AESv3"]);
    assert.deepEqual([ownerpasswordmatched, userpasswordmatched], [true, true], "user and owner passwords are equal");
    assert.ok(
      Object.values(capabilities).every((allowed) => allowed === true),
      JSON.stringify(capabilities),
    );
    assert.equal(qpdfCheck(path, PASSWORD).status, 0);
  });

  test("strings and streams decrypt to the original content", () => {
    assert.match(run("pdfinfo", ["-upw", PASSWORD, path]), /Title:\s+Export markers\n/);
    // The document's own producer and creator stay; the PDF library does not sign the file.
    assert.match(
      run("pdfinfo", ["-upw", PASSWORD, path]),
      /Creator:\s+quillspan export fixtures\nProducer:\s+quillspan export fixtures\n/,
    );
    assert.equal(qpdfFieldValues(path, PASSWORD)[SECOND_PAGE_FIELD.name], SECOND_PAGE_FIELD.value);
    assert.deepEqual(
      pageTexts(path, 3, PASSWORD).map((text) => text.split("\n")[0]),
      MARKERS,
    );
  });

  test("the header stays 1.7 and the catalog declares the AES-256 extension of revision 6", () => {
    const bytes = readFileSync(path, "latin1");
    assert.ok(bytes.startsWith("%PDF-1.7\n"));
    const json = JSON.parse(run("qpdf", [`--password=${PASSWORD}`, "--json=2", "--json-key=qpdf", path]));
    const catalog = Object.values(json.qpdf[1]).find((object) => object.value?.["/Type"] === "/Catalog");
    assert.deepEqual(catalog.value["/Extensions"], { "/ADBE": { "/BaseVersion": "/1.7", "/ExtensionLevel": 8 } });
  });
});

describe("inputs that cannot be protected", () => {
  test("an encrypted file, an empty password", async () => {
    const encrypted = readFileSync(join(DOCUMENT_FIXTURES, "password.pdf"));
    await assert.rejects(protect(encrypted), /already encrypted/);
    await assert.rejects(
      applyPasswordProtectionToBytes(exportFixture("markers-3-pages.pdf"), "", {}, { PDFLib, revision6Entries }),
      /A password is needed/,
    );
  });

  test("the diagnostics log sizes and the password's length, never the password", async () => {
    const logged = [];
    const log = console.log;
    console.log = (...args) => logged.push(JSON.stringify(args));
    const debugHost = { __QUILLSPAN_DEBUG_PASSWORD_PROTECT: true };
    const host = useDebugHost(debugHost);
    try {
      await applyPasswordProtectionToBytes(
        exportFixture("markers-3-pages.pdf"),
        PASSWORD,
        { debugLabel: "test" },
        { PDFLib, revision6Entries },
      );
    } finally {
      console.log = log;
      useDebugHost(host);
    }
    assert.deepEqual(
      debugHost.__passwordProtectionDebugArtifacts.map((artifact) => artifact.label),
      ["test:before-encrypt", "test:after-encrypt"],
    );
    assert.equal(debugHost.__passwordProtectionDebugArtifacts[1].summary.hasEncrypt, true);
    assert.ok(logged.some((line) => line.includes(`"passwordLength":${PASSWORD.length}`)));
    assert.equal(
      logged.some((line) => line.includes(PASSWORD)),
      false,
    );
  });
});
