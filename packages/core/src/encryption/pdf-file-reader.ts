// Reads every indirect object of a PDF file in file order, as pdf-lib and
// qpdf's recovery do: a later definition of an object number replaces an
// earlier one, and the trailers (classic or cross-reference stream
// dictionaries) are merged in order, so incremental updates and damaged
// cross-reference tables read the same. Streams keep their raw bytes.
// Every loop over the file's bytes is bounded before it runs: counts are
// checked against what the bytes can hold, a search that failed is not run
// again over the same region, and the whole read works within one budget
// of memory and time (read-budget.ts).

import { Inflate } from "pako";
import { PdfReadError, ReadBudget } from "./read-budget";
import {
  OBJECTS_HELD,
  PdfLexer,
  PdfSyntaxError,
  entryOf,
  indexOfWord,
  isDigit,
  isWhitespace,
  latin1,
  type PdfDict,
  type PdfValue,
} from "./pdf-syntax";

/** Bounds on what one file may make the reader do. */
export interface ReadLimits {
  maxDepth: number;
  maxObjects: number;
  /** Most bytes that the object streams of the file inflate to, together. */
  maxInflatedBytes: number;
}

export const DEFAULT_READ_LIMITS: ReadLimits = Object.freeze({
  maxDepth: 128,
  maxObjects: 4_000_000,
  maxInflatedBytes: 256 * 1024 * 1024,
});

export interface PdfObject {
  num: number;
  gen: number;
  value: PdfValue;
  /** The raw stream data, for a stream object. */
  stream?: Uint8Array;
  /** Position in the file's order of definitions (later wins). */
  order: number;
  /** The object was stored in an object stream (its strings are not encrypted one by one). */
  compressed: boolean;
}

export interface PdfFile {
  /** "1.7" for "%PDF-1.7". */
  version: string;
  objects: Map<number, PdfObject>;
  /** The object streams, by object number, read but not yet expanded. */
  objectStreams: PdfObject[];
  trailer: PdfDict;
}

export { PdfReadError, ReadBudget };

const MAX_OBJECT_NUMBER = 8_388_607;
// What an object's record costs to hold besides its value.
const OBJECT_COST = 120;
// The fewest bytes of an object stream's index entry: "1 0 " (the last needs 3).
const INDEX_ENTRY_BYTES = 4;
// White space allowed between a stream's stated end and its "endstream".
const MAX_SPACE_BEFORE_ENDSTREAM = 64;
const INDEX_WORD = /^\d{1,10}$/;
const CR = 0x0d,
  LF = 0x0a;

const typeOf = (dict: PdfValue): string | undefined =>
  dict.kind === "dict" ? entryOf(dict, "Type", "name")?.name : undefined;

function headerVersion(bytes: Uint8Array): string {
  const head = latin1(bytes, 0, Math.min(bytes.length, 1024));
  return /%PDF-(\d\.\d)/.exec(head)?.[1] ?? "1.7";
}

// The stream data after the "stream" keyword: /Length when it is a direct
// number that ends at "endstream", else up to the next "endstream" less one
// end-of-line marker; null when no "endstream" follows. An indirect /Length
// is checked once every object is read.
function streamExtent(
  bytes: Uint8Array,
  dict: PdfDict,
  start: number,
  search: WordSearch,
): { end: number; next: number } | null {
  const length = entryOf(dict, "Length", "number");
  if (length) {
    const end = start + Number(length.text);
    if (Number.isInteger(end) && end >= start && endstreamAt(bytes, end) >= 0)
      return { end, next: endstreamAt(bytes, end) };
  }
  const found = search.from(start);
  if (found < 0) return null;
  let end = found;
  if (end > start && bytes[end - 1] === LF) end--;
  if (end > start && bytes[end - 1] === CR) end--;
  return { end, next: found + "endstream".length };
}

function endstreamAt(bytes: Uint8Array, end: number): number {
  let pos = end;
  const limit = Math.min(bytes.length, end + MAX_SPACE_BEFORE_ENDSTREAM);
  while (pos < limit && isWhitespace(bytes[pos])) pos++;
  return latin1(bytes, pos, Math.min(bytes.length, pos + 9)) === "endstream" ? pos + 9 : -1;
}

