// What a file holds after a signature's signed range: the incremental
// updates appended to it and the objects they define, told in words for
// the person who reads the verdict. Reads only the appended bytes, as
// Latin-1 text; bounded in the objects it names.
import { latin1Text } from "./latin1";

const MAX_NAMED = 12;
const OBJECT = /(\d{1,10})\s+(\d{1,5})\s+obj\b/g;
const INFO = /\/Info\s+(\d{1,10})\s+\d{1,5}\s+R/g;
const END_MARK = /%%EOF/g;

export interface AddedPart {
  /** Bytes after the signed range. */
  byteCount: number;
  /** %%EOF markers among them: the updates appended. */
  updateCount: number;
  /** The objects the appended bytes define, in file order: number and kind. */
  objects: { number: number; kind: string }[];
}

function kindOf(body: string, number: number, infoNumbers: Set<number>): string {
  if (infoNumbers.has(number)) return "the document information";
  const type = /\/Type\s*\/(\w+)/.exec(body)?.[1];
  if (type === "Sig" || /\/ByteRange\s*\[/.test(body)) return "a signature";
  if (/\/FT\s*\/Sig\b/.test(body)) return "a signature field";
  if (type === "Catalog") return "the document catalog";
  if (type === "Pages") return "the page tree";
  if (type === "Page") return "a page";
  if (type === "Annot" || /\/Subtype\s*\/Widget\b/.test(body)) return "an annotation";
  if (type === "Font" || type === "FontDescriptor") return "a font";
  if (type === "XObject") return "an image or drawing";
  if (type === "Metadata") return "the metadata";
  if (type === "XRef" || type === "ObjStm") return "compressed objects";
  if (/\/FT\s*\/\w+/.test(body)) return "a form field";
  if (/\bstream\b/.test(body)) return "a content stream";
  return "an object";
}

/** The part of `bytes` after offset `end`, the end of a signature's signed range. */
export function addedAfter(bytes: Uint8Array, end: number): AddedPart {
  const text = latin1Text(bytes.subarray(Math.max(0, Math.min(end, bytes.length))));
  const infoNumbers = new Set([...text.matchAll(INFO)].map((match) => Number(match[1])));
  const starts = [...text.matchAll(OBJECT)];
  const objects = starts.map((match, i) => {
    // Each object's text runs to its "endobj", at most to the next object:
    // the whole tail is read once.
    const limit = i + 1 < starts.length ? starts[i + 1].index : text.length;
    const segment = text.slice(match.index, limit);
    const bodyEnd = segment.indexOf("endobj");
    const body = bodyEnd < 0 ? segment : segment.slice(0, bodyEnd);
    return { number: Number(match[1]), kind: kindOf(body, Number(match[1]), infoNumbers) };
  });
  const updateCount = [...text.matchAll(END_MARK)].length;
  return { byteCount: text.length, updateCount: Math.max(updateCount, text.trim() ? 1 : 0), objects };
}

const plural = (count: number, word: string) => `${count.toLocaleString("en-US")} ${word}${count === 1 ? "" : "s"}`;

/**
 * One sentence on what was added after the signed range ending at `end`:
 * "Added after it: 1 update (412 bytes) changing the document information
 * (object 7)."
 */
export function describeAddedAfter(bytes: Uint8Array, end: number): string {
  const added = addedAfter(bytes, end);
  const head = `Added after it: ${plural(added.updateCount, "update")} (${plural(added.byteCount, "byte")})`;
  if (added.objects.length === 0) return `${head}.`;
  const named = added.objects.slice(0, MAX_NAMED).map(({ number, kind }) => `${kind} (object ${number})`);
  const more =
    added.objects.length > MAX_NAMED ? ` and ${plural(added.objects.length - MAX_NAMED, "more object")}` : "";
  return `${head} changing ${named.join(", ")}${more}.`;
}
