// The fonts the build stages into build/public/fonts/: every face of the
// manifest and every file the page fetches directly, each a real font of the
// format its name says (checked with fontconfig's fc-scan), with its licence
// beside it; and the staging's refusals.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { manifestFaces } from "../../public/js/fonts/manifest.js";
import { FONT_SOURCES } from "../../scripts/font-sources.mjs";
import { stageFonts } from "../../scripts/stage-fonts.mjs";

const repoRoot = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const STAGED = join(repoRoot, "build", "public", "fonts");
const TRUETYPE = "00010000";
const CFF = "4f54544f";
// fontconfig's weight scale: 80 regular, 180 demibold, 200 bold; slant 0 roman.
const FC_DEMIBOLD = 180;

// Files the page fetches at the top of /fonts/, with the language fontconfig
// must find covered (null: Latin faces).
const TOP_LEVEL = [
  ...["JP:ja", "KR:ko", "SC:zh-cn", "Arabic:ar", "Devanagari:hi", "Hebrew:he", "Thai:th"].flatMap((pair) => {
    const [script, lang] = pair.split(":");
    return [
      { path: `NotoSans${script}-Regular.ttf`, bold: false, italic: false, lang },
      { path: `NotoSans${script}-Bold.ttf`, bold: true, italic: false, lang },
    ];
  }),
  { path: "Montserrat-Regular.ttf", bold: false, italic: false, lang: null },
  { path: "Montserrat-Bold.ttf", bold: true, italic: false, lang: null },
  { path: "ARIAL.TTF", bold: false, italic: false, lang: null },
  { path: "ARIALBD.TTF", bold: true, italic: false, lang: null },
  { path: "ARIALI.TTF", bold: false, italic: true, lang: null },
  { path: "ARIALBI.TTF", bold: true, italic: true, lang: null },
];

const FAMILY_FILES = manifestFaces().map(({ url, style }) => ({
  path: url.slice("/fonts/".length),
  bold: style.startsWith("bold"),
  italic: style.endsWith("italic"),
  lang: null,
}));
const ALL_FILES = [...FAMILY_FILES, ...TOP_LEVEL];

function signature(path) {
  return readFileSync(path).subarray(0, 4).toString("hex");
}

function fcScan(paths) {
  const output = execFileSync(
    "fc-scan",
    ["--format", "%{file}\t%{weight}\t%{slant}\t%{fontformat}\t%{lang}\n", ...paths],
    {
      encoding: "utf8",
      maxBuffer: 16 * 1024 * 1024,
    },
  );
  return new Map(
    output
      .trim()
      .split("\n")
      .map((line) => {
        const [file, weight, slant, format, langs] = line.split("\t");
        return [file, { weight: Number(weight), slant: Number(slant), format, langs: langs.split("|") }];
      }),
  );
}

test("the build has staged the fonts", () => {
  assert.ok(existsSync(STAGED), `${STAGED} is missing: build first (make build)`);
});

test("every manifest face and top-level font is staged with the signature of its extension", () => {
  for (const { path } of ALL_FILES) {
    const file = join(STAGED, path);
    assert.ok(existsSync(file), `missing /fonts/${path}`);
    assert.equal(signature(file), path.endsWith(".otf") ? CFF : TRUETYPE, `/fonts/${path}`);
  }
});

test("fontconfig reads each file as its style, its outline format and its script", () => {
  const scanned = fcScan(ALL_FILES.map(({ path }) => join(STAGED, path)));
  for (const { path, bold, italic, lang } of ALL_FILES) {
    const face = scanned.get(join(STAGED, path));
    assert.ok(face, `fc-scan did not read /fonts/${path}`);
    assert.equal(face.format, path.endsWith(".otf") ? "CFF" : "TrueType", `outlines of /fonts/${path}`);
    assert.equal(face.weight >= FC_DEMIBOLD, bold, `weight ${face.weight} of /fonts/${path}`);
    assert.equal(face.slant > 0, italic, `slant ${face.slant} of /fonts/${path}`);
    if (lang) assert.ok(face.langs.includes(lang), `/fonts/${path} covers ${lang}`);
  }
});

