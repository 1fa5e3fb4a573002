// After a redaction: where the exported document still holds a word the
// redaction removed from its pages. The engines remove what lies on and
// under the pages; the document's info, its XMP metadata, bookmark titles,
// embedded files and the annotations and fields left on its pages are
// other copies, which the user is told about and which nothing here
// removes.

/** Shorter words are too common to say anything about where they stand. */
export const MIN_SEARCHED_WORD_LENGTH = 4;
/** Most decoded bytes of one stream searched (XMP, an embedded file). */
export const MAX_SEARCHED_STREAM_BYTES = 16 * 1024 * 1024;
/** Most decoded bytes of all the streams of one search together. */
export const MAX_SEARCHED_TOTAL_BYTES = 64 * 1024 * 1024;
/** Most bookmarks, name-tree nodes or fields read: a longer list is cut off and said so. */
export const MAX_VISITED_ITEMS = 2_000_000;
// Name trees and field trees deeper than this are not followed.
const MAX_TREE_DEPTH = 64;
// Items handled between two yields to the page's event loop.
const ITEMS_PER_TURN = 20_000;
// Places named one by one in the notice; the rest are counted.
const NAMED_PLACES = 8;
const NAMED_WORDS = 3;
const QUOTED_LENGTH = 40;

const WORD = /[\p{L}\p{N}]+/gu;
const INFO_LABELS = { Title: "Title", Subject: "Subject", Keywords: "Keywords", Author: "Author" };
const ANNOTATION_KEYS = ["Contents", "T", "Subj", "RC", "TU", "V"];
const FIELD_KEYS = ["T", "TU", "V"];
const FILE_NAME_KEYS = ["UF", "F", "Desc"];
const XML_ENTITIES = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

/** The words of `text` of at least four letters or digits, in order. */
export function searchedWordsOf(text) {
  return (String(text ?? "").match(WORD) ?? []).filter((word) => Array.from(word).length >= MIN_SEARCHED_WORD_LENGTH);
}

const keyOf = (word) => word.normalize("NFKC").toLowerCase();

const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * The words of `texts` (removed texts: queued personal data, words the
 * redaction engine answered) of four letters or more, each once by its
 * lower-case form, in the case first seen.
 * @param {Iterable<unknown>} texts
 * @returns {string[]}
 */
export function removedWordList(texts) {
  const words = new Map();
  for (const text of texts) {
    for (const word of searchedWordsOf(text)) if (!words.has(keyOf(word))) words.set(keyOf(word), word);
  }
  return [...words.values()];
}

function decodeXml(text) {
  return text.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+);/gi, (whole, name) => {
    if (name[0] === "#") {
      const code = name[1] === "x" || name[1] === "X" ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return Number.isFinite(code) && code >= 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return XML_ENTITIES[name.toLowerCase()] ?? whole;
  });
}

// One search over a pdf-lib document: what it found, place by place, and
// what it could not read whole.
class Search {
  constructor(pdfDoc, words, PDFLib) {
    this.pdfDoc = pdfDoc;
    this.PDFLib = PDFLib;
    this.wanted = new Map(words.map((word) => [keyOf(word), word]));
    this.places = [];
    this.unsearched = [];
    this.bytesLeft = MAX_SEARCHED_TOTAL_BYTES;
    this.visited = 0;
  }

  lookup(value) {
    return value instanceof this.PDFLib.PDFRef ? this.pdfDoc.context.lookup(value) : value;
  }

  get(dict, key) {
    return dict instanceof this.PDFLib.PDFDict ? this.lookup(dict.get(this.PDFLib.PDFName.of(key))) : undefined;
  }

  text(value) {
    const { PDFString, PDFHexString, PDFName } = this.PDFLib;
    if (value instanceof PDFString || value instanceof PDFHexString) return value.decodeText();
    if (value instanceof PDFName) return value.decodeText();
    return undefined;
  }

  // The wanted words in `text`, each once, in the order of the list.
  found(text) {
    if (!text) return [];
    const hits = new Set();
    for (const [word] of String(text).matchAll(WORD)) {
      const wanted = this.wanted.get(keyOf(word));
      if (wanted) hits.add(wanted);
    }
    return [...hits];
  }

  note(place, text) {
    const words = this.found(text);
    if (words.length > 0) this.places.push({ place, words });
    return words.length > 0;
  }

  // Counts one item read; answers false once the bound is reached, after
  // naming `what` as not searched whole.
  visit(what) {
    this.visited += 1;
    if (this.visited <= MAX_VISITED_ITEMS) return true;
    if (!this.unsearched.includes(what)) this.unsearched.push(what);
    return false;
  }

  async pause() {
    if (this.visited % ITEMS_PER_TURN === 0) await nextTurn();
  }

