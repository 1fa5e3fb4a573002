// The fonts of one export: each face file is fetched, parsed and embedded
// as a subset at most once per output document, however many text boxes
// and table cells use it; every run drawn in it adds its glyphs to that one
// subset. A text is drawn in runs, each in a face that has its characters,
// in the order the editor shows them; text meant for the standard
// Helvetica (page numbers, watermark, labels, recognised text) keeps it
// when Helvetica can encode it. A character no face has fails clearly.

import { ExportRefusal } from "../engine-seams.js";
import { characterFontCandidates, fontFileCandidates } from "../../fonts/font-choice.js";
import { PENDING, assignFaces, visualRuns } from "./text-runs.js";

const SUBSET_TAG_LETTERS = 6;
const ALPHABET = 26;
const LETTER_A = 65;
const SAMPLE_COUNT = 4096;
const cachesByDocument = new WeakMap();

// ISO 32000 names an embedded subset "ABCDEF+Name"; readers tell subsets by that tag.
function subsetTag(index) {
  let value = index;
  let tag = "";
  for (let place = 0; place < SUBSET_TAG_LETTERS; place++) {
    tag = String.fromCharCode(LETTER_A + (value % ALPHABET)) + tag;
    value = Math.floor(value / ALPHABET);
  }
  return tag;
}

// A digest of a font file's bytes, or its length and a sample of its bytes
// where no digest is available.
async function contentKey(bytes) {
  const subtle = globalThis.crypto?.subtle;
  if (subtle) {
    const digest = new Uint8Array(await subtle.digest("SHA-256", bytes));
    return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
  }
  const step = Math.max(1, Math.floor(bytes.length / SAMPLE_COUNT));
  let sample = "";
  for (let index = 0; index < bytes.length; index += step) sample += bytes[index].toString(16);
  return `${bytes.length}:${sample}`;
}

