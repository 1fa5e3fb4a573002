// Signing in Chromium: the Sign & Download dialog signs the edited document,
// and pdfsig, qpdf and openssl judge the downloaded file; the credentials
// persist in the profile per name; the texts are escaped; a password is not
// applied and the status says so; the Inspect & Codes dialog verifies.
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { basename } from "node:path";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { arrangePages, openDocument } from "./export-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { fixture } from "./open-helpers.mjs";
import { hostCalls, installFakeHost } from "./support/fake-host.mjs";

const SOURCE = "text-2-pages.pdf";

const tool = (command, args) => {
  const run = spawnSync(command, args, { encoding: "utf8" });
  return { status: run.status, out: `${run.stdout}${run.stderr}` };
};

async function openSigning(page) {
  await page.click("#dropdown-toggle");
  await page.click("#sign-pdf-btn");
  await expect(page.locator("#digital-sign-modal")).toBeVisible();
  await expect(page.locator("#dropdown-menu")).not.toHaveClass(/\bshow\b/);
}

/** Signs through the dialog; answers the downloaded file's path and name. */
async function signInDialog(page, name, reason = "", location = "") {
  await openSigning(page);
  await page.fill("#signer-name", name);
  await page.fill("#sign-reason", reason);
  await page.fill("#sign-location", location);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#digital-sign-apply")]);
  const path = writeScratch(Buffer.alloc(0), "signed.pdf");
  await download.saveAs(path);
  await expect(page.locator("#sign-status")).toContainText("Signed PDF downloaded as");
  await expect(page.locator("#digital-sign-modal")).toBeHidden({ timeout: 5000 });
  return { path, suggested: download.suggestedFilename() };
}

function pdfsig(path) {
  const out = tool("pdfsig", [path]).out;
  return { out, last: out.split(/^Signature #/m).at(-1) };
}

// The signer's certificate inside the file's last signature, as openssl prints it.
function certificateOf(path) {
  const bytes = readFileSync(path);
  const text = bytes.toString("latin1");
  const ranges = [...text.matchAll(/\/ByteRange \[(\d+) (\d+) (\d+) (\d+)\s*\]/g)].at(-1).slice(1).map(Number);
  const [a, b, c, d] = ranges;
  const padded = Buffer.from(text.slice(b + 1, c - 1), "hex");
  const derPath = writeScratch(padded, "sig.der");
  const head = /0:d=0\s+hl=(\d+)\s+l=\s*(\d+)/.exec(
    tool("openssl", ["asn1parse", "-inform", "DER", "-in", derPath]).out,
  );
  writeFileSync(derPath, padded.subarray(0, Number(head[1]) + Number(head[2])));
  const content = writeScratch(Buffer.concat([bytes.subarray(a, a + b), bytes.subarray(c, c + d)]), "ranges.bin");
  const pem = writeScratch(Buffer.alloc(0), "signer.pem");
  const certs = tool("openssl", ["pkcs7", "-inform", "DER", "-in", derPath, "-print_certs", "-out", pem]);
  const fingerprint = tool("openssl", ["x509", "-in", pem, "-noout", "-fingerprint", "-sha256"]).out.trim();
  return { derPath, content, pem, fingerprint, certs };
}

test("Sign & Download as Jane Doe: pdfsig, qpdf, openssl cms and x509 accept the download", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture(SOURCE), 2);
  await openSigning(page);
  await expect(page.locator("#digital-sign-apply")).toBeDisabled();
  await page.fill("#signer-name", "   ");
  await expect(page.locator("#digital-sign-apply")).toBeDisabled();
  await page.click("#digital-sign-cancel");
  await expect(page.locator("#digital-sign-modal")).toBeHidden();

  const { path, suggested } = await signInDialog(page, "Jane Doe");
  expect(suggested).toBe("text-2-pages_signed.pdf");
  const judged = pdfsig(path);
  expect(judged.last).toContain("Signature Validation: Signature is Valid.");
  expect(judged.last).toContain("Total document signed");
  expect(judged.last).toContain("Signer Certificate Common Name: Jane Doe\n");
  expect(judged.last).toContain("Signature Type: adbe.pkcs7.detached");
  const check = tool("qpdf", ["--check", path]);
  expect(check.status, check.out).toBe(0);
  expect(check.out).not.toContain("WARNING");

  const { derPath, content, pem } = certificateOf(path);
  const cms = tool("openssl", [
    "cms",
    "-verify",
    "-binary",
    "-inform",
    "DER",
    "-in",
    derPath,
    "-content",
    content,
    "-noverify",
    "-out",
    "/dev/null",
  ]);
  expect(cms.out).toContain("Verification successful");
  const x509 = tool("openssl", ["x509", "-in", pem, "-noout", "-text"]).out;
  expect(x509).toContain("Version: 3 (0x2)");
  expect(x509).toContain("Public-Key: (2048 bit)");
  expect(x509).toContain("Exponent: 65537 (0x10001)");
  expect(x509).toMatch(/X509v3 Key Usage: critical\n\s+Digital Signature\n/);
  expect(tool("openssl", ["x509", "-in", pem, "-noout", "-subject"]).out.trim()).toBe(
    "subject=CN = Jane Doe, O = Quillspan",
  );
  const dates = tool("openssl", ["x509", "-in", pem, "-noout", "-startdate", "-enddate"]).out;
  const [start, end] = [...dates.matchAll(/=(.*)$/gm)].map((m) => new Date(m[1]));
  start.setUTCFullYear(start.getUTCFullYear() + 1);
  expect(end.getTime()).toBe(start.getTime());
  expect(pageProblems).toEqual([]);
});

