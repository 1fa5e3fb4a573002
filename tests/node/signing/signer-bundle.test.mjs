// The bundled signing script runs wherever the program is installed, also
// below a folder whose package.json makes `.js` files ES modules (as a build
// inside this repository is).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const BUILD = fileURLToPath(new URL("../../../desktop/sidecars/pdf-signer/build.mjs", import.meta.url));

test("the bundle answers the protocol below an ES-module package", { timeout: 60000 }, () => {
  const root = mkdtempSync(join(tmpdir(), "quillspan-signer-"));
  try {
    writeFileSync(join(root, "package.json"), JSON.stringify({ type: "module" }));
    const folder = join(root, "bin", "sidecars", "pdf-signer");
    mkdirSync(folder, { recursive: true });
    const bundle = join(folder, "bundle.js");
    const built = spawnSync(process.execPath, [BUILD, bundle], { encoding: "utf8" });
    assert.equal(built.status, 0, built.stderr);

    const run = spawnSync("node", [bundle], { input: JSON.stringify({ action: "verify" }), encoding: "utf8" });
    assert.equal(run.status, 0, run.stderr);
    assert.deepEqual(JSON.parse(run.stdout), { success: false, pdfBase64: null, error: 'Unknown action: "verify"' });
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});
