// Signatures and images on an output page: each picture embedded once per
// export and drawn over the box the editor shows, upright on a turned page
// and turned with its own rotation.

import { drawInFrame, rotationAbout } from "./frames.js";

const DEFAULT_SIZE = Object.freeze({ width: 100, height: 50 });

function embedPicture(data, asJpeg, context) {
  const cache = context.pictures;
  const key = `${asJpeg ? "jpeg" : "png"}:${data}`;
  if (!cache.has(key)) {
    const pending = asJpeg ? context.pdfDoc.embedJpg(data) : context.pdfDoc.embedPng(data);
    cache.set(key, pending);
  }
  return cache.get(key);
}

async function drawPicture(record, asJpeg, what, context) {
  const { page, PDFLib, placement, log, outputPage } = context;
  let picture;
  try {
    picture = await embedPicture(record.data, asJpeg, context);
  } catch (error) {
    log.error(`The ${what} ${record.id} on page ${outputPage} could not be embedded and is left out.`, error);
    return;
  }
  const width = (Number(record.width) || DEFAULT_SIZE.width) * placement.sx;
  const height = (Number(record.height) || DEFAULT_SIZE.height) * placement.sy;
  const left = (Number(record.x) || 0) * placement.sx;
  const bottom = (Number(record.y) || 0) * placement.sy + height;
  const matrices = [placement.frame(left, bottom)];
  const rotation = Number(record.rotation) || 0;
  if (rotation !== 0) matrices.push(rotationAbout(-rotation, width / 2, height / 2));
  drawInFrame(page, PDFLib, matrices, () => page.drawImage(picture, { x: 0, y: 0, width, height }));
}

/**
 * Draws the `signatures` (PNG) and then the `images` (JPEG when `format` is
 * "jpeg", else PNG) of one output page. `context` holds {pdfDoc, page,
 * PDFLib, placement, log, outputPage, pictures (a Map kept for the export,
 * so one picture placed many times is embedded once)}. A picture that
 * cannot be embedded is logged and skipped.
 */
export async function drawPictures(signatures, images, context) {
  for (const record of signatures) await drawPicture(record, false, "signature", context);
  for (const record of images) await drawPicture(record, record.format === "jpeg", "image", context);
}