test("the credentials stay per name in the profile, the key cannot be exported, and the old key entry goes", async ({
  page,
}) => {
  await page.addInitScript(() => {
    if (!sessionStorage.getItem("seeded")) {
      localStorage.setItem("quillspan_signing_key", "old private key text");
      sessionStorage.setItem("seeded", "1");
    }
  });
  await openDocument(page, fixture(SOURCE), 2);
  expect(await page.evaluate(() => localStorage.getItem("quillspan_signing_key"))).toBeNull();
  const first = certificateOf((await signInDialog(page, "Jane Doe")).path).fingerprint;
  await page.reload();
  await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
  await openDocument(page, fixture(SOURCE), 2);
  await expect(page.locator("#signer-name")).toHaveValue("Jane Doe");
  const again = certificateOf((await signInDialog(page, "Jane Doe")).path).fingerprint;
  expect(again).toBe(first);
  const other = certificateOf((await signInDialog(page, "John Roe")).path).fingerprint;
  expect(other).not.toBe(first);
  const otherAgain = certificateOf((await signInDialog(page, "John Roe")).path).fingerprint;
  expect(otherAgain).toBe(other);
  const exported = await page.evaluate(async () => {
    const key = await window.__QUILLSPAN_TEST__.loadSigningPrivateKey();
    try {
      await crypto.subtle.exportKey("pkcs8", key);
      return "exported";
    } catch (error) {
      return `${key.extractable} ${error.name}`;
    }
  });
  expect(exported).toBe("false InvalidAccessError");
  expect(await page.evaluate(() => localStorage.getItem("quillspan_signing_name"))).toBe("John Roe");
});

test("reason, location and a non-ASCII name read back decoded and qpdf finds no warning", async ({ page }) => {
  await openDocument(page, fixture(SOURCE), 2);
  const { path } = await signInDialog(page, "Łukasz 张伟", "approve :)", "C:\\new");
  const check = tool("qpdf", ["--check", path]);
  expect(check.status, check.out).toBe(0);
  expect(check.out).not.toContain("WARNING");
  const objects = Object.values(JSON.parse(tool("qpdf", ["--json=2", "--json-key=qpdf", path]).out).qpdf[1]).map(
    (o) => o.value ?? {},
  );
  const sig = objects.find((object) => object["/Type"] === "/Sig");
  expect([sig["/Name"], sig["/Reason"], sig["/Location"]]).toEqual(["u:Łukasz 张伟", "u:approve :)", "u:C:\\new"]);
  expect(pdfsig(path).last).toContain("Signature is Valid.");
});

