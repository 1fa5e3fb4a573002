// The fonts of one export: each face file is fetched, parsed and embedded
// as a subset at most once per output document, however many text boxes
// and table cells use it; every run drawn in it adds its glyphs to that one
// subset. Text meant for the standard Helvetica (page numbers, watermark,
// labels, recognised text) moves to a face that has its characters when
// Helvetica cannot encode it, and fails clearly when no face has them.

import { ExportRefusal } from "../engine-seams.js";
import { fontFileCandidates } from "../../fonts/font-choice.js";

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

function createCache(pdfDoc, { fetchImpl, PDFLib, log }) {
  const embedded = new Map();
  let standard = null;

  // Several addresses serve the same file (helvetica and Arial are one
  // face here): faces are also kept by their content, so it is embedded once.
  const byContent = new Map();

  async function embedBytes(bytes) {
    const font = await pdfDoc.embedFont(bytes, { subset: true });
    const embedder = font.embedder;
    if (embedder && "customName" in embedder) embedder.customName = `${subsetTag(byContent.size)}+${embedder.fontName}`;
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

  async function fontForText(text, fontFamily, fontWeight, fontStyle) {
    for (const url of fontFileCandidates(text, fontFamily, fontWeight, fontStyle)) {
      try {
        return await faceOf(url);
      } catch (error) {
        log.warn(`The font ${url} could not be embedded; trying the next one.`, error);
      }
    }
    throw new Error("Unable to load any font");
  }

  async function fontForPlainText(text) {
    standard ??= pdfDoc.embedStandardFont(PDFLib.StandardFonts.Helvetica);
    if (canEncode(standard, text)) return standard;
    const font = await fontForText(text, "helvetica", "normal", "normal");
    const missing = missingCharacters(font, text);
    if (missing.length > 0) {
      throw new ExportRefusal(`The text "${text}" cannot be drawn: no font of this editor has the characters ${missing.join(" ")}.`);
    }
    return font;
  }

  return { fontForText, fontForPlainText, embeddedFaceCount: () => byContent.size };
}

function canEncode(font, text) {
  try {
    font.encodeText(text);
    return true;
  } catch {
    return false;
  }
}

/** The characters of `text` (white space aside) that an embedded face has no glyph for. */
export function missingCharacters(font, text) {
  const face = font.embedder?.font;
  if (!face?.hasGlyphForCodePoint) return [];
  const missing = new Set();
  for (const character of String(text)) {
    if (/\s/u.test(character)) continue;
    if (!face.hasGlyphForCodePoint(character.codePointAt(0))) missing.add(character);
  }
  return [...missing];
}

/**
 * The font cache of `pdfDoc` for this export, made on first use. Answers
 * {fontForText(text, family, weight, style), fontForPlainText(text),
 * embeddedFaceCount()}: the first picks the face by script and family
 * (see font-choice.js), the second Helvetica when it can encode the text.
 * Both resolve with a pdf-lib font; `fontForText` rejects with "Unable to
 * load any font" when no candidate can be fetched and embedded;
 * `fontForPlainText` rejects with an ExportRefusal naming the characters
 * no face has. The document must have fontkit registered.
 */
export function exportFontsOf(pdfDoc, { fetchImpl = globalThis.fetch?.bind(globalThis), PDFLib = globalThis.PDFLib, log = console } = {}) {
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
