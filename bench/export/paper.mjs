// A 14-page paper for the export benches, built in Node: two columns of
// running text in an embedded TrueType face (subset), and on every page a
// photograph-like JPEG figure of its own, saved with object streams as
// typesetting programs write papers.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { PDFDocument } = require("pdf-lib-plus-encrypt");
const fontkit = require("@pdf-lib/fontkit");
const jpeg = require("jpeg-js");

const FACE = require.resolve("@expo-google-fonts/gelasio/400Regular/Gelasio_400Regular.ttf");
const WORDS = "the results show that a careful choice of parameters lowers the error of every method we tried".split(
  " ",
);

// A smooth picture with some noise (so that JPEG cannot squeeze it to nothing), distinct per page.
function figure(width, height, seed) {
  const data = Buffer.alloc(width * height * 4);
  let state = seed * 2654435761;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      state = (state * 1103515245 + 12345) >>> 0;
      const noise = (state >>> 24) % 24;
      const at = (y * width + x) * 4;
      data[at] = (x * 255) / width + noise;
      data[at + 1] = (y * 255) / height + noise;
      data[at + 2] = ((x + y + seed * 40) % 256) ^ noise;
      data[at + 3] = 255;
    }
  }
  return jpeg.encode({ data, width, height }, 85).data;
}

/** The paper's bytes: `pages` Letter pages (14 by default). */
export async function paperDocument(pages = 14) {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const font = await doc.embedFont(readFileSync(FACE), { subset: true });
  for (let n = 1; n <= pages; n++) {
    const page = doc.addPage([612, 792]);
    const image = await doc.embedJpg(figure(900, 600, n));
    page.drawImage(image, { x: 72, y: 440, width: 468, height: 312 });
    for (let column = 0; column < 2; column++) {
      for (let line = 0; line < 28; line++) {
        const text = Array.from({ length: 7 }, (_, k) => WORDS[(n * 7 + line * 3 + k + column) % WORDS.length]).join(
          " ",
        );
        page.drawText(text, { x: 72 + column * 240, y: 410 - line * 12.5, size: 9.5, font });
      }
    }
  }
  return doc.save({ useObjectStreams: true });
}