async function fetchFontBytes(url, fetchImpl) {
  const response = await fetchImpl(url);
  if (!response.ok) throw new Error(`${url} answered ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

/**
 * Makes a TrueType subset write every glyph at an even length. The font
 * library copies each glyph's bytes as they are and, for a subset under
 * 64 KB, writes the short offset table, which can only address even
 * positions (ISO/IEC 14496-22, 'loca'); a face whose glyphs have odd
 * lengths (the CJK faces here) would have its glyphs misread after the
 * first odd one. Subsets of other kinds are left as they are.
 */
export function padGlyphsToEvenLength(subset) {
  const addGlyph = subset?._addGlyph;
  if (typeof addGlyph !== "function" || !Array.isArray(subset.glyphs)) return;
  subset._addGlyph = function addEvenGlyph(glyphId) {
    const index = addGlyph.call(this, glyphId);
    const data = Array.isArray(this.glyf) && typeof this.offset === "number" ? this.glyf[index] : null;
    if (data && data.length % 2 === 1) {
      const padded = new Uint8Array(data.length + 1);
      padded.set(data);
      this.glyf[index] =
        typeof data.constructor.from === "function" && data.constructor !== Uint8Array
          ? data.constructor.from(padded)
          : padded;
      this.offset += 1;
    }
    return index;
  };
}

function refusal(text, missing) {
  return new ExportRefusal(
    `The text "${text}" cannot be drawn: no font of this editor has the characters ${missing.join(" ")}.`,
  );
}

function canEncode(font, text) {
  try {
    font.encodeText(text);
    return true;
  } catch {
    return false;
  }
}

const WHITE_SPACE = /\s/u;

function createCache(pdfDoc, { fetchImpl, PDFLib, log }) {
  const embedded = new Map();
  let standard = null;

  // Several addresses serve the same file (helvetica and Arial are one
  // face here): faces are also kept by their content, so it is embedded once.
  const byContent = new Map();
  // Each file's face once its fetch and embedding settled (null when they
  // failed), and one face per embedded font, so runs of two addresses of
  // one file are one run.
  const settled = new Map();
  const faceOfFont = new Map();

  async function embedBytes(bytes) {
    const font = await pdfDoc.embedFont(bytes, { subset: true });
    const embedder = font.embedder;
    if (embedder && "customName" in embedder) embedder.customName = `${subsetTag(byContent.size)}+${embedder.fontName}`;
    padGlyphsToEvenLength(embedder?.subset);
    return font;
  }

  async function embedFile(url) {
    const bytes = await fetchFontBytes(url, fetchImpl);
    const key = await contentKey(bytes);
    if (!byContent.has(key)) {
      const pending = embedBytes(bytes);
      byContent.set(key, pending);
      pending.catch(() => byContent.delete(key));
    }
    return byContent.get(key);
  }

  function faceOf(url) {
    if (!embedded.has(url)) {
      const pending = embedFile(url);
      embedded.set(url, pending);
      pending.catch(() => embedded.delete(url));
    }
    return embedded.get(url);
  }

  function faceRecord(font) {
    if (!faceOfFont.has(font)) {
      const face = font.embedder?.font;
      const covers = face?.hasGlyphForCodePoint ? (codePoint) => face.hasGlyphForCodePoint(codePoint) : () => true;
      faceOfFont.set(font, { font, covers });
    }
    return faceOfFont.get(font);
  }

  async function settle(url) {
    if (settled.has(url)) return settled.get(url);
    let face = null;
    try {
      face = faceRecord(await faceOf(url));
    } catch (error) {
      log.warn(`The font ${url} could not be embedded; trying the next one.`, error);
    }
    settled.set(url, face);
    return face;
  }

  const lookup = (url) => (settled.has(url) ? settled.get(url) : PENDING);

  // Fetches every file the characters' choice needs; answers the characters no face has.
  async function prepare(characters, candidatesOf) {
    for (;;) {
      const { pending, missing } = assignFaces(characters, { candidatesOf, lookup, everyCandidate: true });
      if (pending.size === 0) return missing;
      await Promise.all([...pending].map(settle));
    }
  }

  async function firstFace(urls) {
    for (const url of urls) {
      const face = await settle(url);
      if (face) return face;
    }
    throw new Error("Unable to load any font");
  }

  function layoutOver(text, candidatesOf, primaryFont) {
    function runsOf(line, direction = "ltr") {
      const characters = [...String(line)];
      const { faces, pending, missing } = assignFaces(characters, { candidatesOf, lookup });
      if (missing.length > 0) throw refusal(text, missing);
      if (pending.size > 0) throw new Error(`The line "${line}" is not part of the text its fonts were chosen for`);
      return visualRuns(characters, faces, direction).map(({ face, text: drawn }) => ({
        font: face.font,
        text: drawn,
      }));
    }
    const widthOfTextAtSize = (line, size) =>
      runsOf(line).reduce((sum, run) => sum + run.font.widthOfTextAtSize(run.text, size), 0);
    return { primaryFont, runsOf, widthOfTextAtSize };
  }

  async function textLayout(text, fontFamily, fontWeight, fontStyle) {
    const whole = String(text ?? "");
    const candidatesOf = (character) => characterFontCandidates(character, whole, fontFamily, fontWeight, fontStyle);
    const primary = await firstFace(fontFileCandidates("", fontFamily, fontWeight, fontStyle));
    const missing = await prepare([...whole], candidatesOf);
    if (missing.length > 0) throw refusal(whole, missing);
    return layoutOver(whole, candidatesOf, primary.font);
  }

  function standardFont() {
    standard ??= pdfDoc.embedStandardFont(PDFLib.StandardFonts.Helvetica);
    return standard;
  }

  async function plainTextLayout(text) {
    const whole = String(text ?? "");
    const font = standardFont();
    if (!canEncode(font, whole)) return textLayout(whole, "helvetica", "normal", "normal");
    const runsOf = (line) => [{ font, text: String(line) }];
    return { primaryFont: font, runsOf, widthOfTextAtSize: (line, size) => font.widthOfTextAtSize(String(line), size) };
  }

  async function fontForText(text, fontFamily, fontWeight, fontStyle) {
    return (await firstFace(fontFileCandidates(text, fontFamily, fontWeight, fontStyle))).font;
  }

  async function singleFontFor(text) {
    const whole = String(text ?? "");
    if (canEncode(standardFont(), whole)) return standardFont();
    const characters = [...whole].filter((character) => !WHITE_SPACE.test(character));
    const urls = new Set([
      ...fontFileCandidates(whole, "helvetica", "normal", "normal"),
      ...characterFontCandidates(" ", whole, "helvetica", "normal", "normal"),
    ]);
    for (const url of urls) {
      const face = await settle(url);
      if (face && characters.every((character) => face.covers(character.codePointAt(0)))) return face.font;
    }
    const missing = await prepare([...whole], (character) =>
      characterFontCandidates(character, whole, "helvetica", "normal", "normal"),
    );
    if (missing.length > 0) throw refusal(whole, missing);
    throw new ExportRefusal(
      `The text "${whole}" cannot be drawn in one form field: no font of this editor has all of its characters.`,
    );
  }

  // The shipped face of `family` (by the text boxes' choice by script) that
  // has the most of the text's characters; {font, covers, missing} with
  // the characters it lacks, none when it has them all.
  async function closestSingleFace(text, family = "helvetica") {
    const whole = String(text ?? "");
    const characters = [...whole].filter((character) => !WHITE_SPACE.test(character));
    const urls = new Set([
      ...fontFileCandidates(whole, family, "normal", "normal"),
      ...characterFontCandidates(" ", whole, family, "normal", "normal"),
      ...characters.flatMap((character) => characterFontCandidates(character, whole, family, "normal", "normal")),
    ]);
    let best = null;
    for (const url of urls) {
      const face = await settle(url);
      if (!face) continue;
      const missing = [...new Set(characters.filter((character) => !face.covers(character.codePointAt(0))))];
      if (!best || missing.length < best.missing.length) best = { font: face.font, covers: face.covers, missing };
      if (missing.length === 0) break;
    }
    if (!best) throw new Error("Unable to load any font");
    return best;
  }

  return {
    fontForText,
    textLayout,
    plainTextLayout,
    singleFontFor,
    closestSingleFace,
    embeddedFaceCount: () => byContent.size,
  };
}

/**
 * The font cache of `pdfDoc` for this export, made on first use. Answers:
 * - textLayout(text, family, weight, style) → a layout of `text`: its
 *   `runsOf(line, direction = "ltr")` answers the runs of one line of the
 *   text in visual order, [{font, text}] (each `text` as its pdf-lib font
 *   draws it, left to right), `widthOfTextAtSize(line, size)` their width,
 *   `primaryFont` the family's face (for metrics). Each character takes
 *   the first face of `characterFontCandidates` that has it;
 * - plainTextLayout(text) → the same with the standard Helvetica alone
 *   when it can encode the text, else with helvetica's faces;
 * - singleFontFor(text) → one pdf-lib font that has every character of
 *   `text` (the standard Helvetica when it can encode it), for a form
 *   field's appearance;
 * - closestSingleFace(text, family) → {font, covers(codePoint), missing}:
 *   the shipped face (never the standard Helvetica) that has the most of
 *   the text's characters, with those it lacks, for a form field's value;
 * - fontForText(text, family, weight, style) → the font of the whole-text
 *   choice (`fontFileCandidates`);
 * - embeddedFaceCount().
 * A character no face has rejects with an ExportRefusal naming it (also a
 * text no single face covers, for `singleFontFor`); no loadable face at
 * all rejects with "Unable to load any font". The document must have
 * fontkit registered.
 */
export function exportFontsOf(
  pdfDoc,
  { fetchImpl = globalThis.fetch?.bind(globalThis), PDFLib = globalThis.PDFLib, log = console } = {},
) {
  if (!cachesByDocument.has(pdfDoc)) cachesByDocument.set(pdfDoc, createCache(pdfDoc, { fetchImpl, PDFLib, log }));
  return cachesByDocument.get(pdfDoc);
}

/**
 * Chooses and embeds the font for a run of text in `pdfDoc`, through the
 * document's font cache (one embedding per face per document).
 */
export function getFontForText(text, pdfDoc, fontFamily, fontWeight = "normal", fontStyle = "normal") {
  return exportFontsOf(pdfDoc).fontForText(text, fontFamily, fontWeight, fontStyle);
}
