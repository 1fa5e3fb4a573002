// Saving with object streams at the level's Flate level. The library's own
// writer packs 50 objects per stream at its default Flate level and writes
// a cross-reference stream without a predictor. This one numbers the
// objects afresh in the order a reader reaches them from the trailer, each
// object stream followed by its members and the objects kept in the file
// after them, so that the cross-reference rows come in regular runs that
// the PNG Up predictor turns into repeats, neighbouring objects share a
// stream, and references are short.

import {
  PDFArray,
  PDFDict,
  PDFInvalidObject,
  PDFName,
  PDFNull,
  PDFNumber,
  PDFObjectStream,
  PDFRawStream,
  PDFRef,
  PDFStream,
  PDFTrailer,
  PDFWriter,
  type PDFContext,
  type PDFDocument,
  type PDFObject,
} from "../streams/pdf-library";
import { deflateAtLevel } from "../streams/flate-encoder";

// Objects per object stream: large enough for Flate to see many similar
// dictionaries at once, small enough that a reader inflating a stream to
// reach one object does little extra work.
const OBJECTS_PER_STREAM = 200;
const XREF_TYPE_FREE = 0;
const XREF_TYPE_IN_FILE = 1;
const XREF_TYPE_IN_STREAM = 2;
const PNG_PREDICTOR_UP = 12;
const PNG_ROW_FILTER_UP = 2;
const DECODE_PARMS = PDFName.of("DecodeParms");
// Bytes "N G obj\n" and "\nendobj\n\n" around each object, as the library writes them.
const OBJECT_FRAME_BYTES = 3 + 9;

type IndirectObject = [PDFRef, PDFObject];
type XrefEntry = [type: number, field2: number, field3: number];

function byteWidth(value: number): number {
  let width = 1;
  while (value >= 2 ** (8 * width)) width += 1;
  return width;
}

interface XrefRows {
  widths: number[];
  plain: Uint8Array;
  predicted: Uint8Array;
}

/**
 * Rows of the cross-reference stream for object numbers 0 .. size - 1, as
 * they are and PNG Up-predicted: the prediction pays when neighbouring rows
 * are alike, and costs when objects in the file and in object streams take
 * turns, so the caller keeps whichever deflates smaller.
 */
function encodeXrefRows(entries: Map<number, XrefEntry>, size: number): XrefRows {
  let largest2 = 0;
  let largest3 = 0;
  for (const [, field2, field3] of entries.values()) {
    largest2 = Math.max(largest2, field2);
    largest3 = Math.max(largest3, field3);
  }
  const widths = [1, byteWidth(largest2), byteWidth(largest3)];
  const columns = widths[0] + widths[1] + widths[2];
  const plain = new Uint8Array(size * columns);
  const predicted = new Uint8Array(size * (columns + 1));
  for (let objectNumber = 0; objectNumber < size; objectNumber += 1) {
    // Object 0 and numbers no object uses are free entries.
    const entry = entries.get(objectNumber) ?? [XREF_TYPE_FREE, 0, 0];
    let at = objectNumber * columns;
    entry.forEach((value, field) => {
      for (let shift = widths[field] - 1; shift >= 0; shift -= 1)
        plain[at++] = Math.floor(value / 2 ** (8 * shift)) & 0xff;
    });
    const row = objectNumber * columns;
    const out = objectNumber * (columns + 1);
    predicted[out] = PNG_ROW_FILTER_UP;
    for (let column = 0; column < columns; column += 1) {
      const above = objectNumber === 0 ? 0 : plain[row - columns + column];
      predicted[out + 1 + column] = (plain[row + column] - above) & 0xff;
    }
  }
  return { widths, plain, predicted };
}

class ObjectStreamWriter extends PDFWriter {
  constructor(
    context: PDFContext,
    private readonly flateLevel: number,
  ) {
    super(context, Number.POSITIVE_INFINITY);
  }

  private deflated(dict: PDFDict, bytes: Uint8Array): PDFRawStream {
    dict.set(PDFName.of("Filter"), PDFName.of("FlateDecode"));
    return PDFRawStream.of(dict, deflateAtLevel(bytes, this.flateLevel));
  }

