// Saving with object streams at the level's Flate level. The library's own
// writer packs 50 objects per stream at its default Flate level and writes
// a cross-reference stream without a predictor; larger object streams and a
// PNG-predicted cross-reference stream make the same document smaller.

import {
  PDFArray,
  PDFInvalidObject,
  PDFName,
  PDFNumber,
  PDFObjectStream,
  PDFRawStream,
  PDFRef,
  PDFStream,
  PDFTrailer,
  PDFWriter,
  type PDFContext,
  type PDFDict,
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

  private xrefStream(rows: XrefRows, size: number): PDFRawStream {
    const dict = this.createTrailerDict();
    dict.set(PDFName.of("Type"), PDFName.of("XRef"));
    dict.set(PDFName.of("Size"), PDFNumber.of(size));
    dict.set(PDFName.of("W"), this.context.obj(rows.widths) as PDFArray);
    const plain = deflateAtLevel(rows.plain, this.flateLevel);
    const predicted = deflateAtLevel(rows.predicted, this.flateLevel);
    dict.set(PDFName.of("Filter"), PDFName.of("FlateDecode"));
    if (plain.length <= predicted.length) return PDFRawStream.of(dict, plain);
    const columns = rows.widths[0] + rows.widths[1] + rows.widths[2];
    dict.set(PDFName.of("DecodeParms"), this.context.obj({ Columns: columns, Predictor: PNG_PREDICTOR_UP }));
    return PDFRawStream.of(dict, predicted);
  }

  protected override async computeBufferSize() {
    const context = this.context;
    const header = context.header;
    let size = header.sizeInBytes() + 2;
    let objectNumber = context.largestObjectNumber + 1;
    const entries = new Map<number, XrefEntry>();
    const written: IndirectObject[] = [];
    const chunks: IndirectObject[][] = [];
    const place = (entry: IndirectObject) => {
      entries.set(entry[0].objectNumber, [XREF_TYPE_IN_FILE, size, entry[0].generationNumber]);
      size += entry[0].sizeInBytes() + entry[1].sizeInBytes() + OBJECT_FRAME_BYTES;
      written.push(entry);
    };
    for (const entry of context.enumerateIndirectObjects()) {
      const [ref, object] = entry;
      // Streams, unparsable objects and objects of another generation stay
      // in the file body; everything else goes into object streams.
      if (object instanceof PDFStream || object instanceof PDFInvalidObject || ref.generationNumber !== 0) {
        place(entry);
        continue;
      }
      let chunk = chunks.at(-1);
      if (!chunk || chunk.length === OBJECTS_PER_STREAM) chunks.push((chunk = []));
      chunk.push(entry);
    }
    for (const chunk of chunks) {
      const ref = PDFRef.of(objectNumber++);
      chunk.forEach(([member], index) =>
        entries.set(member.objectNumber, [XREF_TYPE_IN_STREAM, ref.objectNumber, index]),
      );
      const packed = PDFObjectStream.withContextAndObjects(context, chunk, false);
      place([ref, this.deflated(packed.dict, packed.getUnencodedContents())]);
    }
    const xrefRef = PDFRef.of(objectNumber++);
    entries.set(xrefRef.objectNumber, [XREF_TYPE_IN_FILE, size, 0]);
    const xrefOffset = size;
    place([xrefRef, this.xrefStream(encodeXrefRows(entries, objectNumber), objectNumber)]);
    const trailer = PDFTrailer.forLastCrossRefSectionOffset(xrefOffset);
    size += trailer.sizeInBytes();
    return { size, header, indirectObjects: written, trailer };
  }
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
