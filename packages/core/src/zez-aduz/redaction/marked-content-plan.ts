// The marked content around glyphs a box removes. An enclosing BDC's
// /ActualText, /Alt or /E would still print the removed words, so they are
// planned away (tag, /MCID and the rest stay), up through the Do operations
// that drew a form; and the structure elements holding those marked-content
// ids on the page lose the same keys. A shared /Properties list carrying
// them cannot be edited for one use: the page is refused.

import {
  MARKED_CONTENT_TEXT_KEYS, MarkedContentNesting, type MarkedContentPosition, planMarkedContentTextRemoval,
} from "../edit/marked-content";
import { resolveInheritedResources } from "../document/pdf-document";
import { TEXT_SHOWING_OPERATORS } from "../operations/operations";
import { PDFArray, PDFDict, PDFName, PDFNumber, PDFRef, type PDFDocument, type PDFObject } from "../streams/pdf-library";
import type { RedactionStreamPlan } from "./page-stream-plans";

const RESOURCES = PDFName.of("Resources");
const PROPERTIES = PDFName.of("Properties");
const STRUCT_TREE_ROOT = PDFName.of("StructTreeRoot");
const KIDS = PDFName.of("K");
const PAGE = PDFName.of("Pg");
const MCID = PDFName.of("MCID");
const MAX_STRUCTURE_NODES = 200_000;

/** What the marked content of one page needs: the edits are already in its plans. */
export interface MarkedContentOutcome {
  refusal?: string;
  /** Marked-content ids of page-stream sequences around removed glyphs. */
  pageMcids: Set<number>;
}

function planResources(pdfDoc: PDFDocument, pageNode: PDFDict, plans: readonly RedactionStreamPlan[]):
  (PDFDict | undefined)[] {
  const pageResources = resolveInheritedResources(pdfDoc, pageNode);
  const resources: (PDFDict | undefined)[] = [];
  plans.forEach((plan, index) => {
    const invocation = plan.entry.parentDoInvocation;
    const own = invocation ? plan.entry.stream.dict.lookup(RESOURCES) : undefined;
    resources[index] = !invocation ? pageResources
      : own instanceof PDFDict ? own : resources[invocation.parentStreamPlanIndex];
  });
  return resources;
}

function propertiesCarryText(resources: PDFDict | undefined, name: string): boolean {
  const properties = resources?.lookup(PROPERTIES);
  const list = properties instanceof PDFDict ? properties.lookup(PDFName.of(name)) : undefined;
  if (!(list instanceof PDFDict)) return true;
  return [...MARKED_CONTENT_TEXT_KEYS].some((key) => list.has(PDFName.of(key)));
}

function mcidOf(plan: RedactionStreamPlan, operationIndex: number): number | undefined {
  const { operands, operator } = plan.operations[operationIndex];
  if (operator !== "BDC") return undefined;
  for (let index = 0; index + 1 < operands.length; index += 1) {
    const key = operands[index];
    const value = operands[index + 1];
    if (key.kind === "name" && String(key.value) === "MCID" && value.kind === "number") return Number(value.value);
  }
  return undefined;
}

/**
 * Adds to the page's plans the edits that cut the printed-text keys from
 * every BDC enclosing a masked show operation (and the Do operations that
 * drew its form). Answers the refusal for a shared property list, and the
 * page-level marked-content ids around removed glyphs.
 */
