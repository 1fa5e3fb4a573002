// A chosen picture file as the data URL an image record keeps: PNG files
// as they are; JPEGs decoded with their EXIF orientation and stored
// upright; every other picture the browser can decode (GIF, WebP, BMP...)
// re-encoded as PNG, which the export can embed. Files are told apart by
// their first bytes, not their names.

import { hooks } from "../../wiring/hooks.js";
import { bytesToBase64 } from "../../bytes.js";
import { IMAGE_HEADER_SEARCH_BYTES, importSizeRefusal, readImageDimensions } from "../../render/image-dimensions.js";

/** The largest picture file the tool takes, bytes. */
export const MAX_PICTURE_FILE_BYTES = 50 * 1024 * 1024;
const PNG_SIGNATURE = Object.freeze([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const JPEG_SIGNATURE = Object.freeze([0xff, 0xd8, 0xff]);
const SNIFF_BYTES = 8;

const startsWith = (bytes, signature) => signature.every((value, index) => bytes[index] === value);

/** "png", "jpeg" or "other" by the file's first bytes. */
export function sniffPictureKind(bytes) {
  if (startsWith(bytes, PNG_SIGNATURE)) return "png";
  if (startsWith(bytes, JPEG_SIGNATURE)) return "jpeg";
  return "other";
}

/** A data URL of MIME type `type` holding `bytes`. */
export function bytesToDataUrl(bytes, type) {
  return `data:${type};base64,${bytesToBase64(bytes)}`;
}

/**
 * The data URL to store for picture `file`. Fails with "The picture
 * <name> is larger than 50 MB.", the refusal of a picture with more pixels
 * than the rendering library draws (naming its size), or the decoder's
 * "Unable to decode image: <name>" (a file that is no picture the browser
 * reads).
 */
export async function pictureFileToDataUrl(file) {
  const name = file?.name ?? "image";
  if (!(file?.size >= 0)) throw new Error(`Unable to decode image: ${name}`);
  if (file.size > MAX_PICTURE_FILE_BYTES) throw new Error(`The picture ${name} is larger than 50 MB.`);
  const head = new Uint8Array(await file.slice(0, IMAGE_HEADER_SEARCH_BYTES).arrayBuffer());
  // A PNG is kept as it is, so its size is judged from its header here.
  const size = readImageDimensions(head);
  const refusal = size && importSizeRefusal(size.width, size.height, name);
  if (refusal) throw new Error(refusal);
  const kind = sniffPictureKind(head.subarray(0, SNIFF_BYTES));
  if (kind === "png") return bytesToDataUrl(new Uint8Array(await file.arrayBuffer()), "image/png");
  const encodeAs = kind === "jpeg" ? "jpeg" : "png";
  const { data } = await hooks.decodeImageForPdfImport(file, { encodeAs });
  return bytesToDataUrl(data, `image/${encodeAs}`);
}
