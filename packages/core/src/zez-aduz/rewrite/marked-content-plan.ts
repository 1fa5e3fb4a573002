// The marked content around the show operations a page plan changes: the
// printed-text entries of every enclosing BDC are planned away, across the
// page's /Contents array and up through the Do operations that drew a form.

import {
  MARKED_CONTENT_TEXT_KEYS, MarkedContentNesting, type MarkedContentPosition, planMarkedContentTextRemoval,
} from "../edit/marked-content";
import { TEXT_SHOWING_OPERATORS } from "../operations/operations";
import { resolveInheritedResources } from "../document/pdf-document";
import { PDFDict, PDFName, type PDFDocument } from "../streams/pdf-library";
import type { StreamPlan } from "../text/page-text-operations";

const RESOURCES = PDFName.of("Resources");
const PROPERTIES = PDFName.of("Properties");

// The resources each plan's stream draws with: the page's inherited ones
// for page streams, a form's own /Resources or else those of its parent.
function planResources(pdfDoc: PDFDocument, pageNode: PDFDict, plans: readonly StreamPlan[]):
  (PDFDict | undefined)[] {
  const pageResources = resolveInheritedResources(pdfDoc, pageNode);
  const resources: (PDFDict | undefined)[] = [];
  plans.forEach((plan, index) => {
    const invocation = plan.entry.parentDoInvocation;
    if (!invocation) {
      resources[index] = pageResources;
      return;
    }
    const own = plan.entry.stream.dict.lookup(RESOURCES);
    resources[index] = own instanceof PDFDict ? own : resources[invocation.parentStreamPlanIndex];
  });
  return resources;
}

function propertiesCarryText(resources: PDFDict | undefined, name: string): boolean {
  const properties = resources?.lookup(PROPERTIES);
  const list = properties instanceof PDFDict ? properties.lookup(PDFName.of(name)) : undefined;
  if (!(list instanceof PDFDict)) return true;
  return [...MARKED_CONTENT_TEXT_KEYS].some((key) => list.has(PDFName.of(key)));
}

function changedShowOperations(plan: StreamPlan): number[] {
  return [...plan.operationReplacements.keys()]
    .filter((index) => TEXT_SHOWING_OPERATORS.has(plan.operations[index]?.operator ?? ""));
}

/**
 * Adds to the page's plans the edits that cut /ActualText, /Alt and /E from
 * every BDC enclosing a changed show operation, also around the Do
 * operations that drew a changed form. Answers a reason when such a BDC
 * names a shared property list that carries one of them (or cannot be
 * resolved); nothing is added then.
 */
export function planMarkedContentAroundChanges(pdfDoc: PDFDocument, pageNode: PDFDict, pageNumber: number,
  plans: readonly StreamPlan[]): string | undefined {
  const resources = planResources(pdfDoc, pageNode, plans);
  const pagePlanIndexes = plans.flatMap((plan, index) => (plan.entry.parentDoInvocation ? [] : [index]));
  // Page streams form one sequence (a sequence may close in a later
  // stream); each form use is a sequence of its own.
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
    for (const operationIndex of changedShowOperations(plan)) {
      addChange(planIndex, operationIndex);
      // The Do operations that drew this form, up to the page.
      for (let invocation = plan.entry.parentDoInvocation; invocation;
        invocation = plans[invocation.parentStreamPlanIndex].entry.parentDoInvocation) {
        addChange(invocation.parentStreamPlanIndex, invocation.operationIndex);
      }
    }
  });
  const edits: { plan: StreamPlan; operationIndex: number; source: string }[] = [];
  for (const { sequence, positions } of changed.values()) {
    const streams = sequence.map((planIndex) => plans[planIndex]);
    const removal = planMarkedContentTextRemoval(streams, new MarkedContentNesting(streams), positions,
      (streamIndex, name) => propertiesCarryText(resources[sequence[streamIndex]], name));
    if (removal.refused) {
      return `Page ${pageNumber} is unsupported: the changed text lies in marked content /${removal.refused.tag}`
        + ` whose shared property list /${removal.refused.name} carries /ActualText, /Alt or /E.`;
    }
    for (const [streamIndex, streamEdits] of removal.edits) {
      for (const [operationIndex, source] of streamEdits) edits.push({ plan: streams[streamIndex], operationIndex, source });
    }
  }
  for (const { plan, operationIndex, source } of edits) plan.operationReplacements.set(operationIndex, source);
  return undefined;
}