test("with password protection on, the signed file is not encrypted and the status says the password was not applied", async ({
  page,
}) => {
  await openDocument(page, fixture(SOURCE), 2);
  await page.evaluate(() => {
    window.isPasswordProtected = true;
    document.getElementById("pdf-password").value = "secret";
  });
  await openSigning(page);
  await page.fill("#signer-name", "Jane Doe");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#digital-sign-apply")]);
  const path = writeScratch(Buffer.alloc(0), "password-signed.pdf");
  await download.saveAs(path);
  await expect(page.locator("#sign-status")).toContainText("The password was not applied");
  expect(tool("qpdf", ["--show-encryption", path]).out).toContain("File is not encrypted");
  expect(pdfsig(path).last).toContain("Signature is Valid.");
});

test("Verify Signatures: green for the signed file, amber naming what was added after it, red with the reason for a flipped byte, its own sentence for an unsigned one", async ({
  page,
}) => {
  await openDocument(page, fixture(SOURCE), 2);
  const { path } = await signInDialog(page, "Jane Doe");
  const verify = async (file, pages) => {
    await openDocument(page, file, pages);
    await page.click("#page-dropdown-btn");
    await page.click("#document-tools-mode");
    await page.locator('[data-document-tool="verify-signatures"]').click();
    await expect(page.locator("#document-tools-status")).not.toHaveText("Working…");
    return {
      ...(await page.locator("#document-tools-status").evaluate((node) => ({
        status: node.textContent,
        verdict: node.dataset.verdict ?? null,
        background: getComputedStyle(node).backgroundColor,
      }))),
      report: JSON.parse(await page.locator("#document-tools-output").textContent()),
    };
  };
  const GREEN = "rgb(220, 252, 231)";
  const AMBER = "rgb(254, 243, 199)";
  const RED = "rgb(254, 226, 226)";
  const signed = await verify(path, 2);
  expect(signed.status).toBe(
    "All discovered signatures passed integrity checks.\n" +
      "Signature 1 (Jane Doe): intact and covering the whole document.",
  );
  expect([signed.verdict, signed.background]).toEqual(["valid", GREEN]);
  expect(signed.report.signatures).toHaveLength(1);
  expect(signed.report.signatures[0]).toMatchObject({
    integrityValid: true,
    trusted: null,
    coversWholeDocument: true,
    errors: [],
  });
  expect(signed.report.signatures[0].certificate.subject).toBe("2.5.4.3=Jane Doe, 2.5.4.10=Quillspan");

  const added = "\n% added later\n1 0 obj\n<< >>\nendobj\n";
  const appended = writeScratch(Buffer.concat([readFileSync(path), Buffer.from(added)]), "appended.pdf");
  expect(tool("pdfsig", [appended]).out).toContain("Not total document signed");
  const later = await verify(appended, 2);
  expect(later.status).toBe(
    "The signatures are intact, but part of the document is not covered: content was added after signing.\n" +
      `Signature 1 (Jane Doe): intact, but it does not cover the whole document. Added after it: 1 update (${added.length} bytes) ` +
      "changing an object (object 1).",
  );
  expect([later.verdict, later.background]).toEqual(["partial", AMBER]);
  // The JSON report is as it was: intact, not whole, allValid.
  expect(later.report.allValid).toBe(true);
  expect(later.report.signatures[0]).toMatchObject({ integrityValid: true, coversWholeDocument: false });

  const bytes = readFileSync(path);
  bytes[bytes.toString("latin1").indexOf("/Type /Page\n") + 7] ^= 0x20;
  const flipped = writeScratch(bytes, "flipped.pdf");
  expect(tool("pdfsig", [flipped]).out).not.toContain("Signature is Valid.");
  const broken = await verify(flipped, 2);
  expect(broken.status).toBe(
    "One or more signatures are absent or invalid.\n" +
      "Signature 1 (Jane Doe): invalid. The signature value does not match the signed bytes.",
  );
  expect([broken.verdict, broken.background]).toEqual(["invalid", RED]);

  const unsigned = await verify(fixture(SOURCE), 2);
  expect(unsigned.status).toBe("This document has no signatures.");
  expect([unsigned.verdict, unsigned.background]).toEqual(["none", RED]);
  expect(unsigned.report).toEqual({
    signatures: [],
    allValid: false,
    warnings: ["No PDF signatures were found in the input document."],
  });
});