// The next place of one word from a position on, remembering the last
// answer: a search from inside the region it covered (up to the word found,
// or to the end of the file when none was) answers at once, so many objects
// that search the same region cost one search, not one each.
class WordSearch {
  private lastFrom = -1;
  private lastFound = -1;

  constructor(
    private readonly bytes: Uint8Array,
    private readonly word: string,
    private readonly budget: ReadBudget,
  ) {}

  from(position: number): number {
    const known = this.lastFrom >= 0 && position >= this.lastFrom && (this.lastFound < 0 || position <= this.lastFound);
    if (known) return this.lastFound;
    const found = indexOfWord(this.bytes, this.word, position);
    this.budget.step(((found < 0 ? this.bytes.length : found) - position) >> 6);
    this.lastFrom = position;
    this.lastFound = found;
    return found;
  }
}

class FileScanner {
  readonly objects = new Map<number, PdfObject>();
  readonly objectStreams: PdfObject[] = [];
  readonly trailers: PdfDict[] = [];
  private order = 0;
  private count = 0;
  // Bytes read in vain by objects that turned out damaged: reading each
  // of them to its end again and again would take quadratic time.
  private wasted = 0;
  private readonly lexer: PdfLexer;
  private readonly endstreams: WordSearch;
  private readonly trailerWords: WordSearch;

  constructor(
    private readonly bytes: Uint8Array,
    private readonly limits: ReadLimits,
    readonly budget: ReadBudget,
  ) {
    this.lexer = new PdfLexer(bytes, 0, limits.maxDepth, budget);
    this.endstreams = new WordSearch(bytes, "endstream", budget);
    this.trailerWords = new WordSearch(bytes, "trailer", budget);
  }

  scan(): void {
    const { lexer, bytes, budget } = this;
    while (lexer.pos < bytes.length) {
      budget.step();
      budget.setProgress("reading", lexer.pos / bytes.length);
      lexer.skipSpace();
      if (lexer.pos >= bytes.length) break;
      const start = lexer.pos;
      if (isDigit(bytes[start])) {
        const header = lexer.readObjectHeader();
        if (header) {
          this.readObject(header.num, header.gen, start);
          continue;
        }
      }
      const word = lexer.peekWord();
      if (word === "trailer") {
        lexer.pos += word.length;
        this.readTrailer();
      } else if (word === "xref") {
        const trailer = this.trailerWords.from(start);
        lexer.pos = trailer < 0 ? bytes.length : trailer;
      } else {
        lexer.pos += Math.max(1, word.length);
      }
    }
  }

  private readTrailer(): void {
    try {
      const value = this.lexer.readValue();
      if (value.kind === "dict") this.trailers.push(value);
    } catch (error) {
      this.rethrowBounds(error);
    }
  }

  private rethrowBounds(error: unknown): void {
    if (error instanceof PdfSyntaxError && error.message.startsWith("Objects nested too deeply")) {
      throw new PdfReadError(`The file nests objects more than ${this.limits.maxDepth} deep; it is not read.`);
    }
    if (!(error instanceof PdfSyntaxError)) throw error;
  }

  private readObject(num: number, gen: number, start: number): void {
    const { lexer, bytes } = this;
    if (++this.count > this.limits.maxObjects)
      throw new PdfReadError(`The file has more than ${this.limits.maxObjects} objects; it is not read.`);
    this.budget.hold(OBJECT_COST, OBJECTS_HELD);
    const afterHeader = lexer.pos;
    try {
      const value = lexer.readValue();
      lexer.skipSpace();
      let stream: Uint8Array | undefined;
      if (value.kind === "dict" && lexer.peekWord() === "stream") {
        let dataStart = lexer.pos + "stream".length;
        if (bytes[dataStart] === CR) dataStart++;
        if (bytes[dataStart] === LF) dataStart++;
        const extent = streamExtent(bytes, value, dataStart, this.endstreams);
        // A stream without end is a damaged object, skipped without an exception:
        // a file of many of them would spend its time making errors.
        if (!extent) return this.skipDamaged(start, afterHeader);
        stream = bytes.subarray(dataStart, extent.end);
        this.budget.step((extent.end - dataStart) >> 6);
        lexer.pos = extent.next;
      }
      lexer.skipSpace();
      if (lexer.peekWord() === "endobj") lexer.pos += "endobj".length;
      this.store({ num, gen, value, stream, order: this.order++, compressed: false });
    } catch (error) {
      this.rethrowBounds(error);
      this.skipDamaged(start, afterHeader);
    }
  }