  // A stream's decoded bytes, no further than the bounds; undefined (and
  // `what` named as not searched) when it cannot be decoded or passes them.
  decoded(stream, what) {
    const { PDFRawStream, decodePDFRawStream } = this.PDFLib;
    if (!(stream instanceof PDFRawStream)) return stream?.getContents?.();
    const limit = Math.min(MAX_SEARCHED_STREAM_BYTES, this.bytesLeft);
    try {
      const decoding = decodePDFRawStream(stream);
      let bytes;
      if (typeof decoding.readBlock === "function") {
        while (!decoding.eof && decoding.bufferLength <= limit) decoding.readBlock();
        if (decoding.bufferLength > limit) throw new RangeError("past the bound");
        bytes = decoding.buffer.subarray(0, decoding.bufferLength);
      } else {
        bytes = decoding.decode();
        if (bytes.length > limit) throw new RangeError("past the bound");
      }
      this.bytesLeft -= bytes.length;
      return bytes;
    } catch {
      this.unsearched.push(what);
      return undefined;
    }
  }

  // Bytes as text both ways a file may hold words: UTF-8 and Latin-1.
  streamText(stream, what) {
    const bytes = this.decoded(stream, what);
    if (!bytes) return "";
    const utf8 = new TextDecoder("utf-8", { fatal: false }).decode(bytes);
    return `${utf8}\n${new TextDecoder("latin1").decode(bytes)}`;
  }

  info() {
    const info = this.lookup(this.pdfDoc.context.trailerInfo.Info);
    if (!(info instanceof this.PDFLib.PDFDict)) return;
    for (const [key, value] of info.entries()) {
      const name = key.decodeText();
      const label = INFO_LABELS[name] ?? name;
      this.note(`the document's ${label}`, this.text(this.lookup(value)));
    }
  }

  xmp() {
    const metadata = this.get(this.pdfDoc.catalog, "Metadata");
    if (!metadata) return;
    this.note("the XMP metadata", decodeXml(this.streamText(metadata, "the XMP metadata")));
  }

  async bookmarks() {
    const outlines = this.get(this.pdfDoc.catalog, "Outlines");
    const seen = new Set();
    const stack = [this.get(outlines, "First")];
    while (stack.length > 0) {
      const item = stack.pop();
      if (!(item instanceof this.PDFLib.PDFDict) || seen.has(item)) continue;
      if (!this.visit("the bookmarks")) return;
      await this.pause();
      seen.add(item);
      const title = this.text(this.get(item, "Title"));
      if (title !== undefined) this.note(`bookmark "${quoted(title)}"`, title);
      stack.push(this.get(item, "Next"), this.get(item, "First"));
    }
  }

  async embeddedFiles() {
    const names = this.get(this.pdfDoc.catalog, "Names");
    const stack = [{ node: this.get(names, "EmbeddedFiles"), depth: 0 }];
    const seen = new Set();
    for (let entry = stack.pop(); entry; entry = stack.pop()) {
      const { node, depth } = entry;
      if (!(node instanceof this.PDFLib.PDFDict) || seen.has(node) || depth > MAX_TREE_DEPTH) continue;
      if (!this.visit("the embedded files")) return;
      await this.pause();
      seen.add(node);
      const kids = this.get(node, "Kids");
      if (kids instanceof this.PDFLib.PDFArray) {
        for (const kid of kids.asArray()) stack.push({ node: this.lookup(kid), depth: depth + 1 });
      }
      const pairs = this.get(node, "Names");
      if (!(pairs instanceof this.PDFLib.PDFArray)) continue;
      for (let index = 0; index + 1 < pairs.size(); index += 2) {
        this.fileSpec(this.text(this.lookup(pairs.get(index))) ?? "", this.lookup(pairs.get(index + 1)));
      }
    }
  }

  fileSpec(treeName, spec) {
    if (!(spec instanceof this.PDFLib.PDFDict)) return;
    const names = [treeName, ...FILE_NAME_KEYS.map((key) => this.text(this.get(spec, key)) ?? "")];
    const label = names.find((name) => name.trim() !== "") ?? "";
    this.note(`the name of embedded file "${quoted(label)}"`, names.join("\n"));
    const files = this.get(spec, "EF");
    const stream = this.get(files, "UF") ?? this.get(files, "F");
    const what = `the contents of embedded file "${quoted(label)}"`;
    if (stream) this.note(what, this.streamText(stream, what));
  }

  async annotations() {
    const pages = this.pdfDoc.getPages();
    for (const [index, page] of pages.entries()) {
      const annots = this.get(page.node, "Annots");
      if (!(annots instanceof this.PDFLib.PDFArray)) continue;
      for (const element of annots.asArray()) {
        const annotation = this.lookup(element);
        if (!(annotation instanceof this.PDFLib.PDFDict)) continue;
        if (!this.visit("the annotations")) return;
        await this.pause();
        const texts = ANNOTATION_KEYS.map((key) => this.text(this.get(annotation, key)) ?? "");
        this.note(`an annotation on page ${index + 1}`, texts.join("\n"));
        const spec = this.get(annotation, "FS");
        if (spec) this.fileSpec("", spec);
      }
    }
  }

