// Small PDFs for the table tests, written with mutool create, and a check
// of their word positions through pdftotext -bbox-layout.

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const PAGE_WIDTH = 612;
export const PAGE_HEIGHT = 792;

/** A word drawn at baseline (x, y) in Helvetica 10. */
export interface Word { text: string; x: number; y: number }

const escapePdf = (text: string) => text.replace(/[\\()]/g, (c) => `\\${c}`);

/** Content drawing `words` and the extra operators `drawing`. */
export function pageContent(words: Word[], drawing: string[] = []): string {
  const text = words.map(({ text: str, x, y }) => `BT /Helv 10 Tf 1 0 0 1 ${x} ${y} Tm (${escapePdf(str)}) Tj ET`);
  return [...drawing, ...text].join("\n");
}

/** A PDF of one page per content stream. */
export function pdfWithPages(contents: string[]): Uint8Array {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-tables-"));
  try {
    const pages = contents.map((content, index) => {
      const name = join(folder, `page-${index}.txt`);
      writeFileSync(name, `%%MediaBox 0 0 ${PAGE_WIDTH} ${PAGE_HEIGHT}\n%%Font Helv Helvetica\n${content}\n`);
      return name;
    });
    execFileSync("mutool", ["create", "-o", join(folder, "out.pdf"), ...pages], { stdio: "ignore" });
    return new Uint8Array(readFileSync(join(folder, "out.pdf")));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** Every word pdftotext finds with its left edge and its box's bottom in PDF space ({page, text, x, bottom}). */
export function wordBoxes(bytes: Uint8Array): Array<{ page: number; text: string; x: number; bottom: number }> {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-bbox-"));
  try {
    writeFileSync(join(folder, "in.pdf"), bytes);
    const html = execFileSync("pdftotext", ["-bbox-layout", join(folder, "in.pdf"), "-"], { encoding: "utf8" });
    const words: Array<{ page: number; text: string; x: number; bottom: number }> = [];
    let page = 0;
    for (const line of html.split("\n")) {
      if (line.includes("<page ")) page += 1;
      const match = /<word xMin="([\d.]+)" yMin="[\d.]+" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)<\/word>/.exec(line);
      if (match) words.push({ page, text: decodeEntities(match[3]), x: Number(match[1]), bottom: PAGE_HEIGHT - Number(match[2]) });
    }
    return words;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

function decodeEntities(text: string): string {
  return text.replace(/&quot;/g, '"').replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&apos;/g, "'").replace(/&amp;/g, "&");
}

/** A horizontal line from x0 to x1 at y. */
export const hline = (x0: number, x1: number, y: number) => `${x0} ${y} m ${x1} ${y} l S`;
/** A vertical line at x from y0 to y1. */
export const vline = (x: number, y0: number, y1: number) => `${x} ${y0} m ${x} ${y1} l S`;

export const COLUMNS = [72, 222, 372];
export const HEADER = ["Item", "Qty", "Price"];

/** Rows of three words at the table's columns, from y downwards every `step` points. */
export function tableWords(rows: string[][], y: number, step = 20): Word[] {
  return rows.flatMap((cells, r) => cells.map((text, c) => ({ text, x: COLUMNS[c], y: y - r * step })));
}
