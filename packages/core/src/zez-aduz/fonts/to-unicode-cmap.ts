// ToUnicode CMaps: reading the code space, bfchar and bfrange sections into
// a code-to-text map, and writing such a map back as a CMap. The reader
// works on tokens rather than lines, so CMaps written on one line or with
// bare carriage returns read the same as those with one entry per line.

import { PdfEngineError } from "../contracts/engine-error";
import { decodePdfContentStringTokenBytes } from "../operations/string-tokens";
import { type ContentStreamToken, tokenizeContentStream } from "../syntax/tokenizer";
import {
  formatCount,
  MAX_CODE_BYTES,
  MAX_CODES_PER_RANGE,
  MAX_DESTINATION_BYTES,
  MAX_MAPPED_CODES,
} from "./font-limits";
import {
  bigintToBytes,
  bytesToBigint,
  bytesToHex,
  bytesToNumber,
  hexToBytes,
  numberToHex,
  textToUtf16BeHex,
  utf16BeBytesToText,
} from "./hex-text";

/** A parsed ToUnicode CMap. */
export interface ParsedToUnicodeCMap {
  /** The distinct code lengths in bytes, longest first. */
  codeByteLengths: number[];
  /** Uppercase hex of a code to its text. */
  charMap: Map<string, string>;
  /** A one-code-point text to the bytes of its code. */
  reverseMap: Map<string, Uint8Array>;
}

type Section = "codespace" | "bfchar" | "bfrange";

const SECTION_OPENERS: ReadonlyMap<string, Section> = new Map([
  ["begincodespacerange", "codespace"],
  ["beginbfchar", "bfchar"],
  ["beginbfrange", "bfrange"],
]);
const SECTION_CLOSERS: ReadonlyMap<string, Section> = new Map([
  ["endcodespacerange", "codespace"],
  ["endbfchar", "bfchar"],
  ["endbfrange", "bfrange"],
]);

const DEFAULT_WRITTEN_CODE_BYTES = 2;
const ENTRIES_PER_BLOCK = 100;

class CMapBuilder {
  readonly lengths = new Set<number>();
  readonly charMap = new Map<string, string>();
  readonly reverseMap = new Map<string, Uint8Array>();
  private assignments = 0;

  addCodeSpaceLength(bytes: Uint8Array): void {
    const length = Math.max(1, bytes.length);
    if (length <= MAX_CODE_BYTES) this.lengths.add(length);
  }

  map(code: Uint8Array, destination: Uint8Array): void {
    if (code.length === 0 || code.length > MAX_CODE_BYTES || destination.length > MAX_DESTINATION_BYTES) return;
    this.assignments += 1;
    if (this.assignments > MAX_MAPPED_CODES) {
      throw new PdfEngineError(`the ToUnicode CMap maps more than ${formatCount(MAX_MAPPED_CODES)} codes`);
    }
    const text = utf16BeBytesToText(destination);
    this.charMap.set(bytesToHex(code), text);
    this.lengths.add(code.length);
    const isOneCodePoint = text.length > 0 && String.fromCodePoint(text.codePointAt(0) as number) === text;
    if (isOneCodePoint) this.reverseMap.set(text, code);
  }

  mapRange(start: Uint8Array, end: Uint8Array, destinationAt: (offset: number) => Uint8Array | undefined): void {
    const first = bytesToNumber(start);
    const count = bytesToNumber(end) - first + 1;
    if (count > MAX_CODES_PER_RANGE) {
      throw new PdfEngineError(
        `the ToUnicode CMap has a bfrange <${bytesToHex(start)}> <${bytesToHex(end)}> of more than ` +
          `${formatCount(MAX_CODES_PER_RANGE)} codes`,
      );
    }
    const digits = Math.max(start.length, end.length) * 2;
    for (let offset = 0; offset < count; offset += 1) {
      const destination = destinationAt(offset);
      if (destination === undefined) return;
      this.map(hexToBytes(numberToHex(first + offset, digits)), destination);
    }
  }

  result(): ParsedToUnicodeCMap | undefined {
    if (this.charMap.size === 0 || this.lengths.size === 0) return undefined;
    return {
      codeByteLengths: [...this.lengths].sort((a, b) => b - a),
      charMap: this.charMap,
      reverseMap: this.reverseMap,
    };
  }
}

function stringBytes(token: ContentStreamToken): Uint8Array | undefined {
  return token.kind === "hexString" ? (decodePdfContentStringTokenBytes(token) ?? undefined) : undefined;
}