export function planMarkedContentAroundRemovals(pdfDoc: PDFDocument, pageNode: PDFDict, pageNumber: number,
  plans: readonly RedactionStreamPlan[]): MarkedContentOutcome {
  const outcome: MarkedContentOutcome = { pageMcids: new Set() };
  const resources = planResources(pdfDoc, pageNode, plans);
  const pagePlanIndexes = plans.flatMap((plan, index) => (plan.entry.parentDoInvocation ? [] : [index]));
  const sequenceOf = (planIndex: number): number[] =>
    (plans[planIndex].entry.parentDoInvocation ? [planIndex] : pagePlanIndexes);
  const changed = new Map<string, { sequence: number[]; positions: MarkedContentPosition[] }>();
  const addChange = (planIndex: number, operationIndex: number): void => {
    const sequence = sequenceOf(planIndex);
    const key = sequence.join(",");
    const entry = changed.get(key) ?? { sequence, positions: [] };
    entry.positions.push({ streamIndex: sequence.indexOf(planIndex), operationIndex });
    changed.set(key, entry);
  };
  plans.forEach((plan, planIndex) => {
    for (const operationIndex of plan.operationReplacements.keys()) {
      if (!TEXT_SHOWING_OPERATORS.has(plan.operations[operationIndex]?.operator ?? "")) continue;
      addChange(planIndex, operationIndex);
      for (let invocation = plan.entry.parentDoInvocation; invocation;
        invocation = plans[invocation.parentStreamPlanIndex].entry.parentDoInvocation) {
        addChange(invocation.parentStreamPlanIndex, invocation.operationIndex);
      }
    }
  });
  const edits: { plan: RedactionStreamPlan; operationIndex: number; source: string }[] = [];
  for (const { sequence, positions } of changed.values()) {
    const streams = sequence.map((planIndex) => plans[planIndex]);
    const nesting = new MarkedContentNesting(streams);
    const removal = planMarkedContentTextRemoval(streams, nesting, positions,
      (streamIndex, name) => propertiesCarryText(resources[sequence[streamIndex]], name));
    if (removal.refused) {
      outcome.refusal = `Page ${pageNumber} is unsupported: the redacted text lies in marked content`
        + ` /${removal.refused.tag} whose shared property list /${removal.refused.name} carries /ActualText, /Alt or /E.`;
      return outcome;
    }
    for (const [streamIndex, streamEdits] of removal.edits) {
      for (const [operationIndex, source] of streamEdits) edits.push({ plan: streams[streamIndex], operationIndex, source });
    }
    if (sequence === pagePlanIndexes) {
      for (const position of positions) {
        for (const opening of nesting.enclosing(position)) {
          const mcid = mcidOf(streams[opening.streamIndex], opening.operationIndex);
          if (mcid !== undefined) outcome.pageMcids.add(mcid);
        }
      }
    }
  }
  for (const { plan, operationIndex, source } of edits) plan.operationReplacements.set(operationIndex, source);
  return outcome;
}

function holdsMcid(kid: PDFObject | undefined, mcids: ReadonlySet<number>, pageRef: PDFRef | undefined,
  inheritedPage: PDFObject | undefined, pdfDoc: PDFDocument): boolean {
  if (kid instanceof PDFNumber) return inheritedPage === pageRef && mcids.has(kid.asNumber());
  const dict = kid instanceof PDFRef ? pdfDoc.context.lookup(kid) : kid;
  if (!(dict instanceof PDFDict)) return false;
  const mcid = dict.get(MCID);
  const page = dict.get(PAGE) ?? inheritedPage;
  return mcid instanceof PDFNumber && page === pageRef && mcids.has(mcid.asNumber());
}

/**
 * Deletes /ActualText, /Alt and /E from every structure element of the
 * page (by its /Pg, or an ancestor's) whose kids hold one of the ids.
 */
export function stripStructureTextOfMcids(pdfDoc: PDFDocument, pageRef: PDFRef | undefined,
  mcids: ReadonlySet<number>): void {
  const root = pdfDoc.catalog.lookup(STRUCT_TREE_ROOT);
  if (!(root instanceof PDFDict) || mcids.size === 0 || !pageRef) return;
  const seen = new Set<PDFDict>();
  const stack: { node: PDFDict; page: PDFObject | undefined }[] = [{ node: root, page: undefined }];
  while (stack.length > 0 && seen.size < MAX_STRUCTURE_NODES) {
    const { node, page: inherited } = stack.pop() as { node: PDFDict; page: PDFObject | undefined };
    if (seen.has(node)) continue;
    seen.add(node);
    const page = node.get(PAGE) ?? inherited;
    const raw = node.get(KIDS);
    const kids = raw instanceof PDFRef ? pdfDoc.context.lookup(raw) : raw;
    const list = kids instanceof PDFArray ? kids.asArray() : kids === undefined ? [] : [raw as PDFObject];
    if (list.some((kid) => holdsMcid(kid, mcids, pageRef, page, pdfDoc))) {
      for (const key of MARKED_CONTENT_TEXT_KEYS) node.delete(PDFName.of(key));
    }
    for (const kid of list) {
      const child = kid instanceof PDFRef ? pdfDoc.context.lookup(kid) : kid;
      if (child instanceof PDFDict && !child.has(MCID)) stack.push({ node: child, page });
    }
  }
}
