// Putting rewritten content in place: a planned stream's new source becomes
// a new Flate stream at the old stream's place, and a form drawn more than
// once gets a private copy for the one use whose text changes.

import { PdfEngineError } from "../contracts/engine-error";
import { buildReplacementFlateStream } from "../edit/content-stream-splice";
import { PDFName, type PDFDocument, type PDFRef } from "../streams/pdf-library";
import type { StreamPlan } from "../text/page-text-operations";

export const LOST_PARENT_DO_MESSAGE = "zez-aduz text rewrite lost the parent Do operation for a reused Form XObject.";
export const MISSING_DO_NAME_MESSAGE = "Do operator is missing its XObject name operand.";

const FORM_COPY_SUFFIX = "__pdfNext";
const EMPTY_FORM_NAME = "Fx";

/**
 * Replaces the planned stream by a new Flate stream holding `nextSource`
 * (Latin-1 bytes) and every entry of the old stream dictionary except its
 * encoding entries. A stream reached through a reference is assigned to
 * that reference; otherwise the new stream is registered and takes the
 * old one's place in the /Contents array, the XObject dictionary or the
 * page's /Contents.
 */
export function replacePageContentStream(pdfDoc: PDFDocument, streamPlan: StreamPlan, nextSource: string): void {
  const { context } = pdfDoc;
  const { entry } = streamPlan;
  const stream = buildReplacementFlateStream(context, entry.stream.dict, nextSource);
  if (entry.ref) {
    context.assign(entry.ref, stream);
    return;
  }
  const ref = context.register(stream);
  const { container } = entry;
  if (container.kind === "array") container.array.set(container.index, ref);
  else if (container.kind === "xobject") container.xObjectDict.set(PDFName.of(container.name), ref);
  else container.page.set(PDFName.of("Contents"), ref);
}

function copyName(xObjectNames: ReadonlySet<string>, oldName: string): string {
  const base = (oldName.startsWith("/") ? oldName.slice(1) : oldName) || EMPTY_FORM_NAME;
  for (let counter = 1; ; counter += 1) {
    const candidate = `${base}${FORM_COPY_SUFFIX}${counter}`;
    if (!xObjectNames.has(candidate)) return candidate;
  }
}

/**
 * Gives the form of `streamPlans[streamPlanIndex]` a private copy: a new
 * Flate stream holding the form's source and its dictionary (encoding
 * entries dropped), entered in the same XObject dictionary under the old
 * name followed by "__pdfNext" and the first free counter from 1. The
 * parent's Do is planned to draw the copy, and the plan now refers to the
 * copy, so its rewrite lands there and every other use keeps the original.
 * Fails when the invoking Do is no longer in the parent plan or has no name.
 */
export function ensureUniqueFormUseForRewrite(
  pdfDoc: PDFDocument,
  streamPlans: StreamPlan[],
  streamPlanIndex: number,
): void {
  const plan = streamPlans[streamPlanIndex];
  const invocation = plan.entry.parentDoInvocation;
  const parent = invocation ? streamPlans[invocation.parentStreamPlanIndex] : undefined;
  const doOperation = parent?.operations[invocation?.operationIndex ?? -1];
  if (!invocation || !parent || doOperation?.operator !== "Do") throw new PdfEngineError(LOST_PARENT_DO_MESSAGE);
  const nameOperand = doOperation.operands[doOperation.operands.length - 1];
  if (nameOperand?.kind !== "name") {
    throw new PdfEngineError(MISSING_DO_NAME_MESSAGE, {
      ...(parent.entry.ref ? { objectRef: parent.entry.ref.toString() } : {}),
      offset: doOperation.start,
    });
  }
  const { xObjectDict } = invocation;
  const names = new Set(xObjectDict.keys().map((key) => key.decodeText()));
  const name = copyName(names, invocation.name);
  const stream = buildReplacementFlateStream(pdfDoc.context, plan.entry.stream.dict, plan.decodedSource);
  const ref: PDFRef = pdfDoc.context.register(stream);
  xObjectDict.set(PDFName.of(name), ref);
  const doSource = parent.decodedSource.slice(doOperation.start, doOperation.end);
  const nameStart = nameOperand.start - doOperation.start;
  const nameEnd = nameOperand.end - doOperation.start;
  parent.operationReplacements.set(
    invocation.operationIndex,
    `${doSource.slice(0, nameStart)}/${name}${doSource.slice(nameEnd)}`,
  );
  plan.entry = {
    ...plan.entry,
    stream,
    ref,
    formUseKey: `${ref.objectNumber}:${ref.generationNumber}`,
    parentDoInvocation: { ...invocation, name },
    container: { kind: "xobject", xObjectDict, name },
  };
}