test("the upper-case Arial files are the arial family's files", () => {
  const pairs = [
    ["ARIAL.TTF", "regular"],
    ["ARIALBD.TTF", "bold"],
    ["ARIALI.TTF", "italic"],
    ["ARIALBI.TTF", "bolditalic"],
  ];
  for (const [upper, style] of pairs) {
    assert.ok(readFileSync(join(STAGED, upper)).equals(readFileSync(join(STAGED, "arial", `${style}.ttf`))), upper);
  }
});

test("every staged font has its licence text beside it", () => {
  for (const { path, licence } of FONT_SOURCES) {
    const file = join(STAGED, dirname(path), licence.name);
    assert.ok(existsSync(file), `no ${licence.name} beside /fonts/${path}`);
    const text = readFileSync(file, "utf8");
    assert.match(text, /licen[cs]e/i, file);
    assert.ok(text.length > 500, `${file} is too short to be a licence`);
  }
  // And no folder of fonts lacks one, whatever the table says.
  for (const folder of new Set(ALL_FILES.map(({ path }) => dirname(path)))) {
    assert.ok(
      readdirSync(join(STAGED, folder)).some((name) => /^LICENSE-.+\.txt$/.test(name)),
      `licence in /fonts/${folder}`,
    );
  }
});

function withTemporaryOut(run) {
  const out = mkdtempSync(join(tmpdir(), "quillspan-fonts-"));
  return run(out).finally(() => rmSync(out, { recursive: true, force: true }));
}

function replaceSource(path, source) {
  return FONT_SOURCES.map((entry) => (entry.path === path ? { ...entry, source } : entry));
}

test("staging names every missing source with its package and writes nothing", () =>
  withTemporaryOut(async (out) => {
    let sources = replaceSource("lato/bold.ttf", {
      debian: "fonts-lato-missing",
      file: "/usr/share/fonts/truetype/nowhere/Lato-Bold.ttf",
    });
    sources = sources.map((entry) =>
      entry.path === "NotoSansJP-Bold.ttf"
        ? { ...entry, source: { npm: "@expo-google-fonts/no-such-font", file: "700Bold/X.ttf" } }
        : entry,
    );
    await assert.rejects(stageFonts(out, sources), (error) => {
      assert.match(
        error.message,
        /\/usr\/share\/fonts\/truetype\/nowhere\/Lato-Bold\.ttf from the Debian package fonts-lato-missing/,
      );
      assert.match(
        error.message,
        /no-such-font\/700Bold\/X\.ttf from the npm package @expo-google-fonts\/no-such-font/,
      );
      return true;
    });
    assert.equal(existsSync(join(out, "fonts")), false);
  }));

test("a source in the wrong outline format stops staging and leaves no fonts folder", () =>
  withTemporaryOut(async (out) => {
    const trueType = FONT_SOURCES.find((entry) => entry.path === "arial/regular.ttf").source;
    await assert.rejects(
      stageFonts(out, replaceSource("sourcesans/bold.otf", trueType)),
      /is not a CFF OpenType font for \/fonts\/sourcesans\/bold\.otf/,
    );
    assert.equal(existsSync(join(out, "fonts")), false);
  }));

test("a table that misses a manifest face is refused", () =>
  withTemporaryOut(async (out) => {
    const sources = FONT_SOURCES.filter((entry) => entry.path !== "garamond/italic.ttf");
    await assert.rejects(stageFonts(out, sources), /no source for garamond\/italic\.ttf/);
  }));

test("staged totals stay within the budget of the asset store", () => {
  const bytes = ALL_FILES.reduce((sum, { path }) => sum + statSync(join(STAGED, path)).size, 0);
  assert.ok(bytes < 100 * 1024 * 1024, `${bytes} bytes of fonts`);
});
