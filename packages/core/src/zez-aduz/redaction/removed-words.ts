// The words a redaction removed, so the page can look for copies of them
// that the document keeps elsewhere (its info, XMP, bookmarks, attachments).
// A word counts as removed when the redacted pages' text read by pdf.js
// holds it fewer times after the redaction than before, or when an
// annotation taken away under a box held it. The words travel only in the
// engine's answer, never in its report.

import type { PdfJsDocumentOpener } from "../document/pdfjs-opener";
import { PDFDict, PDFHexString, PDFName, PDFString, type PDFObject } from "../streams/pdf-library";

/** Shorter words are too common to say anything about where they stand. */
export const MIN_REMOVED_WORD_LENGTH = 4;
/** At most this many words are answered (a box over a whole page of text gives hundreds). */
export const MAX_REMOVED_WORDS = 500;

const WORD = /[\p{L}\p{N}]+/gu;
const ANNOTATION_TEXT_KEYS = ["Contents", "V", "RC"].map((key) => PDFName.of(key));

/** The words of `text` of at least MIN_REMOVED_WORD_LENGTH letters or digits, in order. */
export function wordsOfText(text: string): string[] {
  return (text.match(WORD) ?? []).filter((word) => Array.from(word).length >= MIN_REMOVED_WORD_LENGTH);
}

/** A word's form for comparing: compatibility-normalised, lower case. */
export function wordKey(word: string): string {
  return word.normalize("NFKC").toLowerCase();
}

function countWords(text: string): Map<string, number> {
  const counts = new Map<string, number>();
  for (const word of wordsOfText(text)) {
    const key = wordKey(word);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return counts;
}

interface TextItemLike {
  str?: unknown;
  hasEOL?: unknown;
}

// pdf.js may split one word over items or run two words' items together:
// the text is read both ways, items apart and items joined, so either
// reading can show a word as removed.
function readingsOf(items: readonly TextItemLike[]): string[] {
  const strings = items.map((item) => (typeof item.str === "string" ? item.str : ""));
  const joined = items.map((item, index) => strings[index] + (item.hasEOL === true ? "\n" : "")).join("");
  return [strings.join(" "), joined];
}

async function readingsOfPages(
  bytes: Uint8Array,
  pageNumbers: readonly number[],
  opener: PdfJsDocumentOpener,
): Promise<string[][]> {
  const task = await opener(new Uint8Array(bytes));
  try {
    const document = await task.promise;
    const readings: string[][] = [];
    for (const pageNumber of pageNumbers) {
      const page = await document.getPage(pageNumber);
      const content = await page.getTextContent();
      page.cleanup();
      readings.push(readingsOf(content.items as TextItemLike[]));
    }
    return readings;
  } finally {
    await task.destroy();
  }
}

function textOf(value: PDFObject | undefined): string | undefined {
  return value instanceof PDFString || value instanceof PDFHexString ? value.decodeText() : undefined;
}

/** The texts an annotation shows or holds as a value: /Contents, /V, /RC. */
export function annotationTexts(annotation: unknown): string[] {
  if (!(annotation instanceof PDFDict)) return [];
  return ANNOTATION_TEXT_KEYS.flatMap((key) => textOf(annotation.lookup(key)) ?? []);
}

/**
 * The words removed from pages `pageNumbers` between `inputBytes` and
 * `outputBytes` (both read with pdf.js through `opener`), followed by the
 * words of `removedTexts` (the removed annotations' texts): each once, in
 * the case first seen, at most MAX_REMOVED_WORDS. Fails when pdf.js cannot
 * read either file.
 */
export async function collectRemovedWords(
  inputBytes: Uint8Array,
  outputBytes: Uint8Array,
  pageNumbers: readonly number[],
  opener: PdfJsDocumentOpener,
  removedTexts: readonly string[] = [],
): Promise<string[]> {
  const before = await readingsOfPages(inputBytes, pageNumbers, opener);
  const after = await readingsOfPages(outputBytes, pageNumbers, opener);
  const found = new Map<string, string>();
  const add = (word: string) => {
    const key = wordKey(word);
    if (!found.has(key) && found.size < MAX_REMOVED_WORDS) found.set(key, word);
  };
  before.forEach((readings, pageIndex) => {
    readings.forEach((text, reading) => {
      const left = countWords(after[pageIndex][reading]);
      for (const word of wordsOfText(text)) {
        const key = wordKey(word);
        const remaining = left.get(key) ?? 0;
        if (remaining > 0) left.set(key, remaining - 1);
        else add(word);
      }
    });
  });
  for (const text of removedTexts) wordsOfText(text).forEach(add);
  return [...found.values()];
}
