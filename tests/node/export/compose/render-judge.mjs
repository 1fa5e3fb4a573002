// What poppler and mupdf show of a form field: page 1 rendered by each
// (pdftoppm, mutool draw) as a PPM, the dark pixels inside a widget's
// rectangle counted, and the rectangle read by tesseract.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { writeScratch } from "../support.mjs";

const DPI = 144;
const SCALE = DPI / 72;

function parsePpm(bytes) {
  const header = [];
  let at = 0;
  while (header.length < 4) {
    while (/\s/.test(String.fromCharCode(bytes[at]))) at++;
    if (bytes[at] === 0x23) {
      while (bytes[at] !== 0x0a) at++;
      continue;
    }
    let token = "";
    while (!/\s/.test(String.fromCharCode(bytes[at]))) token += String.fromCharCode(bytes[at++]);
    header.push(token);
  }
  const [magic, width, height] = header;
  if (magic !== "P6") throw new Error(`not a binary PPM: ${magic}`);
  return { width: Number(width), height: Number(height), pixels: bytes.subarray(at + 1) };
}

/** Page 1 of `path` as rendered by "poppler" or "mupdf": {width, height, pixels (RGB)}. */
export function renderFirstPage(reader, path) {
  const out = writeScratch(Buffer.alloc(0), `${reader}.ppm`);
  if (reader === "poppler") {
    execFileSync("pdftoppm", ["-r", String(DPI), "-f", "1", "-l", "1", "-singlefile", path, out.replace(/\.ppm$/, "")]);
  } else {
    execFileSync("mutool", ["draw", "-q", "-r", String(DPI), "-o", out, path, "1"], { stdio: "ignore" });
  }
  return parsePpm(readFileSync(out));
}

function pixelBox(image, rect, pageHeight, inset) {
  const x0 = Math.max(0, Math.floor((rect.x + inset) * SCALE));
  const x1 = Math.min(image.width, Math.ceil((rect.x + rect.width - inset) * SCALE));
  const y0 = Math.max(0, Math.floor((pageHeight - rect.y - rect.height + inset) * SCALE));
  const y1 = Math.min(image.height, Math.ceil((pageHeight - rect.y - inset) * SCALE));
  return { x0, x1, y0, y1 };
}

/** Dark (near-black) pixels inside `rect` (points, PDF space) of a page `pageHeight` points tall, `inset` points in from its edges. */
export function darkPixels(image, rect, pageHeight, inset = 1.5) {
  const { x0, x1, y0, y1 } = pixelBox(image, rect, pageHeight, inset);
  let count = 0;
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const at = (y * image.width + x) * 3;
      if (image.pixels[at] < 110 && image.pixels[at + 1] < 110 && image.pixels[at + 2] < 110) count++;
    }
  }
  return count;
}

/**
 * What tesseract reads inside `rect`, as one line: the crop is made black
 * on white (a pixel is ink when none of its channels is light, so a red
 * border is not), with a white margin.
 */
export function readInside(image, rect, pageHeight) {
  const { x0, x1, y0, y1 } = pixelBox(image, rect, pageHeight, 1);
  const margin = 16;
  const width = x1 - x0 + 2 * margin;
  const height = y1 - y0 + 2 * margin;
  const pixels = Buffer.alloc(width * height * 3, 255);
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const at = (y * image.width + x) * 3;
      const ink = Math.max(image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]) < 150;
      if (ink)
        pixels.fill(
          0,
          ((y - y0 + margin) * width + x - x0 + margin) * 3,
          ((y - y0 + margin) * width + x - x0 + margin) * 3 + 3,
        );
    }
  }
  const path = writeScratch(Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), pixels]), "crop.ppm");
  return execFileSync("tesseract", [path, "-", "--psm", "7"], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  }).trim();
}