  private xrefStream(dict: PDFDict, rows: XrefRows, size: number): PDFRawStream {
    dict.set(PDFName.of("Type"), PDFName.of("XRef"));
    dict.set(PDFName.of("Size"), PDFNumber.of(size));
    dict.set(PDFName.of("W"), this.context.obj(rows.widths) as PDFArray);
    const plain = deflateAtLevel(rows.plain, this.flateLevel);
    const predicted = deflateAtLevel(rows.predicted, this.flateLevel);
    dict.set(PDFName.of("Filter"), PDFName.of("FlateDecode"));
    const columns = rows.widths[0] + rows.widths[1] + rows.widths[2];
    const parms = this.context.obj({ Columns: columns, Predictor: PNG_PREDICTOR_UP });
    // The predictor pays only when it saves more than its own entry costs: "/DecodeParms <<...>>" and a line feed.
    const parmsBytes = DECODE_PARMS.sizeInBytes() + 1 + parms.sizeInBytes() + 1;
    if (plain.length <= predicted.length + parmsBytes) return PDFRawStream.of(dict, plain);
    dict.set(DECODE_PARMS, parms);
    return PDFRawStream.of(dict, predicted);
  }

  // Laid out in both orders, the smaller file kept: which order lets Flate
  // pack the objects tighter depends on the producer, and the object
  // streams and the cross-reference stream are all that differ.
  protected override async computeBufferSize() {
    const inReadingOrder = this.layout(planObjects(this.context, true));
    if (!inReadingOrder.renumbered) return inReadingOrder;
    const inNumberOrder = this.layout(planObjects(this.context, false));
    return inNumberOrder.size < inReadingOrder.size ? inNumberOrder : inReadingOrder;
  }

  private layout({ packed, inFile, renumber }: ObjectPlan) {
    const context = this.context;
    const header = context.header;
    let size = header.sizeInBytes() + 2;
    const chunkCount = Math.ceil(packed.length / OBJECTS_PER_STREAM);
    const perChunk = Math.ceil(packed.length / Math.max(1, chunkCount));
    const entries = new Map<number, XrefEntry>();
    const written: IndirectObject[] = [];
    const place = (entry: IndirectObject) => {
      entries.set(entry[0].objectNumber, [XREF_TYPE_IN_FILE, size, entry[0].generationNumber]);
      size += entry[0].sizeInBytes() + entry[1].sizeInBytes() + OBJECT_FRAME_BYTES;
      written.push(entry);
    };
    let objectNumber = renumber ? 1 : context.largestObjectNumber + 1;
    const numbers = new Map<PDFRef, PDFRef>();
    const streamRefs: PDFRef[] = [];
    // Each object stream's number, then its members' numbers in order.
    for (let chunk = 0; chunk < chunkCount; chunk += 1) {
      streamRefs.push(PDFRef.of(objectNumber++));
      for (const [ref] of packed.slice(chunk * perChunk, (chunk + 1) * perChunk))
        numbers.set(ref, renumber ? PDFRef.of(objectNumber++) : ref);
    }
    for (const [ref] of inFile) numbers.set(ref, renumber ? PDFRef.of(objectNumber++) : ref);
    const renamed = (entry: IndirectObject): IndirectObject =>
      renumber ? [numbers.get(entry[0]) as PDFRef, withNewNumbers(entry[1], numbers, context)] : entry;
    streamRefs.forEach((ref, chunk) => {
      const members = packed.slice(chunk * perChunk, (chunk + 1) * perChunk).map(renamed);
      members.forEach(([member], index) =>
        entries.set(member.objectNumber, [XREF_TYPE_IN_STREAM, ref.objectNumber, index]),
      );
      const stream = PDFObjectStream.withContextAndObjects(context, members, false);
      place([ref, this.deflated(stream.dict, stream.getUnencodedContents())]);
    });
    for (const entry of inFile) place(renamed(entry));
    const xrefRef = PDFRef.of(objectNumber++);
    entries.set(xrefRef.objectNumber, [XREF_TYPE_IN_FILE, size, 0]);
    const xrefOffset = size;
    const trailerDict = this.createTrailerDict();
    if (renumber) {
      for (const key of ["Root", "Info"]) {
        const value = trailerDict.get(PDFName.of(key));
        if (value) trailerDict.set(PDFName.of(key), withNewNumbers(value, numbers, context));
      }
    }
    place([xrefRef, this.xrefStream(trailerDict, encodeXrefRows(entries, objectNumber), objectNumber)]);
    const trailer = PDFTrailer.forLastCrossRefSectionOffset(xrefOffset);
    size += trailer.sizeInBytes();
    return { size, header, indirectObjects: written, trailer, renumbered: renumber };
  }
}

