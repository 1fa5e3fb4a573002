// The rewrite of a whole document for the edit tests, standing in for the
// driver: items, walks and alignments of every page, the occurrences'
// mutations and carry-over, each page rewritten, the changed streams
// spliced and stored back with the PDF library. Also a measuring context
// with the standard Helvetica metrics, and `pdftotext -bbox` words.

import { Encodings, Font, FontNames } from "@pdf-lib/standard-fonts";
import {
  buildMeasurementProfile,
  type MeasureContextProvider,
  type TextMeasureContext,
} from "../../../src/zez-aduz/edit/measure";
import {
  mutationsOverlap,
  planOccurrenceMutations,
  recordCarryOverDeltas,
} from "../../../src/zez-aduz/edit/occurrence-plan";
import { rewriteAlignedPageText } from "../../../src/zez-aduz/edit/page-rewrite";
import type { TextMutation } from "../../../src/zez-aduz/edit/replacement-partition";
import { latin1StringToBytes } from "../../../src/zez-aduz/syntax/latin1";
import { PDFDocument, PDFName, type PDFDict } from "../../../src/zez-aduz/streams/pdf-library";
import { collectAlignedOccurrences } from "../../../src/zez-aduz/text/aligned-occurrences";
import { alignPageText, type PageAlignment } from "../../../src/zez-aduz/text/page-alignment";
import type { TextRewriteMatch } from "../../../src/zez-aduz/text/page-text";
import { collectPageTextOperations, type StreamPlan } from "../../../src/zez-aduz/text/page-text-operations";
import { collectSourceTextItems } from "../../../src/zez-aduz/text/source-text-items";
import { runTool, withTempPdf } from "../support";
import { openInNode } from "../text/text-fixtures";

const helvetica = Font.load(FontNames.Helvetica);

/** The width of Latin text in Helvetica at `size`, from its published glyph widths. */
export function helveticaWidth(text: string, size: number): number {
  let thousandths = 0;
  for (const character of text) {
    const codePoint = character.codePointAt(0) ?? 0;
    // Characters outside Helvetica's encoding measure as a typical 500-unit glyph.
    if (!Encodings.WinAnsi.canEncodeUnicodeCodePoint(codePoint)) thousandths += 500;
    else
      thousandths += Number(helvetica.getWidthOfGlyph(Encodings.WinAnsi.encodeUnicodeCodePoint(codePoint).name) ?? 0);
  }
  return (thousandths * size) / 1000;
}

/** A measuring context that measures every family in Helvetica's published widths, as a canvas would. */
export function helveticaMeasureContext(): TextMeasureContext {
  return {
    font: "10px sans-serif",
    measureText(text: string) {
      const size = Number.parseFloat(this.font);
      return { width: helveticaWidth(text, size) };
    },
  };
}

export const measureInHelvetica: MeasureContextProvider = helveticaMeasureContext;

/** The stream's source with every planned replacement spliced in, by operation. */
export function spliceReplacements(plan: StreamPlan): string {
  const indexes = [...plan.operationReplacements.keys()].sort((left, right) => right - left);
  let source = plan.decodedSource;
  for (const index of indexes) {
    const operation = plan.operations[index];
    source = source.slice(0, operation.start) + plan.operationReplacements.get(index) + source.slice(operation.end);
  }
  return source;
}

export interface RewriteOutcome {
  bytes: Uint8Array;
  reasons: string[];
  warnings: string[];
  alignments: PageAlignment[];
}

