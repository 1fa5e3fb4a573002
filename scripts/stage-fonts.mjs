// Stages the font files under <out>/fonts/ from the Debian and npm font
// packages named in font-sources.mjs: checks that every source is there
// (one message names each missing file and its package), converts CFF
// sources that must be served as TrueType, checks every staged file's
// signature and copies each licence beside its fonts.
import { execFileSync } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  readFileSync,
  renameSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { FONT_SOURCES } from "./font-sources.mjs";
import { manifestFaces } from "../public/js/fonts/manifest.js";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const modules = join(root, "node_modules");
const converter = join(root, "scripts", "cff-to-truetype.py");
// Debian's interpreter: python3-fonttools is installed for it, not for
// whatever python3 comes first on PATH.
const PYTHON = "/usr/bin/python3";
const SET_UP = "run scripts/setup-debian.sh";

/** First four bytes of an sfnt font: TrueType outlines, CFF outlines, Apple TrueType. */
export const SFNT_SIGNATURES = Object.freeze({ truetype: "00010000", cff: "4f54544f", apple: "74727565" });

/** The kind of font a file's first bytes announce: "truetype", "cff" or null. */
export function fontSignature(bytes) {
  const head = Buffer.from(bytes.subarray(0, 4)).toString("hex");
  if (head === SFNT_SIGNATURES.truetype || head === SFNT_SIGNATURES.apple) return "truetype";
  if (head === SFNT_SIGNATURES.cff) return "cff";
  return null;
}

function sourcePath(source) {
  return source.npm ? join(modules, source.npm, source.file) : source.file;
}

function describe(source) {
  return source.npm ? `npm package ${source.npm} (run npm ci)` : `Debian package ${source.debian} (${SET_UP})`;
}

// Every manifest face and nothing else has a source in the family folders.
function checkCoverage(sources) {
  const staged = new Set(sources.map((entry) => entry.path));
  const expected = manifestFaces().map(({ url }) => url.slice("/fonts/".length));
  const lacking = expected.filter((path) => !staged.has(path));
  const strays = sources.filter((entry) => entry.path.includes("/") && !expected.includes(entry.path));
  if (lacking.length || strays.length || staged.size !== sources.length) {
    throw new Error(
      `stage-fonts: the font source table does not match the font manifest` +
        (lacking.length ? `; no source for ${lacking.join(", ")}` : "") +
        (strays.length ? `; not in the manifest: ${strays.map((entry) => entry.path).join(", ")}` : "") +
        (staged.size !== sources.length ? "; a served path is listed twice" : ""),
    );
  }
}

function checkSourcesExist(sources) {
  const wanted = new Map();
  for (const entry of sources) {
    for (const source of [entry.source, ...entry.licence.files]) wanted.set(sourcePath(source), source);
  }
  const missing = [...wanted].filter(([path]) => !existsSync(path));
  if (missing.length) {
    throw new Error(
      `stage-fonts: missing font sources:\n` +
        missing.map(([path, source]) => `  ${path} from the ${describe(source)}`).join("\n"),
    );
  }
}

// The staged format each served extension needs.
function wantedKind(path) {
  return path.toLowerCase().endsWith(".otf") ? "cff" : "truetype";
}

function convertAll(pairs) {
  if (!pairs.length) return;
  try {
    execFileSync(PYTHON, [converter, ...pairs.flat()], { stdio: ["ignore", "inherit", "pipe"] });
  } catch (error) {
    const detail = error.stderr?.toString().trim() || error.message;
    throw new Error(`stage-fonts: converting CFF fonts to TrueType failed (python3-fonttools, ${SET_UP}): ${detail}`);
  }
}

function writeLicence(licence, folder) {
  const target = join(folder, licence.name);
  if (existsSync(target)) return;
  const text = licence.files.map((source) => readFileSync(sourcePath(source), "utf8").trimEnd()).join("\n\n");
  writeFileSync(`${target}.part`, `${text}\n`);
  renameSync(`${target}.part`, target);
}

/**
 * Stages every font file of FONT_SOURCES under `outDir`/fonts/.
 *
 * Input: the staged front end's folder (build/public), and the source table
 * (FONT_SOURCES unless a test passes another). Output: a promise of
 * {files, bytes}: the number of staged font files and their total size.
 * Fails, leaving no fonts folder behind, when a source or licence file is
 * missing (the message names each one and its package), when the table and
 * the manifest disagree, when a conversion fails, or when a staged file does
 * not carry the signature its extension needs.
 */
export async function stageFonts(outDir, sources = FONT_SOURCES) {
  const fontsDir = join(outDir, "fonts");
  checkCoverage(sources);
  checkSourcesExist(sources);
  rmSync(fontsDir, { recursive: true, force: true });
  try {
    const conversions = [];
    for (const entry of sources) {
      const from = sourcePath(entry.source);
      const to = join(fontsDir, entry.path);
      mkdirSync(dirname(to), { recursive: true });
      const have = fontSignature(readFileSync(from));
      const want = wantedKind(entry.path);
      if (have === want) copyFileSync(from, to);
      else if (have === "cff" && want === "truetype") conversions.push([from, to]);
      else
        throw new Error(
          `stage-fonts: ${from} is not a ${want === "cff" ? "CFF OpenType" : "TrueType"} font for /fonts/${entry.path}`,
        );
      writeLicence(entry.licence, dirname(to));
    }
    convertAll(conversions);
    let bytes = 0;
    for (const entry of sources) {
      const staged = join(fontsDir, entry.path);
      if (fontSignature(readFileSync(staged)) !== wantedKind(entry.path)) {
        throw new Error(`stage-fonts: ${relative(root, staged)} does not carry the signature of its format`);
      }
      bytes += statSync(staged).size;
    }
    return { files: sources.length, bytes };
  } catch (error) {
    rmSync(fontsDir, { recursive: true, force: true });
    throw error;
  }
}