test("credentials are stored key first: a failing certificate write removes the key and both entries again", async ({
  page,
}) => {
  await openDocument(page, fixture(SOURCE), 2);
  const outcome = await page.evaluate(async () => {
    const before = await window.generateSigningKeyPair();
    await window.__QUILLSPAN_TEST__.storeSigningCredentials(
      "Jane Doe",
      before,
      await window.generateSelfSignedCertificate("Jane Doe", before),
    );
    const stored = (await window.loadSigningCredentials())?.name ?? null;
    // The certificate cannot be written: the new key must not stay beside Jane's certificate.
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === "quillspan_signing_cert") throw new DOMException("full", "QuotaExceededError");
      return setItem.call(this, key, value);
    };
    const pair = await window.generateSigningKeyPair();
    const failed = await window.__QUILLSPAN_TEST__.storeSigningCredentials(
      "John Roe",
      pair,
      await window.generateSelfSignedCertificate("John Roe", pair),
    );
    Storage.prototype.setItem = setItem;
    const afterFailure = {
      stored: failed.stored,
      key: await window.__QUILLSPAN_TEST__.loadSigningPrivateKey(),
      name: localStorage.getItem("quillspan_signing_name"),
      cert: localStorage.getItem("quillspan_signing_cert"),
      credentials: await window.loadSigningCredentials(),
    };
    return { stored, afterFailure };
  });
  expect(outcome.stored).toBe("Jane Doe");
  expect(outcome.afterFailure).toEqual({ stored: false, key: null, name: null, cert: null, credentials: null });
});

test("signing with the key store unavailable still gives a valid signature, and the next signing makes new credentials", async ({
  page,
}) => {
  await page.addInitScript(() => {
    Object.defineProperty(window, "indexedDB", { value: undefined });
  });
  await openDocument(page, fixture(SOURCE), 2);
  const signed = await signInDialog(page, "Jane Doe");
  expect(pdfsig(signed.path).last).toContain("Signature is Valid.");
  const first = certificateOf(signed.path);
  const second = certificateOf((await signInDialog(page, "Jane Doe")).path);
  expect(second.fingerprint).not.toBe(first.fingerprint);
  expect(await page.evaluate(() => localStorage.getItem("quillspan_signing_cert"))).toBeNull();
});