  // A damaged object is skipped: reading goes on after its header.
  private skipDamaged(start: number, afterHeader: number): void {
    this.wasted += Math.max(0, this.lexer.pos - start);
    if (this.wasted > 8 * this.bytes.length + 1024 * 1024)
      throw new PdfReadError("The file is too damaged to be read.");
    this.lexer.pos = afterHeader;
  }

  private store(object: PdfObject): void {
    if (object.num > MAX_OBJECT_NUMBER) return;
    const type = typeOf(object.value);
    if (object.stream && type === "XRef") {
      this.trailers.push(object.value as PdfDict);
      return;
    }
    if (object.stream && type === "ObjStm") {
      this.objectStreams.push(object);
      return;
    }
    const known = this.objects.get(object.num);
    if (!known || known.order <= object.order) this.objects.set(object.num, object);
  }

  // An indirect /Length that ends exactly at "endstream" replaces the searched extent.
  fixIndirectLengths(): void {
    for (const object of [...this.objects.values(), ...this.objectStreams]) {
      if (!object.stream || object.value.kind !== "dict") continue;
      const length = entryOf(object.value, "Length", "ref");
      const target = length && this.objects.get(length.num)?.value;
      if (target?.kind !== "number") continue;
      const start = object.stream.byteOffset - this.bytes.byteOffset;
      const end = start + Number(target.text);
      if (Number.isInteger(end) && end >= start && end <= this.bytes.length && endstreamAt(this.bytes, end) >= 0) {
        object.stream = this.bytes.subarray(start, end);
      }
    }
  }

  /**
   * Stores the objects of the object stream `stream` whose deciphered and
   * inflated data is `data`. The index is checked before anything is read:
   * /N must fit in the index before /First and in what is left of the object
   * budget, every index word must be a number, and no two objects may start
   * at one offset. Each object is read within its own region (up to the next
   * object's offset), so the work is one pass over the data.
   */
  expandObjectStream(stream: PdfObject, data: Uint8Array): void {
    const dict = stream.value as PdfDict;
    const name = `The object stream ${stream.num} ${stream.gen}`;
    const count = Number(entryOf(dict, "N", "number")?.text ?? NaN);
    const first = Number(entryOf(dict, "First", "number")?.text ?? NaN);
    if (!Number.isInteger(count) || !Number.isInteger(first) || count < 0 || first < 0 || first > data.length) {
      throw new PdfReadError(`${name} has no valid /N and /First`);
    }
    if (count > 0 && count * INDEX_ENTRY_BYTES - 1 > first) {
      throw new PdfReadError(`${name} claims ${count} objects, more than its index of ${first} bytes can list`);
    }
    if (count > data.length - first) {
      throw new PdfReadError(`${name} claims ${count} objects, more than its ${data.length - first} bytes can hold`);
    }
    if (this.count + count > this.limits.maxObjects)
      throw new PdfReadError(`The file has more than ${this.limits.maxObjects} objects; it is not read.`);
    this.count += count;
    this.budget.hold(OBJECT_COST * count, OBJECTS_HELD);
    const index = new PdfLexer(data.subarray(0, first), 0, this.limits.maxDepth);
    const entries: Array<{ num: number; offset: number }> = [];
    for (let entry = 0; entry < count; entry++) {
      index.skipSpace();
      const num = index.readWord();
      index.skipSpace();
      const offset = index.readWord();
      if (!INDEX_WORD.test(num) || !INDEX_WORD.test(offset) || first + Number(offset) >= data.length)
        throw new PdfReadError(`${name} has a damaged index`);
      entries.push({ num: Number(num), offset: Number(offset) });
    }
    entries.sort((a, b) => a.offset - b.offset);
    for (let entry = 1; entry < entries.length; entry++) {
      if (entries[entry].offset === entries[entry - 1].offset)
        throw new PdfReadError(`${name} lists two objects at the same place in its data; it is damaged`);
    }
    entries.forEach(({ num, offset }, entry) => {
      const end = entry + 1 < entries.length ? first + entries[entry + 1].offset : data.length;
      const lexer = new PdfLexer(data.subarray(first + offset, end), 0, this.limits.maxDepth, this.budget);
      try {
        this.store({ num, gen: 0, value: lexer.readValue(), order: stream.order, compressed: true });
      } catch (error) {
        this.rethrowBounds(error);
      }
    });
  }

