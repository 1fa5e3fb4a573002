// Independent renderers and image measures for the rasterisation and image
// tests: mutool draws a page to pixels (standing in for pdf.js, which needs
// a canvas), and ImageMagick's compare measures PSNR between renders.

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { RgbaPageRender } from "../../../src/zez-aduz/optimize/page-raster";

const POINTS_PER_INCH = 72;

function inTempFolder<T>(use: (folder: string) => T): T {
  const folder = mkdtempSync(join(tmpdir(), "zez-aduz-render-"));
  try {
    return use(folder);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** Parses a binary PAM or PPM (8-bit RGB or RGBA) into RGBA pixels. */
export function parseNetpbm(bytes: Uint8Array): RgbaPageRender {
  const text = Buffer.from(bytes.subarray(0, 256)).toString("latin1");
  let width: number;
  let height: number;
  let depth: number;
  let headerEnd: number;
  if (text.startsWith("P7")) {
    const end = text.indexOf("ENDHDR\n");
    width = Number(/WIDTH (\d+)/.exec(text)?.[1]);
    height = Number(/HEIGHT (\d+)/.exec(text)?.[1]);
    depth = Number(/DEPTH (\d+)/.exec(text)?.[1]);
    headerEnd = end + "ENDHDR\n".length;
  } else {
    const match = /^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(text);
    if (!match) throw new Error("not a PAM or PPM image");
    [width, height, depth, headerEnd] = [Number(match[1]), Number(match[2]), 3, match[0].length];
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let pixel = 0; pixel < width * height; pixel += 1) {
    const from = headerEnd + pixel * depth;
    rgba[pixel * 4] = bytes[from];
    rgba[pixel * 4 + 1] = bytes[from + 1];
    rgba[pixel * 4 + 2] = bytes[from + 2];
    rgba[pixel * 4 + 3] = depth === 4 ? bytes[from + 3] : 255;
  }
  return { width, height, rgba };
}

/** The page renderer of the Node tests: mutool draws the page at `scale` on white, annotations included. */
export async function renderWithMutool(
  pdfBytes: Uint8Array,
  pageNumber: number,
  scale: number,
): Promise<RgbaPageRender> {
  return inTempFolder((folder) => {
    const input = join(folder, "in.pdf");
    const output = join(folder, "out.pam");
    writeFileSync(input, pdfBytes);
    execFileSync(
      "mutool",
      ["draw", "-q", "-r", String(POINTS_PER_INCH * scale), "-c", "rgb", "-o", output, input, String(pageNumber)],
      { stdio: ["ignore", "ignore", "pipe"] },
    );
    return parseNetpbm(new Uint8Array(readFileSync(output)));
  });
}

/** Renders page 1 of each PDF with pdftoppm at `dpi` and answers compare's PSNR in dB (Infinity when equal). */
export function renderedPsnr(before: Uint8Array, after: Uint8Array, dpi: number, extraArgs: string[] = []): number {
  return inTempFolder((folder) => {
    const files = [before, after].map((bytes, index) => {
      const input = join(folder, `${index}.pdf`);
      writeFileSync(input, bytes);
      execFileSync(
        "pdftoppm",
        ["-r", String(dpi), "-f", "1", "-l", "1", "-singlefile", ...extraArgs, input, join(folder, `${index}`)],
        { stdio: "ignore" },
      );
      return join(folder, `${index}.ppm`);
    });
    return psnrOfFiles(files[0], files[1]);
  });
}

/** compare -metric PSNR of two image files. */
export function psnrOfFiles(left: string, right: string): number {
  let report: string;
  try {
    report = execFileSync("compare", ["-metric", "PSNR", left, right, "null:"], {
      encoding: "latin1",
      stdio: ["ignore", "pipe", "pipe"],
    });
  } catch (error) {
    report = String((error as { stderr?: string }).stderr ?? "");
  }
  const value = report.trim().split(/\s/)[0];
  if (value === "inf") return Number.POSITIVE_INFINITY;
  const number = Number.parseFloat(value);
  if (!Number.isFinite(number)) throw new Error(`compare gave no PSNR: ${report}`);
  return number;
}

/** The pixels of page 1 rendered by pdftoppm at `dpi` (with its extra arguments). */
export function popplerPixels(bytes: Uint8Array, dpi: number, extraArgs: string[] = []): RgbaPageRender {
  return inTempFolder((folder) => {
    const input = join(folder, "in.pdf");
    writeFileSync(input, bytes);
    execFileSync(
      "pdftoppm",
      ["-r", String(dpi), "-f", "1", "-l", "1", "-singlefile", ...extraArgs, input, join(folder, "page")],
      { stdio: "ignore" },
    );
    return parseNetpbm(new Uint8Array(readFileSync(join(folder, "page.ppm"))));
  });
}

/** PSNR of two renders of equal size, through compare (written as PAM files). */
export function psnrOfFilesOf(left: RgbaPageRender, right: RgbaPageRender): number {
  return inTempFolder((folder) => {
    const files = [left, right].map((render, index) => {
      const header = `P7\nWIDTH ${render.width}\nHEIGHT ${render.height}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n`;
      const path = join(folder, `${index}.pam`);
      writeFileSync(path, Buffer.concat([Buffer.from(header, "latin1"), Buffer.from(render.rgba)]));
      return path;
    });
    return psnrOfFiles(files[0], files[1]);
  });
}

/** PSNR between page `page` of two PDFs rendered by pdftoppm at `dpi`. */
export function renderedPsnrOfPage(before: Uint8Array, after: Uint8Array, page: number, dpi: number): number {
  return inTempFolder((folder) => {
    const files = [before, after].map((bytes, index) => {
      const input = join(folder, `${index}.pdf`);
      writeFileSync(input, bytes);
      execFileSync(
        "pdftoppm",
        ["-r", String(dpi), "-f", String(page), "-l", String(page), "-singlefile", input, join(folder, `${index}`)],
        { stdio: "ignore" },
      );
      return join(folder, `${index}.ppm`);
    });
    return psnrOfFiles(files[0], files[1]);
  });
}
