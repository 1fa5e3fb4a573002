// Whether what a stretch of content paints through its resources (forms
// by Do, tiling patterns by scn and SCN) shows text or is optional
// content, followed through nested forms and patterns. Text inside a
// raster would be lost to selection and search, and optional content
// would be baked in as the default view shows it, so such a stretch is
// never rasterised.

import { parseContentStreamOperationList } from "../operations/operation-list";
import { decodePdfStreamBytes } from "../streams/stream-filters";
import { latin1BytesToString } from "../syntax/latin1";
import { KIND_NAME } from "../syntax/token-store";
import { PDFDict, PDFName, PDFStream, type PDFObject } from "../streams/pdf-library";
import { paintsText } from "./raster-run";

// Deeper nesting is not followed and counts as showing text.
const MAX_PAINT_NESTING = 8;
// Streams read in one check; past this the answer is "shows text".
const MAX_PAINTED_STREAMS = 256;

interface Walk {
  seen: Set<PDFStream>;
  budget: number;
}

function namesPainted(source: string): { xObjects: string[]; patterns: string[]; text: boolean } {
  const list = parseContentStreamOperationList(source);
  const xObjects: string[] = [];
  const patterns: string[] = [];
  for (let index = 0; index < list.count; index += 1) {
    const operator = list.operatorOf(index);
    if (operator !== "Do" && operator !== "scn" && operator !== "SCN") continue;
    const count = list.operandCountOf(index);
    if (count === 0) continue;
    const token = list.operandTokenOf(index, count - 1);
    if (list.tokens.kindCodeOf(token) !== KIND_NAME) continue;
    (operator === "Do" ? xObjects : patterns).push(String(list.tokens.valueOf(token)));
  }
  return { xObjects, patterns, text: paintsText(list) };
}

function lookupIn(resources: PDFDict | undefined, category: string, name: string): PDFObject | undefined {
  const dict = resources?.lookup(PDFName.of(category));
  return dict instanceof PDFDict ? dict.lookup(PDFName.of(name)) : undefined;
}

function streamShowsText(stream: PDFStream, inherited: PDFDict | undefined, depth: number, walk: Walk): boolean {
  if (walk.seen.has(stream)) return false;
  if (stream.dict.has(PDFName.of("OC"))) return true;
  walk.seen.add(stream);
  walk.budget -= 1;
  if (depth > MAX_PAINT_NESTING || walk.budget < 0) return true;
  let painted: ReturnType<typeof namesPainted>;
  try {
    painted = namesPainted(latin1BytesToString(decodePdfStreamBytes(stream)));
  } catch {
    return true;
  }
  if (painted.text) return true;
  const own = stream.dict.lookup(PDFName.of("Resources"));
  const resources = own instanceof PDFDict ? own : inherited;
  return namesShowText(resources, painted.xObjects, painted.patterns, depth + 1, walk);
}

function namesShowText(
  resources: PDFDict | undefined,
  xObjects: readonly string[],
  patterns: readonly string[],
  depth: number,
  walk: Walk,
): boolean {
  for (const name of xObjects) {
    const target = lookupIn(resources, "XObject", name);
    if (
      target instanceof PDFStream &&
      target.dict.lookup(PDFName.of("Subtype")) === PDFName.of("Form") &&
      streamShowsText(target, resources, depth, walk)
    )
      return true;
  }
  for (const name of patterns) {
    const target = lookupIn(resources, "Pattern", name);
    // Shading patterns are dictionaries and paint no text; tiling patterns are streams.
    if (target instanceof PDFStream && streamShowsText(target, resources, depth, walk)) return true;
  }
  return false;
}

/**
 * True when a form drawn by one of `xObjectNames`, or a tiling pattern
 * named by `patternNames`, looked up in `resources`, shows text or carries
 * /OC, directly or through the forms and patterns it paints in turn. A stream that
 * cannot be decoded, nesting deeper than 8, or more than 256 streams,
 * count as showing text. Names that resolve to nothing paint nothing.
 */
export function paintedResourcesForbidRaster(
  resources: PDFDict | undefined,
  xObjectNames: readonly string[],
  patternNames: readonly string[],
): boolean {
  return namesShowText(resources, xObjectNames, patternNames, 1, { seen: new Set(), budget: MAX_PAINTED_STREAMS });
}