test("re-signing an unedited signed file appends Signature2 after its bytes: pdfsig finds both valid", async ({
  page,
}) => {
  await openDocument(page, fixture(SOURCE), 2);
  const { path } = await signInDialog(page, "Jane Doe");
  await openDocument(page, path, 2);
  await openSigning(page);
  await page.fill("#signer-name", "John Roe");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#digital-sign-apply")]);
  const twice = writeScratch(Buffer.alloc(0), "twice.pdf");
  await download.saveAs(twice);
  await expect(page.locator("#sign-status")).toContainText(
    "The earlier signature (Signature1) stays valid: the new one was added after it.",
  );
  expect(download.suggestedFilename()).toBe(`${basename(path, ".pdf")}_signed.pdf`);
  const once = readFileSync(path);
  expect(readFileSync(twice).subarray(0, once.length).equals(once)).toBe(true);
  const judged = pdfsig(twice);
  const [first, second] = judged.out.split(/^Signature #/m).slice(1);
  expect(first).toContain("Signature Field Name: Signature1\n");
  expect(first).toContain("Signature is Valid.");
  expect(second).toContain("Signature Field Name: Signature2\n");
  expect(second).toContain("Signer Certificate Common Name: John Roe\n");
  expect(second).toContain("Signature is Valid.");
  expect(second).toContain("Total document signed");
  expect(tool("qpdf", ["--check", twice]).status).toBe(0);
});

test("an edited signed file: the dialog asks first; declined, nothing is signed; confirmed, the rewrite is signed", async ({
  page,
}) => {
  await openDocument(page, fixture(SOURCE), 2);
  const { path } = await signInDialog(page, "Jane Doe");
  await openDocument(page, path, 2);
  await arrangePages(page, [2, 1]);
  await openSigning(page);
  await page.fill("#signer-name", "John Roe");
  const questions = [];
  page.once("dialog", (dialog) => {
    questions.push(dialog.message());
    void dialog.dismiss();
  });
  let downloads = 0;
  page.on("download", () => downloads++);
  await page.click("#digital-sign-apply");
  await expect(page.locator("#sign-status")).toHaveText(
    "Not signed: the document and its earlier signature were left as they are.",
  );
  expect(questions).toEqual([
    "This document already holds a signature (Signature1). Your changes rewrite the file, so that signature will no longer match it once you sign. Sign anyway?",
  ]);
  expect(downloads).toBe(0);

  page.once("dialog", (dialog) => void dialog.accept());
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#digital-sign-apply")]);
  const rewritten = writeScratch(Buffer.alloc(0), "rewritten.pdf");
  await download.saveAs(rewritten);
  await expect(page.locator("#sign-status")).toContainText("The document already held a signature (Signature1)");
  const [first, second] = pdfsig(rewritten)
    .out.split(/^Signature #/m)
    .slice(1);
  expect(first).not.toContain("Signature is Valid.");
  expect(second).toContain("Signature is Valid.");
});

for (const [name, answer, status] of [
  [
    "a cancelled save panel",
    { result: { success: false, path: "" } },
    ["PDF signed but save was cancelled", "rgb(3, 105, 161)"],
  ],
  [
    "a refused save",
    { error: "Could not write the file: disk full" },
    ["Error: Could not write the file: disk full", "rgb(153, 27, 27)"],
  ],
]) {
  test(`in the desktop host, ${name} gives its status and the signed bytes went to save_pdf_dialog`, async ({
    page,
  }) => {
    await installFakeHost(page, { save_pdf_dialog: answer });
    await openDocument(page, fixture(SOURCE), 2);
    await openSigning(page);
    await page.fill("#signer-name", "Jane Doe");
    await page.click("#digital-sign-apply");
    await expect(page.locator("#sign-status")).toHaveText(status[0], { timeout: 30_000 });
    await expect(page.locator("#sign-status")).toHaveCSS("color", status[1]);
    await expect(page.locator("#digital-sign-apply")).toHaveText("Sign & Download");
    await expect(page.locator("#digital-sign-apply")).toBeEnabled();
    const [call] = (await hostCalls(page)).filter((entry) => entry.name === "save_pdf_dialog");
    expect(call.args.suggestedName).toBe("text-2-pages_signed.pdf");
    // The signed file's bytes go to the host as bytes, not as base64 text.
    const sent = await page.evaluate(() => {
      const data = window.__fakeHostCalls.find((entry) => entry.name === "save_pdf_dialog").args.data;
      return data instanceof Uint8Array ? [...data] : typeof data;
    });
    expect(Array.isArray(sent)).toBe(true);
    const path = writeScratch(Buffer.from(sent), "host-signed.pdf");
    expect(pdfsig(path).last).toContain("Signature is Valid.");
    if (answer.error) {
      await page.waitForTimeout(2500);
      await expect(page.locator("#digital-sign-modal")).toBeVisible();
    } else {
      await expect(page.locator("#digital-sign-modal")).toBeHidden({ timeout: 5000 });
    }
  });
}

test("the output name drops a final .pdf of any case; without a name it is document_signed.pdf", async ({ page }) => {
  await openEditor(page);
  const names = await page.evaluate(async () => {
    const { signedFileName } = await import("/js/signing/dialog.js");
    return ["Report.PDF", "a.pdf.pdf", "notes.txt", "", null].map((name) => signedFileName(name));
  });
  expect(names).toEqual([
    "Report_signed.pdf",
    "a.pdf_signed.pdf",
    "notes.txt_signed.pdf",
    "document_signed.pdf",
    "document_signed.pdf",
  ]);
});