interface ObjectPlan {
  /** Objects that go into object streams, in the order they are numbered. */
  packed: IndirectObject[];
  /** Objects written in the file body (streams; also, when not renumbered, other generations and unparsable objects). */
  inFile: IndirectObject[];
  /** False when an unparsable object is present: its raw bytes may hold references that cannot be rewritten. */
  renumber: boolean;
}

/**
 * The document's objects in the order a reader meets them from the
 * trailer's /Root and /Info, breadth first, dictionary entries and array
 * items in their order, then the objects nothing reaches in number order
 * (the optimizer has dropped those before; other callers keep them).
 */
function readingOrder(context: PDFContext): IndirectObject[] {
  const seen = new Set<PDFRef>();
  const order: IndirectObject[] = [];
  const queue: PDFRef[] = [];
  const reach = (value: PDFObject | undefined) => {
    // Direct containers nest; they are walked with a stack of their own.
    const pending: (PDFObject | undefined)[] = [value];
    while (pending.length > 0) {
      const item = pending.pop();
      if (item instanceof PDFRef) {
        if (!seen.has(item) && context.lookup(item) !== undefined) {
          seen.add(item);
          queue.push(item);
        }
      } else if (item instanceof PDFDict || item instanceof PDFArray) {
        // Pushed last first, so that they are taken in their own order.
        const items = item instanceof PDFDict ? item.values() : item.asArray();
        for (let index = items.length - 1; index >= 0; index -= 1) pending.push(items[index]);
      } else if (item instanceof PDFStream) {
        pending.push(item.dict);
      }
    }
  };
  reach(context.trailerInfo.Root);
  reach(context.trailerInfo.Info);
  for (let next = 0; next < queue.length; next += 1) {
    const object = context.lookup(queue[next]) as PDFObject;
    order.push([queue[next], object]);
    reach(object);
  }
  for (const entry of context.enumerateIndirectObjects()) if (!seen.has(entry[0])) order.push(entry);
  return order;
}

/**
 * Which objects go into object streams and which stay in the file, in the
 * order they are numbered: the reading order when `inReadingOrder`, else
 * the document's own number order.
 */
function planObjects(context: PDFContext, inReadingOrder: boolean): ObjectPlan {
  const all = context.enumerateIndirectObjects();
  const renumber = !all.some(([, object]) => object instanceof PDFInvalidObject);
  const packed: IndirectObject[] = [];
  const inFile: IndirectObject[] = [];
  for (const entry of renumber && inReadingOrder ? readingOrder(context) : all) {
    const [ref, object] = entry;
    // Streams stay in the file body; so do, when the numbers are kept,
    // unparsable objects and objects of another generation.
    const stays = object instanceof PDFStream || (!renumber && ref.generationNumber !== 0);
    (stays || object instanceof PDFInvalidObject ? inFile : packed).push(entry);
  }
  return { packed, inFile, renumber };
}

/**
 * A copy of `value` whose references carry the new numbers; a reference to
 * an object the document lacks becomes null, which is what a reader takes
 * it for. Names, numbers, strings and other leaves are shared; streams
 * keep their stored bytes under a copied dictionary.
 */
function withNewNumbers(value: PDFObject, numbers: Map<PDFRef, PDFRef>, context: PDFContext): PDFObject {
  if (value instanceof PDFRef) return numbers.get(value) ?? PDFNull;
  if (value instanceof PDFDict) {
    const copy = PDFDict.withContext(context);
    for (const [key, item] of value.entries()) copy.set(key, withNewNumbers(item, numbers, context));
    return copy;
  }
  if (value instanceof PDFArray) {
    const copy = PDFArray.withContext(context);
    for (const item of value.asArray()) copy.push(withNewNumbers(item, numbers, context));
    return copy;
  }
  if (value instanceof PDFStream) {
    return PDFRawStream.of(withNewNumbers(value.dict, numbers, context) as PDFDict, value.getContents());
  }
  return value;
}

/**
 * Serialises the document with every object that may be packed in object
 * streams of up to 200 objects, each stream and the cross-reference stream
 * deflated at `flateLevel`. Streams the document holds are written as they
 * are. Not for encrypted files: packed strings would lose their own
 * encryption, so callers save those without object streams.
 */
export async function saveWithObjectStreams(pdfDoc: PDFDocument, flateLevel: number): Promise<Uint8Array> {
  await pdfDoc.flush();
  // The writer's own buffer, not a copy: a copy held the file twice at the end of the save.
  return new ObjectStreamWriter(pdfDoc.context, flateLevel).serializeToBuffer();
}
