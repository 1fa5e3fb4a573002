// Signing in the real desktop program under Xvfb: the page's Sign &
// Download saves through the GTK save panel, and pdfsig, qpdf and openssl
// judge the file; the key and certificate come back for the same name after
// a restart; the webview's data and cache folders are private (0700), also
// when an older run left them open.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { openFile } from "./support/open-file.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";
import { pressKeys, programWindows, typeText, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const SOURCE = join(root, "tests/fixtures/documents/text-2-pages.pdf");
const IDENTIFIER = "com.quillspan.app";
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const OPEN_TIMEOUT_MS = 60000;

const tool = (command, args) => {
  const run = spawnSync(command, args, { encoding: "utf8" });
  return { status: run.status, out: `${run.stdout}${run.stderr}` };
};

async function element(session, selector) {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT_KEY];
}

async function openSource(session) {
  await openFile(session, SOURCE, {
    pages: 2,
    also: "window.__marramPagesLoading === false",
    timeoutMs: OPEN_TIMEOUT_MS,
  });
}

// Signs through the dialog and answers the save panel with `target`.
async function signAs(session, name, target) {
  const known = programWindows();
  await session.execute(
    `
    document.getElementById("dropdown-toggle").click();
    document.getElementById("sign-pdf-btn").click();
    const field = document.getElementById("signer-name");
    field.value = arguments[0];
    field.dispatchEvent(new Event("input"));`,
    [name],
  );
  await session.command("POST", `/element/${await element(session, "#digital-sign-apply")}/click`, {});
  const panel = await waitForNewWindow(known, { timeoutMs: OPEN_TIMEOUT_MS });
  pressKeys(panel, "ctrl+a");
  typeText(panel, target);
  pressKeys(panel, "Return");
  await waitForWindowGone(panel);
  const status = await session.waitFor(
    `
    const text = document.getElementById("sign-status").textContent;
    return text.startsWith("Signed PDF saved to: ") || text.startsWith("Error") ? text : null;`,
    { timeoutMs: OPEN_TIMEOUT_MS },
  );
  assert.equal(status, `Signed PDF saved to: ${target}`);
  await session.waitFor('return getComputedStyle(document.getElementById("digital-sign-modal")).display === "none"');
}

// The signer's certificate of the last signature in `path`: its SHA-256
// fingerprint and openssl's view of it, with the CMS checked over the ranges.
function judge(path, folder) {
  const bytes = readFileSync(path);
  const text = bytes.toString("latin1");
  const [a, b, c, d] = [...text.matchAll(/\/ByteRange \[(\d+) (\d+) (\d+) (\d+)\s*\]/g)].at(-1).slice(1).map(Number);
  const padded = Buffer.from(text.slice(b + 1, c - 1), "hex");
  const der = join(folder, "sig.der");
  writeFileSync(der, padded);
  const head = /0:d=0\s+hl=(\d+)\s+l=\s*(\d+)/.exec(tool("openssl", ["asn1parse", "-inform", "DER", "-in", der]).out);
  writeFileSync(der, padded.subarray(0, Number(head[1]) + Number(head[2])));
  const ranges = join(folder, "ranges.bin");
  writeFileSync(ranges, Buffer.concat([bytes.subarray(a, a + b), bytes.subarray(c, c + d)]));
  const pem = join(folder, "signer.pem");
  tool("openssl", ["pkcs7", "-inform", "DER", "-in", der, "-print_certs", "-out", pem]);
  return {
    cms: tool("openssl", [
      "cms",
      "-verify",
      "-binary",
      "-inform",
      "DER",
      "-in",
      der,
      "-content",
      ranges,
      "-noverify",
      "-out",
      "/dev/null",
    ]).out,
    x509: tool("openssl", ["x509", "-in", pem, "-noout", "-text", "-subject"]).out,
    fingerprint: tool("openssl", ["x509", "-in", pem, "-noout", "-fingerprint", "-sha256"]).out.trim(),
    pdfsig: tool("pdfsig", [path]).out,
  };
}

const modeOf = (path) => (statSync(path).mode & 0o777).toString(8);

describe("signing in the desktop program", { timeout: scaled(300000) }, () => {
  let home;
  let folder;
  let program;
  const start = async () => {
    program = await startProgram({
      home,
      ready: "typeof window.__QUILLSPAN_TEST__?.setupDigitalSigningUI === 'function'",
    });
    return program.session;
  };

  before(() => {
    home = mkdtempSync(join(tmpdir(), "quillspan-signing-home-"));
    folder = mkdtempSync(join(tmpdir(), "quillspan-signing-out-"));
    // An older run's data folder, open to everyone.
    mkdirSync(join(home, "data", IDENTIFIER), { recursive: true, mode: 0o755 });
  });

  after(async () => {
    await program?.driver.stop();
    rmSync(home, { recursive: true, force: true });
    rmSync(folder, { recursive: true, force: true });
  });

  test("Jane Doe's signature is valid for pdfsig, qpdf and openssl, and the key's folders are 0700", async () => {
    const session = await start();
    assert.equal(modeOf(join(home, "data", IDENTIFIER)), "700");
    assert.equal(modeOf(join(home, "cache", IDENTIFIER)), "700");
    await openSource(session);
    const target = join(folder, "jane.pdf");
    await signAs(session, "Jane Doe", target);
    const judged = judge(target, folder);
    assert.match(judged.pdfsig, /Signature Validation: Signature is Valid\./);
    assert.match(judged.pdfsig, /Total document signed/);
    assert.match(judged.pdfsig, /Signer Certificate Common Name: Jane Doe\n/);
    assert.match(judged.pdfsig, /Signature Type: adbe\.pkcs7\.detached/);
    const check = tool("qpdf", ["--check", target]);
    assert.equal(check.status, 0, check.out);
    assert.doesNotMatch(check.out, /WARNING/);
    assert.match(judged.cms, /Verification successful/);
    assert.match(judged.x509, /Version: 3 \(0x2\)/);
    assert.match(judged.x509, /Public-Key: \(2048 bit\)/);
    assert.match(judged.x509, /Exponent: 65537/);
    assert.match(judged.x509, /X509v3 Key Usage: critical\n\s+Digital Signature\n/);
    assert.match(judged.x509, /subject=CN = Jane Doe, O = Quillspan/);
    writeFileSync(join(folder, "first.txt"), judged.fingerprint);
  });

  test("after a restart the same name gets the same certificate, the key does not export, another name another one", async () => {
    await program.driver.stop();
    program = null;
    const session = await start();
    await openSource(session);
    await signAs(session, "Jane Doe", join(folder, "jane-again.pdf"));
    const first = readFileSync(join(folder, "first.txt"), "utf8");
    assert.equal(judge(join(folder, "jane-again.pdf"), folder).fingerprint, first);
    const exported = await session.executeAsync(`
      const key = await window.__QUILLSPAN_TEST__.loadSigningPrivateKey();
      try { await crypto.subtle.exportKey("pkcs8", key); return "exported"; }
      catch (error) { return key.extractable + " " + error.name; }`);
    assert.equal(exported, "false InvalidAccessError");
    await signAs(session, "John Roe", join(folder, "john.pdf"));
    const john = judge(join(folder, "john.pdf"), folder);
    assert.notEqual(john.fingerprint, first);
    assert.match(john.pdfsig, /Signature is Valid\./);
  });
});