// Reads one section entry at a time: `pending` holds the hex strings of the
// entry so far, `list` the destinations of a bfrange array while it is open.
class SectionReader {
  private pending: Uint8Array[] = [];
  private list: Uint8Array[] | undefined;

  constructor(
    private readonly section: Section,
    private readonly builder: CMapBuilder,
  ) {}

  take(token: ContentStreamToken): void {
    const bytes = stringBytes(token);
    if (this.list) {
      if (bytes) this.list.push(bytes);
      else if (token.kind === "arrayEnd") this.closeList(this.list);
      else this.reset();
      return;
    }
    if (this.section === "bfrange" && token.kind === "arrayStart" && this.pending.length === 2) {
      this.list = [];
      return;
    }
    if (!bytes) {
      this.reset();
      return;
    }
    this.pending.push(bytes);
    this.completeEntry();
  }

  private completeEntry(): void {
    const [first, second, third] = this.pending;
    if (this.section === "codespace" && second) this.builder.addCodeSpaceLength(first);
    else if (this.section === "bfchar" && second) this.builder.map(first, second);
    else if (this.section === "bfrange" && third) {
      const base = bytesToBigint(third);
      this.builder.mapRange(first, second, (offset) => bigintToBytes(base + BigInt(offset), third.length));
    } else return;
    this.reset();
  }

  private closeList(list: Uint8Array[]): void {
    const [start, end] = this.pending;
    this.builder.mapRange(start, end, (offset) => list[offset]);
    this.reset();
  }

  private reset(): void {
    this.pending = [];
    this.list = undefined;
  }
}

/**
 * Parses a ToUnicode CMap given as Latin-1 text: code space lengths, bfchar
 * entries and bfrange entries (a counting hex destination or an array of
 * destinations). Section words are matched without regard to letter case;
 * tokens outside sections and entries of another shape are passed over.
 * Codes longer than four bytes and destinations longer than 512 bytes are
 * left out. Answers undefined when nothing is mapped. Fails when a bfrange
 * spans more than 65,536 codes or the CMap makes more than 262,144
 * assignments in all.
 */
export function parseToUnicodeCMap(source: string): ParsedToUnicodeCMap | undefined {
  const builder = new CMapBuilder();
  let reader: SectionReader | undefined;
  let section: Section | undefined;
  for (const token of tokenizeContentStream(source)) {
    if (token.kind === "word") {
      const word = token.raw.toLowerCase();
      const opened = SECTION_OPENERS.get(word);
      if (opened) {
        section = opened;
        reader = new SectionReader(opened, builder);
        continue;
      }
      if (section && SECTION_CLOSERS.get(word) === section) {
        section = undefined;
        reader = undefined;
        continue;
      }
    }
    reader?.take(token);
  }
  return builder.result();
}

/**
 * Writes a CMap holding every mapping of `parsed` as bfchar entries in
 * blocks of at most 100, sorted by hex code, with one code space range of
 * the longest code length (two bytes when none is known).
 */
export function buildToUnicodeCMapSource(parsed: ParsedToUnicodeCMap): string {
  const codeBytes =
    parsed.codeByteLengths.length > 0 ? Math.max(...parsed.codeByteLengths) : DEFAULT_WRITTEN_CODE_BYTES;
  const entries = [...parsed.charMap.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  const lines = [
    "/CIDInit /ProcSet findresource begin",
    "12 dict begin",
    "begincmap",
    "/CIDSystemInfo <<",
    "  /Registry (Adobe)",
    "  /Ordering (UCS)",
    "  /Supplement 0",
    ">> def",
    "/CMapName /Adobe-Identity-UCS def",
    "/CMapType 2 def",
    "1 begincodespacerange",
    `<${"00".repeat(codeBytes)}><${"FF".repeat(codeBytes)}>`,
    "endcodespacerange",
  ];
  for (let blockStart = 0; blockStart < entries.length; blockStart += ENTRIES_PER_BLOCK) {
    const block = entries.slice(blockStart, blockStart + ENTRIES_PER_BLOCK);
    lines.push(`${block.length} beginbfchar`);
    for (const [code, text] of block) lines.push(`<${code}> <${textToUtf16BeHex(text)}>`);
    lines.push("endbfchar");
  }
  lines.push("endcmap", "CMapName currentdict /CMap defineresource pop", "end", "end");
  return `${lines.join("\n")}\n`;
}