  async fields() {
    const form = this.get(this.pdfDoc.catalog, "AcroForm");
    const fields = this.get(form, "Fields");
    if (!(fields instanceof this.PDFLib.PDFArray)) return;
    const stack = fields.asArray().map((field) => ({ node: this.lookup(field), depth: 0, parent: "" }));
    const seen = new Set();
    for (let entry = stack.pop(); entry; entry = stack.pop()) {
      const { node, depth, parent } = entry;
      if (!(node instanceof this.PDFLib.PDFDict) || seen.has(node) || depth > MAX_TREE_DEPTH) continue;
      if (!this.visit("the form fields")) return;
      await this.pause();
      seen.add(node);
      const own = this.text(this.get(node, "T"));
      const name = own === undefined ? parent : parent ? `${parent}.${own}` : own;
      const texts = FIELD_KEYS.map((key) => this.text(this.get(node, key)) ?? "");
      this.note(`form field "${quoted(name)}"`, texts.join("\n"));
      const kids = this.get(node, "Kids");
      if (kids instanceof this.PDFLib.PDFArray) {
        for (const kid of kids.asArray()) stack.push({ node: this.lookup(kid), depth: depth + 1, parent: name });
      }
    }
  }
}

function quoted(text) {
  const characters = Array.from(String(text).replace(/\s+/g, " ").trim());
  return characters.length > QUOTED_LENGTH ? `${characters.slice(0, QUOTED_LENGTH).join("")}…` : characters.join("");
}

// The same place found twice (a widget read as annotation and as field) is named once.
function mergedPlaces(places) {
  const byPlace = new Map();
  for (const { place, words } of places) {
    const known = byPlace.get(place);
    if (!known) byPlace.set(place, { place, words: [...words] });
    else for (const word of words) if (!known.words.includes(word)) known.words.push(word);
  }
  return [...byPlace.values()];
}

/**
 * Looks for `words` (removed words of four letters or more; shorter ones
 * are not searched) in the pdf-lib document `pdfDoc`: its document info,
 * its XMP metadata, its bookmark titles, the names and contents of its
 * embedded files, and the annotations and form fields of its pages.
 * Matching is by whole word, case-insensitive. Reads and changes nothing
 * else; streams are decoded within MAX_SEARCHED_STREAM_BYTES each and
 * MAX_SEARCHED_TOTAL_BYTES together, and what could not be read whole is
 * listed in `unsearched`. Yields to the event loop while it walks long
 * lists.
 * @param {any} pdfDoc
 * @param {readonly string[]} words
 * @param {any} PDFLib the pdf-lib namespace
 * @returns {Promise<{places: {place: string, words: string[]}[], unsearched: string[]}>}
 */
export async function findRemovedWordPlaces(pdfDoc, words, PDFLib) {
  const searched = words.filter((word) => Array.from(word).length >= MIN_SEARCHED_WORD_LENGTH);
  if (searched.length === 0) return { places: [], unsearched: [] };
  const search = new Search(pdfDoc, searched, PDFLib);
  search.info();
  search.xmp();
  await search.bookmarks();
  await search.embeddedFiles();
  await search.annotations();
  await search.fields();
  return { places: mergedPlaces(search.places), unsearched: search.unsearched };
}

/**
 * The one notice for a search's answer, or "" when nothing was found and
 * everything was read: the places (the first eight named with up to three
 * of their words, the rest counted), then what could not be searched whole.
 * @param {{places: {place: string, words: string[]}[], unsearched: string[]}} answer
 */
export function removedWordPlacesSentence({ places, unsearched }) {
  if (places.length === 0 && unsearched.length === 0) return "";
  const parts = [];
  if (places.length > 0) {
    const named = places.slice(0, NAMED_PLACES).map(({ place, words }) => {
      const shown = words.slice(0, NAMED_WORDS).map((word) => `"${word}"`);
      const more = words.length > NAMED_WORDS ? ` and ${words.length - NAMED_WORDS} more` : "";
      return `${place} (${shown.join(", ")}${more})`;
    });
    const rest = places.length - named.length;
    const list = rest > 0 ? `${named.join("; ")}; and ${rest} more place${rest === 1 ? "" : "s"}` : named.join("; ");
    parts.push(`Words you redacted still stand elsewhere in the exported file: ${list}.`);
  }
  if (unsearched.length > 0) {
    parts.push(`These could not be searched whole for the redacted words: ${unsearched.join("; ")}.`);
  }
  parts.push("Nothing else was removed: check or remove them before you share the file.");
  return parts.join(" ");
}