function storeStream(pdfDoc: PDFDocument, plan: StreamPlan, source: string): void {
  const { entry } = plan;
  const stream = pdfDoc.context.flateStream(latin1StringToBytes(source));
  for (const [key, value] of entry.stream.dict.entries()) {
    if (!["Filter", "Length", "DecodeParms"].includes(key.asString().slice(1))) stream.dict.set(key, value);
  }
  if (entry.ref) pdfDoc.context.assign(entry.ref, stream);
  else if (entry.container.kind === "array")
    entry.container.array.set(entry.container.index, pdfDoc.context.register(stream));
  else if (entry.container.kind === "direct")
    entry.container.page.set(PDFName.of("Contents"), pdfDoc.context.register(stream));
  else (entry.container.xObjectDict as PDFDict).set(PDFName.of(entry.container.name), pdfDoc.context.register(stream));
}

/** Rewrites every occurrence of the matches in the document; reasons instead of bytes when refused. */
export async function rewriteDocument(
  bytes: Uint8Array,
  matches: TextRewriteMatch[],
  getContext: MeasureContextProvider = measureInHelvetica,
): Promise<RewriteOutcome> {
  const items = await collectSourceTextItems(bytes, openInNode);
  const pdfDoc = await PDFDocument.load(bytes);
  const reasons: string[] = [];
  const warnings: string[] = [];
  const alignments: PageAlignment[] = [];
  pdfDoc.getPages().forEach((page, index) => {
    const walk = collectPageTextOperations(page, index + 1);
    if (walk.reason) reasons.push(walk.reason);
    const outcome = alignPageText(index + 1, items, walk, matches, {
      calibrate: (group) => buildMeasurementProfile(group, getContext).calibration,
    });
    if (outcome.reason) reasons.push(outcome.reason);
    if (outcome.alignment) alignments.push(outcome.alignment);
  });
  const { occurrences } = collectAlignedOccurrences(alignments, matches);
  for (const alignment of alignments) {
    const mutations: TextMutation[] = [];
    const carryOver = new Map<number, number>();
    for (const occurrence of occurrences.filter((found) => found.pageNumber === alignment.pageNumber)) {
      const planned = planOccurrenceMutations(
        alignment,
        occurrence,
        matches[occurrence.queryIndex].replacement,
        getContext,
      );
      if (planned.some((mutation) => mutations.some((other) => mutationsOverlap(mutation, other)))) {
        reasons.push(`overlap on page ${alignment.pageNumber}`);
        continue;
      }
      mutations.push(...planned);
      recordCarryOverDeltas(alignment, planned, carryOver);
    }
    if (mutations.length === 0) continue;
    const reason = rewriteAlignedPageText(alignment, mutations, carryOver, warnings);
    if (reason) reasons.push(reason);
    else
      for (const plan of alignment.streamPlans)
        if (plan.operationReplacements.size > 0) storeStream(pdfDoc, plan, spliceReplacements(plan));
  }
  return { bytes: await pdfDoc.save({ useObjectStreams: false }), reasons, warnings, alignments };
}

export interface BoxedWord {
  text: string;
  xMin: number;
  yMin: number;
  xMax: number;
}

/** The words `pdftotext -bbox` finds on a page, in its order. */
export function pdftotextWords(bytes: Uint8Array, page = 1): BoxedWord[] {
  const html = withTempPdf(bytes, (path) =>
    runTool("pdftotext", ["-bbox", "-f", String(page), "-l", String(page), "-enc", "UTF-8", path, "-"]),
  );
  const decoded = Buffer.from(html, "latin1").toString("utf8");
  return [
    ...decoded.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<\/word>/gu),
  ].map((match) => ({ text: match[4], xMin: Number(match[1]), yMin: Number(match[2]), xMax: Number(match[3]) }));
}

/** Every content stream of the file, inflated, as `mutool show -b` prints it, joined. */
export function inflatedStreams(bytes: Uint8Array): string {
  return withTempPdf(bytes, (path) => {
    const objects = runTool("mutool", ["show", path, "grep"]);
    const numbers = [...objects.matchAll(/^(\d+) 0 obj.*\/Length/gmu)].map((match) => match[1]);
    return numbers.map((number) => runTool("mutool", ["show", "-b", path, number])).join("\n");
  });
}
