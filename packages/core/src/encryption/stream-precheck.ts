// The check a file passes before the rendering library reads it: the
// streams the library reads whole (font programs, images, forms, patterns,
// functions, profiles, ...) are probed with the engines' bounded decoder,
// and a file with a stream that inflates past the decoding bound is
// refused. The library has no bound of its own for these streams: a font
// program of a few kilobytes that inflates to a gigabyte takes its worker
// to gigabytes. Two kinds are left to the bounds they already have: a
// page's content streams (the page's render is bounded in time, and a page
// past it fails alone while the document opens) and the object and
// cross-reference streams (the file's readers inflate them within a budget
// of their own and refuse the file past it). An image is probed only when
// its declared size passes the bound, since the library reads no more of
// it than its declared rows.

import { readPdfFile, type PdfObject } from "./pdf-file-reader";
import { entryOf, type PdfDict, type PdfValue } from "./pdf-syntax";
import { MAX_DECODED_STREAM_BYTES } from "../zez-aduz/streams/bounded-decode";
import { probeStreamInflation, type ProbedFilter } from "../zez-aduz/streams/inflation-probe";

/** The check's answer: `sentence` names the stream's kind and the bound when one passes it. */
export interface StreamPrecheck {
  over: boolean;
  sentence?: string;
  /** The object number of the stream past the bound. */
  object?: number;
}

const MEBIBYTE = 1024 * 1024;
const FONT_PROGRAM_SUBTYPES = new Set(["Type1C", "CIDFontType0C", "OpenType"]);
const FONT_PROGRAM_LENGTHS = ["Length1", "Length2", "Length3"];

/** The sentence of a file refused for a stream of `kind` past `limit` bytes. */
export function streamBoundSentence(kind: string, limit: number): string {
  const article = /^[aeiou]/u.test(kind) ? "An" : "A";
  return `${article} ${kind} in the file inflates to more than ${limit / MEBIBYTE} MiB; it is not read.`;
}

function resolved(value: PdfValue | undefined, objects: Map<number, PdfObject>): PdfValue | undefined {
  return value?.kind === "ref" ? objects.get(value.num)?.value : value;
}

// What the user knows the stream as, from its own dictionary: font programs
// carry /Length1-3 or a font subtype, XObjects their /Subtype, patterns
// their /PatternType; page content carries none of these.
function streamKind(dict: PdfDict): string {
  const subtype = entryOf(dict, "Subtype", "name")?.name;
  if (subtype === "Image") return "image";
  if (subtype === "Form") return "form XObject";
  if (dict.entries.has("PatternType")) return "pattern";
  if (FONT_PROGRAM_LENGTHS.some((key) => dict.entries.has(key)) || FONT_PROGRAM_SUBTYPES.has(subtype ?? ""))
    return "font program";
  return "stream";
}

const OWN_BUDGET_TYPES = new Set(["ObjStm", "XRef"]);

// The object numbers of every page's content streams.
function pageContents(objects: Map<number, PdfObject>): Set<number> {
  const contents = new Set<number>();
  for (const object of objects.values()) {
    const dict = object.value;
    if (dict.kind !== "dict" || entryOf(dict, "Type", "name")?.name !== "Page") continue;
    const entry = dict.entries.get("Contents");
    const refs = entry?.kind === "ref" && !objects.get(entry.num)?.stream ? resolved(entry, objects) : entry;
    const items = refs?.kind === "array" ? refs.items : refs ? [refs] : [];
    for (const item of items) if (item.kind === "ref") contents.add(item.num);
  }
  return contents;
}

const COMPONENTS_BY_NAME: Readonly<Record<string, number>> = {
  DeviceGray: 1,
  G: 1,
  CalGray: 1,
  Indexed: 1,
  I: 1,
  Separation: 1,
  Pattern: 1,
  DeviceRGB: 3,
  RGB: 3,
  CalRGB: 3,
  Lab: 3,
  DeviceCMYK: 4,
  CMYK: 4,
};

