// Predictor functions of LZWDecode and FlateDecode (ISO 32000-1 7.4.4.4):
// TIFF predictor 2 and the PNG predictors 10-15. The PDF library's filters
// leave these undone, and predicted bytes look like data to every caller.

import { PdfEngineError } from "../contracts/engine-error";

export const PREDICTOR_NONE = 1;
export const PREDICTOR_TIFF = 2;
const PNG_PREDICTOR_FIRST = 10;
const PNG_PREDICTOR_LAST = 15;

const PNG_FILTER_NONE = 0;
const PNG_FILTER_SUB = 1;
const PNG_FILTER_UP = 2;
const PNG_FILTER_AVERAGE = 3;
const PNG_FILTER_PAETH = 4;

const BITS_PER_BYTE = 8;
const SUPPORTED_BITS_PER_COMPONENT = new Set([1, 2, 4, 8, 16]);

/** The /DecodeParms values that shape predicted rows, defaults applied. */
export interface PredictorParameters {
  predictor: number;
  colors: number;
  bitsPerComponent: number;
  columns: number;
}

export function isPngPredictor(predictor: number): boolean {
  return predictor >= PNG_PREDICTOR_FIRST && predictor <= PNG_PREDICTOR_LAST;
}

function validate(parameters: PredictorParameters): void {
  const { predictor, colors, bitsPerComponent, columns } = parameters;
  if (predictor !== PREDICTOR_TIFF && !isPngPredictor(predictor)) {
    throw new PdfEngineError(`Unsupported stream predictor ${predictor}.`);
  }
  if (
    !Number.isInteger(colors) ||
    colors < 1 ||
    !Number.isInteger(columns) ||
    columns < 1 ||
    !SUPPORTED_BITS_PER_COMPONENT.has(bitsPerComponent)
  ) {
    throw new PdfEngineError(
      `Stream predictor ${predictor} has invalid parameters (Colors ${colors}, ` +
        `BitsPerComponent ${bitsPerComponent}, Columns ${columns}).`,
    );
  }
}

function paeth(left: number, up: number, upLeft: number): number {
  const estimate = left + up - upLeft;
  const toLeft = Math.abs(estimate - left);
  const toUp = Math.abs(estimate - up);
  const toUpLeft = Math.abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

function unfilterPngRow(type: number, row: Uint8Array, previous: Uint8Array, bytesPerPixel: number): void {
  for (let index = 0; index < row.length; index += 1) {
    const left = index >= bytesPerPixel ? row[index - bytesPerPixel] : 0;
    const up = previous[index];
    const upLeft = index >= bytesPerPixel ? previous[index - bytesPerPixel] : 0;
    switch (type) {
      case PNG_FILTER_NONE:
        break;
      case PNG_FILTER_SUB:
        row[index] = (row[index] + left) & 0xff;
        break;
      case PNG_FILTER_UP:
        row[index] = (row[index] + up) & 0xff;
        break;
      case PNG_FILTER_AVERAGE:
        row[index] = (row[index] + ((left + up) >> 1)) & 0xff;
        break;
      case PNG_FILTER_PAETH:
        row[index] = (row[index] + paeth(left, up, upLeft)) & 0xff;
        break;
      default:
        throw new PdfEngineError(`Stream uses unknown PNG predictor row type ${type}.`);
    }
  }
}

// Rows are sized by the bytes they hold, never by /Columns alone: a crafted
// width of 2^30 on a few bytes of data must not allocate gigabytes. Only
// the last row can be short, and a byte depends only on bytes at or before
// its index, so the result is the same as with full-width rows.
function decodePng(data: Uint8Array, rowLength: number, bytesPerPixel: number): Uint8Array {
  const output = new Uint8Array(data.length);
  let previous = new Uint8Array(Math.min(rowLength, data.length));
  let written = 0;
  for (let offset = 0; offset < data.length; offset += rowLength + 1) {
    const stored = data.subarray(offset + 1, offset + 1 + rowLength);
    const row = new Uint8Array(stored.length);
    row.set(stored);
    unfilterPngRow(data[offset], row, previous, bytesPerPixel);
    // A short last row yields only the bytes it holds.
    output.set(row, written);
    written += stored.length;
    previous = row;
  }
  return output.subarray(0, written);
}

function readSample(row: Uint8Array, index: number, bits: number): number {
  if (bits === BITS_PER_BYTE) return row[index];
  if (bits === 2 * BITS_PER_BYTE) return (row[index * 2] << BITS_PER_BYTE) | row[index * 2 + 1];
  const bitOffset = index * bits;
  const shift = BITS_PER_BYTE - bits - (bitOffset % BITS_PER_BYTE);
  return (row[bitOffset >> 3] >> shift) & ((1 << bits) - 1);
}

function writeSample(row: Uint8Array, index: number, bits: number, value: number): void {
  if (bits === BITS_PER_BYTE) {
    row[index] = value;
    return;
  }
  if (bits === 2 * BITS_PER_BYTE) {
    row[index * 2] = value >> BITS_PER_BYTE;
    row[index * 2 + 1] = value & 0xff;
    return;
  }
  const bitOffset = index * bits;
  const shift = BITS_PER_BYTE - bits - (bitOffset % BITS_PER_BYTE);
  const mask = ((1 << bits) - 1) << shift;
  row[bitOffset >> 3] = (row[bitOffset >> 3] & ~mask) | ((value << shift) & mask);
}

function decodeTiff(data: Uint8Array, rowLength: number, parameters: PredictorParameters): Uint8Array {
  const { colors, bitsPerComponent: bits, columns } = parameters;
  const output = new Uint8Array(data);
  const modulus = 2 ** bits;
  const samplesPerRow = colors * columns;
  for (let offset = 0; offset < output.length; offset += rowLength) {
    const row = output.subarray(offset, offset + rowLength);
    // A short last row is decoded as far as its whole samples go.
    const samples = Math.min(samplesPerRow, Math.floor((row.length * BITS_PER_BYTE) / bits));
    for (let sample = colors; sample < samples; sample += 1) {
      const value = (readSample(row, sample, bits) + readSample(row, sample - colors, bits)) % modulus;
      writeSample(row, sample, bits, value);
    }
  }
  return output;
}

/**
 * Undoes a predictor on data that a filter has already decompressed.
 * Predictor 1 answers the data unchanged. Fails on an unknown predictor,
 * invalid parameters or an unknown PNG row type, so that predicted bytes
 * never pass for decoded ones.
 */
export function applyStreamPredictor(data: Uint8Array, parameters: PredictorParameters): Uint8Array {
  if (parameters.predictor === PREDICTOR_NONE) return data;
  validate(parameters);
  const bitsPerPixel = parameters.colors * parameters.bitsPerComponent;
  const rowLength = Math.ceil((bitsPerPixel * parameters.columns) / BITS_PER_BYTE);
  if (parameters.predictor === PREDICTOR_TIFF) return decodeTiff(data, rowLength, parameters);
  return decodePng(data, rowLength, Math.max(1, Math.ceil(bitsPerPixel / BITS_PER_BYTE)));
}