  mergedTrailer(): PdfDict {
    const entries = new Map<string, PdfValue>();
    for (const trailer of this.trailers) for (const [key, value] of trailer.entries) entries.set(key, value);
    return { kind: "dict", entries };
  }
}

/**
 * Reads `bytes` as a PDF file within `limits`. Object streams are listed
 * for the caller to decrypt and hand back to `expandObjectStreams`.
 * Throws a PdfReadError when a bound or the budget is passed; the budget's
 * clock runs while this works.
 */
export function readPdfFile(
  bytes: Uint8Array,
  limits: Partial<ReadLimits> = DEFAULT_READ_LIMITS,
  budget: ReadBudget = new ReadBudget(bytes.length),
): PdfFile & { scanner: FileScanner } {
  const scanner = new FileScanner(bytes, { ...DEFAULT_READ_LIMITS, ...limits }, budget);
  const started = budget.start();
  try {
    scanner.scan();
    scanner.fixIndirectLengths();
  } finally {
    if (started) budget.stop();
  }
  return {
    version: headerVersion(bytes),
    objects: scanner.objects,
    objectStreams: scanner.objectStreams,
    trailer: scanner.mergedTrailer(),
    scanner,
  };
}

/**
 * Inflates the data of an object stream (/FlateDecode without predictor,
 * or no filter) within what is left of `budget.left`.
 */
export function decodeObjectStreamData(
  stream: PdfObject,
  data: Uint8Array,
  budget: { left: number },
  work?: ReadBudget,
): Uint8Array {
  const dict = stream.value as PdfDict;
  const filter = dict.entries.get("Filter");
  const filters = filter?.kind === "array" ? filter.items : filter ? [filter] : [];
  const names = filters.map((item) => (item.kind === "name" ? item.name : "?"));
  if (names.length === 0) return data;
  const parms = dict.entries.get("DecodeParms");
  const predictor = parms?.kind === "dict" ? entryOf(parms, "Predictor", "number") : undefined;
  if (names.length !== 1 || names[0] !== "FlateDecode" || (predictor && predictor.text !== "1")) {
    throw new PdfReadError(
      `The object stream ${stream.num} ${stream.gen} uses filters that cannot be read here (${names.join(", ")})`,
    );
  }
  const chunks: Uint8Array[] = [];
  let total = 0;
  const inflate = new Inflate();
  let over = false;
  inflate.onData = (chunk: Uint8Array) => {
    total += chunk.length;
    if (total > budget.left) over = true;
    else chunks.push(chunk);
  };
  // Pushed in slices so that a bomb stops early instead of inflating whole.
  const SLICE = 64 * 1024;
  for (let offset = 0; offset < data.length && !over && !inflate.ended; offset += SLICE) {
    inflate.push(data.subarray(offset, offset + SLICE), offset + SLICE >= data.length);
    work?.step(SLICE >> 6);
    if (inflate.err)
      throw new PdfReadError(`The object stream ${stream.num} ${stream.gen} cannot be inflated: ${inflate.msg}`);
  }
  if (over) throw new PdfReadError("The file's object streams inflate to more than the reader allows; it is not read.");
  budget.left -= total;
  const out = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    out.set(chunk, offset);
    offset += chunk.length;
  }
  return out;
}