// The colour components of an image's colour space; null when it cannot be told.
function componentsOf(space: PdfValue | undefined, objects: Map<number, PdfObject>): number | null {
  const plain = resolved(space, objects);
  if (plain?.kind === "name") return COMPONENTS_BY_NAME[plain.name] ?? null;
  if (plain?.kind !== "array" || plain.items[0]?.kind !== "name") return null;
  const family = plain.items[0].name;
  if (family === "ICCBased") {
    const profile = resolved(plain.items[1], objects);
    const count = profile?.kind === "dict" ? Number(entryOf(profile, "N", "number")?.text) : NaN;
    return Number.isInteger(count) && count > 0 ? count : null;
  }
  if (family === "DeviceN") {
    const names = resolved(plain.items[1], objects);
    return names?.kind === "array" && names.items.length > 0 ? names.items.length : null;
  }
  return COMPONENTS_BY_NAME[family] ?? null;
}

function numberOf(dict: PdfDict, key: string, objects: Map<number, PdfObject>): number {
  const value = resolved(dict.entries.get(key), objects);
  return value?.kind === "number" ? Number(value.text) : NaN;
}

// The bytes the rendering library reads of an image's data: it decodes an
// image's rows only as far as its /Width, /Height, colour components and
// /BitsPerComponent declare. Null when they cannot be told; the image is
// probed then.
function declaredImageBytes(dict: PdfDict, objects: Map<number, PdfObject>): number | null {
  const width = numberOf(dict, "Width", objects);
  const height = numberOf(dict, "Height", objects);
  const mask = resolved(dict.entries.get("ImageMask"), objects);
  const isMask = mask?.kind === "keyword" && mask.text === "true";
  const bits = isMask ? 1 : numberOf(dict, "BitsPerComponent", objects);
  const components = isMask ? 1 : componentsOf(dict.entries.get("ColorSpace"), objects);
  if (!(width > 0 && height > 0 && bits > 0 && components !== null)) return null;
  return height * Math.ceil((width * components * bits) / 8);
}

function asList(value: PdfValue | undefined, objects: Map<number, PdfObject>): PdfValue[] {
  const plain = resolved(value, objects);
  if (!plain) return [];
  return plain.kind === "array" ? plain.items.map((item) => resolved(item, objects) ?? item) : [plain];
}

// The stream's filter chain, with LZW's /EarlyChange from its parameters.
function filtersOf(dict: PdfDict, objects: Map<number, PdfObject>): ProbedFilter[] {
  const names = asList(dict.entries.get("Filter"), objects);
  const parms = asList(dict.entries.get("DecodeParms"), objects);
  return names.map((value, index) => {
    const name = value.kind === "name" ? value.name : "?";
    const parm = parms[index];
    const early = parm?.kind === "dict" ? entryOf(parm, "EarlyChange", "number") : undefined;
    return early ? { name, earlyChange: Number(early.text) } : { name };
  });
}

/**
 * Probes the streams of the PDF file `bytes` (all but the pages' contents
 * and the object and cross-reference streams) against `limit` (at most
 * the engines' decoding bound, 256 MiB); an image whose declared rows fit
 * the bound is not probed. Answers {over: false} for a file
 * whose streams stay within it, and also for one the file reader cannot
 * read (the rendering library judges it then); else the first stream past
 * it with its sentence.
 */
export function precheckStreams(bytes: Uint8Array, limit = MAX_DECODED_STREAM_BYTES): StreamPrecheck {
  const bound = Math.min(limit, MAX_DECODED_STREAM_BYTES);
  let objects: Map<number, PdfObject>;
  try {
    objects = readPdfFile(bytes).objects;
  } catch {
    return { over: false };
  }
  const contents = pageContents(objects);
  for (const object of objects.values()) {
    if (!object.stream || object.value.kind !== "dict" || contents.has(object.num)) continue;
    if (OWN_BUDGET_TYPES.has(entryOf(object.value, "Type", "name")?.name ?? "")) continue;
    const filters = filtersOf(object.value, objects);
    if (filters.length === 0) continue;
    if (streamKind(object.value) === "image") {
      const declared = declaredImageBytes(object.value, objects);
      if (declared !== null && declared <= bound) continue;
    }
    if (probeStreamInflation(object.stream, filters, bound).over)
      return { over: true, sentence: streamBoundSentence(streamKind(object.value), bound), object: object.num };
  }
  return { over: false };
}
