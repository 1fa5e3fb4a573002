// jpeg-js as published, for tests that prove our patch to it (patches/)
// changes no output: a file of the installed library with the patch
// reversed, proven the published one by its digest.

import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const require = createRequire(import.meta.url);
const PATCH = join(dirname(fileURLToPath(import.meta.url)), "../../../..", "patches", "jpeg-js+0.4.4.patch");

/** sha256 of jpeg-js 0.4.4's files as published. */
export const PUBLISHED_SHA256: Record<"encoder" | "decoder", string> = {
  encoder: "00bde8df2517eca556669ab6fc27b414e9ba3fc52a0a71e1e37ec7c5f19c3d34",
  decoder: "a3f175fd6f62d142aad94d3bd90f3a30be4e076baf9b6a6fa31c8e84d9d4aa9f",
};

export const sha256 = (bytes: Uint8Array) => createHash("sha256").update(bytes).digest("hex");

/** The installed file lib/<name>.js of jpeg-js. */
export function installedJpegJsFile(name: "encoder" | "decoder"): string {
  return require.resolve(`jpeg-js/lib/${name}.js`);
}

/**
 * Both files of jpeg-js as published, rebuilt in a temporary folder by
 * reversing the patch on the installed ones; `folder` is removed by
 * `dispose`. Fails when the patch does not reverse.
 */
export function rebuildPublishedJpegJs(): { path: (name: "encoder" | "decoder") => string; dispose: () => void } {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-jpeg-js-"));
  mkdirSync(join(folder, "lib"));
  for (const name of ["encoder", "decoder"] as const)
    copyFileSync(installedJpegJsFile(name), join(folder, "lib", `${name}.js`));
  // patch-package writes paths as a/node_modules/jpeg-js/lib/<name>.js.
  execFileSync("patch", ["--reverse", "--batch", "--silent", "-p3", "-d", folder, "-i", PATCH]);
  return {
    path: (name) => join(folder, "lib", `${name}.js`),
    dispose: () => rmSync(folder, { recursive: true, force: true }),
  };
}

/** True when the file at `path` is jpeg-js's `name` as published. */
export function isPublished(path: string, name: "encoder" | "decoder"): boolean {
  return sha256(readFileSync(path)) === PUBLISHED_SHA256[name];
}
