// The rewrite driver's test environment and the independent readings of
// its output: pdftotext words with their boxes, every stream inflated by
// qpdf, pdffonts' font list.

import { PdfEngineError } from "../../../src/zez-aduz/contracts/engine-error";
import type { PdfNextEngineResult } from "../../../src/zez-aduz/contracts/engine-result";
import { rewritePdfTextStructurallyWithEnvironment } from "../../../src/zez-aduz/rewrite/driver";
import type { TextRewriteMatch } from "../../../src/zez-aduz/text/page-text";
import { runTool, withTempPdf } from "../support";
import { openInNode } from "../text/text-fixtures";

/** Runs the driver under Node: pdf.js's legacy build, no canvas (average widths). */
export function rewriteInNode(bytes: Uint8Array, matches: TextRewriteMatch[]): Promise<PdfNextEngineResult> {
  return rewritePdfTextStructurallyWithEnvironment(bytes, matches, {
    openPdfJsDocument: openInNode,
    getMeasureContext: () => undefined,
  });
}

/** The refusal sentence of a call that must fail with a `PdfEngineError`. */
export async function refusalOf(bytes: Uint8Array, matches: TextRewriteMatch[]): Promise<string> {
  try {
    await rewriteInNode(bytes, matches);
  } catch (error) {
    if (error instanceof PdfEngineError) return error.message;
    throw error;
  }
  throw new Error("the rewrite was expected to refuse");
}

export interface BoxedWord {
  page: number;
  text: string;
  xMin: number;
  yMin: number;
  xMax: number;
  yMax: number;
}

/** `pdftotext -bbox` words of every page, in reading order. */
export function pdftotextWords(bytes: Uint8Array): BoxedWord[] {
  const html = Buffer.from(
    withTempPdf(bytes, (path) => runTool("pdftotext", ["-bbox", "-enc", "UTF-8", path, "-"])),
    "latin1",
  ).toString("utf8");
  const words: BoxedWord[] = [];
  let page = 0;
  for (const line of html.split("\n")) {
    if (line.includes("<page ")) page += 1;
    const found = /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*)<\/word>/u.exec(line);
    if (found) {
      words.push({
        page,
        text: found[5].replace(/&amp;/gu, "&"),
        xMin: Number(found[1]),
        yMin: Number(found[2]),
        xMax: Number(found[3]),
        yMax: Number(found[4]),
      });
    }
  }
  return words;
}

/** The whole file with every stream inflated and no object streams (`qpdf --qdf`), read as Latin-1. */
export function inflatedFile(bytes: Uint8Array): string {
  return withTempPdf(bytes, (path) => {
    runTool("qpdf", ["--qdf", "--object-streams=disable", path, `${path}.qdf`]);
    return runTool("cat", [`${path}.qdf`]);
  });
}

/** True when the text shows in the inflated file as written, as a literal body or as hex of its bytes. */
export function fileShowsText(inflated: string, text: string): boolean {
  const hexText = Buffer.from(text, "latin1").toString("hex");
  return inflated.includes(text) || inflated.toLowerCase().includes(hexText);
}

/** The font names `pdffonts` lists. */
export function pdffontsNames(bytes: Uint8Array): string[] {
  const listing = withTempPdf(bytes, (path) => runTool("pdffonts", [path]));
  return listing
    .split("\n")
    .slice(2)
    .filter((line) => line.trim() !== "")
    .map((line) => line.split(/\s+/u)[0]);
}

export interface StextWord {
  text: string;
  fonts: Set<string>;
  box: [number, number, number, number];
}

/** The words of page 1 in `mutool draw -F stext`, with their fonts and boxes (points, y down). */
export function stextWords(bytes: Uint8Array, page = 1): StextWord[] {
  const xml = withTempPdf(bytes, (path) =>
    runTool("mutool", ["draw", "-q", "-F", "stext", "-o", "-", path, String(page)]),
  );
  const words: StextWord[] = [];
  let current: StextWord | undefined;
  let font = "";
  const close = (): void => {
    if (current && current.text !== "") words.push(current);
    current = undefined;
  };
  for (const line of xml.split("\n")) {
    const fontMatch = /<font name="([^"]*)"/u.exec(line);
    if (fontMatch) font = fontMatch[1];
    if (line.startsWith("</line")) close();
    const char = /<char quad="([^"]*)".* c="([^"]*)"\/>/u.exec(line);
    if (!char) continue;
    const character = char[2]
      .replace(/&#x([0-9a-f]+);/giu, (_, hex: string) => String.fromCodePoint(Number.parseInt(hex, 16)))
      .replace(/&amp;/gu, "&")
      .replace(/&quot;/gu, '"');
    if (character.trim() === "") {
      close();
      continue;
    }
    const q = char[1].split(" ").map(Number);
    const box: [number, number, number, number] = [
      Math.min(q[0], q[4]),
      Math.min(q[1], q[3]),
      Math.max(q[2], q[6]),
      Math.max(q[5], q[7]),
    ];
    current ??= { text: "", fonts: new Set(), box: [...box] };
    current.text += character;
    current.fonts.add(font);
    current.box = [
      Math.min(current.box[0], box[0]),
      Math.min(current.box[1], box[1]),
      Math.max(current.box[2], box[2]),
      Math.max(current.box[3], box[3]),
    ];
  }
  close();
  return words;
}
