// A CID font's /W widths as a map from CID to width, written back in the
// compact /W form, and the /CIDSet bit set of the glyphs a font holds.

import { PdfEngineError } from "../contracts/engine-error";
import {
  PDFArray,
  PDFName,
  PDFNumber,
  PDFStream,
  type PDFContext,
  type PDFDict,
  type PDFObject,
} from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";
import { formatCount, MAX_CID_SET_BYTES, MAX_CODES_PER_RANGE, MAX_MAPPED_CODES } from "./font-limits";

const CID_SET = PDFName.of("CIDSet");
const BITS_PER_BYTE = 8;
const HIGH_BIT = 0x80;

function numberAt(array: PDFArray, index: number): number | undefined {
  if (index >= array.size()) return undefined;
  const value = array.lookup(index);
  return value instanceof PDFNumber ? value.asNumber() : undefined;
}

function isCid(value: number | undefined): value is number {
  return value !== undefined && Number.isInteger(value) && value >= 0;
}

/**
 * Reads a /W array: `c [w1 w2 ...]` gives widths to consecutive CIDs from c
 * (an element that is not a number gives none but still takes its CID),
 * `first last w` gives w to every CID of the range. Reading stops at the
 * first entry of another shape. Anything but an array gives an empty map.
 * Fails when a range spans more than 65,536 CIDs or the array assigns more
 * than 262,144 widths in all.
 */
export function parseCidWidthMap(w: PDFObject | undefined): Map<number, number> {
  const widths = new Map<number, number>();
  if (!(w instanceof PDFArray)) return widths;
  let assignments = 0;
  const assign = (cid: number, width: number): void => {
    assignments += 1;
    if (assignments > MAX_MAPPED_CODES) {
      throw new PdfEngineError(`the /W array assigns more than ${formatCount(MAX_MAPPED_CODES)} widths`);
    }
    widths.set(cid, width);
  };
  let index = 0;
  while (index < w.size()) {
    const first = numberAt(w, index);
    if (!isCid(first)) break;
    const next = index + 1 < w.size() ? w.lookup(index + 1) : undefined;
    if (next instanceof PDFArray) {
      for (let offset = 0; offset < next.size(); offset += 1) {
        const width = numberAt(next, offset);
        if (width !== undefined) assign(first + offset, width);
      }
      index += 2;
      continue;
    }
    const last = numberAt(w, index + 1);
    const width = numberAt(w, index + 2);
    if (!isCid(last) || width === undefined) break;
    if (last - first + 1 > MAX_CODES_PER_RANGE) {
      const bound = formatCount(MAX_CODES_PER_RANGE);
      throw new PdfEngineError(`the /W array has a range ${first} ${last} of more than ${bound} CIDs`);
    }
    for (let cid = first; cid <= last; cid += 1) assign(cid, width);
    index += 3;
  }
  return widths;
}

/**
 * Writes a width map as a /W array: CIDs sorted and cut into runs of
 * consecutive CIDs; a run of two or more equal widths becomes `first last
 * w`, any other run `first [w ...]`.
 */
export function buildCidWidthArray(widthMap: ReadonlyMap<number, number>, context: PDFContext): PDFArray {
  const cids = [...widthMap.keys()].sort((a, b) => a - b);
  const items: (number | number[])[] = [];
  let runStart = 0;
  while (runStart < cids.length) {
    let runEnd = runStart;
    while (runEnd + 1 < cids.length && cids[runEnd + 1] === cids[runEnd] + 1) runEnd += 1;
    const runWidths = cids.slice(runStart, runEnd + 1).map((cid) => widthMap.get(cid) as number);
    if (runWidths.length >= 2 && runWidths.every((width) => width === runWidths[0])) {
      items.push(cids[runStart], cids[runEnd], runWidths[0]);
    } else {
      items.push(cids[runStart], runWidths);
    }
    runStart = runEnd + 1;
  }
  return context.obj(items);
}

/**
 * Switches on bit `cid` (most significant bit of each byte first) of the
 * descriptor's /CIDSet, growing the set with zero bytes as needed, and
 * stores the result as a new Flate stream. Does nothing when the
 * descriptor has no /CIDSet stream or the CID is negative; answers whether
 * the set was written. Fails when the old set cannot be decoded.
 */
export function updateCidSet(descriptor: PDFDict, cid: number): boolean {
  const cidSet = descriptor.lookup(CID_SET);
  if (!(cidSet instanceof PDFStream) || !Number.isInteger(cid) || cid < 0) return false;
  const old = decodePdfStreamBytes(cidSet, { maxDecodedBytes: MAX_CID_SET_BYTES });
  const byteIndex = Math.floor(cid / BITS_PER_BYTE);
  const bits = new Uint8Array(Math.max(old.length, byteIndex + 1));
  bits.set(old);
  bits[byteIndex] |= HIGH_BIT >> (cid % BITS_PER_BYTE);
  const { context } = descriptor;
  descriptor.set(CID_SET, context.register(context.flateStream(bits)));
  return true;
}
