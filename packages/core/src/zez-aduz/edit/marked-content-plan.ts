// The marked content around the show operations a page plan changes: the
// printed-text entries of every enclosing BDC are planned away, across the
// page's /Contents array and up through the Do operations that drew a form,
// and the marked-content ids of those sequences are answered per context
// (the page's own streams, or one form), so a caller can clean the
// structure elements that describe them. The text rewrite and the
// redaction engine both plan through this module.

import {
  MARKED_CONTENT_TEXT_KEYS,
  MarkedContentNesting,
  type MarkedContentPosition,
  planMarkedContentTextRemoval,
} from "./marked-content";
import { resolveInheritedResources } from "../document/pdf-document";
import { TEXT_SHOWING_OPERATORS } from "../operations/operations";
import { PDFDict, PDFName, type PDFDocument, type PDFRef, type PDFStream } from "../streams/pdf-library";
import type { StreamPlan } from "../text/page-text-operations";

const RESOURCES = PDFName.of("Resources");
const PROPERTIES = PDFName.of("Properties");

/** A plan as this module reads it; a redaction plan also removes whole operations. */
export type MarkedContentPlan = StreamPlan & { operationIndexesToRemove?: ReadonlySet<number> };

/** The marked-content ids around changes in one context. */
export interface MarkedContentContext {
  /** The form whose own stream holds the ids; undefined for the page's content streams. */
  form?: { stream: PDFStream; ref?: PDFRef };
  ids: Set<number>;
}

/** What planning the marked content of one page gave; the BDC edits are already in its plans. */
export interface MarkedContentChangePlan {
  /** The first enclosing sequence whose shared property list carries printed text; nothing was added then. */
  refused?: { tag: string; name: string };
  contexts: MarkedContentContext[];
  /**
   * The shared property lists a changed BDC no longer names (it names a
   * text-free copy): once the streams are rewritten, a caller drops each
   * name no other content marks with, so the removed text's /ActualText
   * is not left reachable.
   */
  replacedProperties: Array<{ properties: PDFDict; names: string[] }>;
}

/** The page's sentence for a refused sequence; `what` names the text ("changed", "redacted"). */
export function sharedPropertiesReason(
  pageNumber: number,
  what: string,
  refused: { tag: string; name: string },
): string {
  return (
    `Page ${pageNumber} is unsupported: the ${what} text lies in marked content /${refused.tag}` +
    ` whose shared property list /${refused.name} carries /ActualText, /Alt or /E.`
  );
}

// The resources each plan's stream draws with: the page's inherited ones
// for page streams, a form's own /Resources or else those of its parent.
function planResources(
  pdfDoc: PDFDocument,
  pageNode: PDFDict,
  plans: readonly MarkedContentPlan[],
): (PDFDict | undefined)[] {
  const pageResources = resolveInheritedResources(pdfDoc, pageNode);
  const resources: (PDFDict | undefined)[] = [];
  plans.forEach((plan, index) => {
    const invocation = plan.entry.parentDoInvocation;
    const own = invocation ? plan.entry.stream.dict.lookup(RESOURCES) : undefined;
    resources[index] = !invocation
      ? pageResources
      : own instanceof PDFDict
        ? own
        : resources[invocation.parentStreamPlanIndex];
  });
  return resources;
}

// Text-free copies of shared property lists, made once per list and
// resources dictionary, added only when the whole page plan holds.
class PropertyListCopies {
  private readonly copies = new Map<PDFDict, Map<string, string>>();

  constructor(private readonly pdfDoc: PDFDocument) {}

  /** The name of the copy of list `name` in `resources`; undefined when the list does not resolve. */
  nameFor(resources: PDFDict | undefined, name: string): string | undefined {
    const properties = resources?.lookup(PROPERTIES);
    if (!(properties instanceof PDFDict) || !(properties.lookup(PDFName.of(name)) instanceof PDFDict)) return undefined;
    const planned = this.copies.get(properties) ?? new Map<string, string>();
    this.copies.set(properties, planned);
    const known = planned.get(name);
    if (known) return known;
    const taken = new Set([...properties.keys()].map((key) => key.decodeText()).concat([...planned.values()]));
    let copy = `${name}_plain`;
    for (let n = 2; taken.has(copy); n += 1) copy = `${name}_plain${n}`;
    planned.set(name, copy);
    return copy;
  }

  /** The /Properties dictionaries and the names of the lists copied from them. */
  replaced(): Array<{ properties: PDFDict; names: string[] }> {
    return [...this.copies].map(([properties, planned]) => ({ properties, names: [...planned.keys()] }));
  }

  /** Adds every planned copy: the list's entries without /ActualText, /Alt and /E. */
  add(): void {
    for (const [properties, planned] of this.copies) {
      for (const [name, copy] of planned) {
        const list = (properties.lookup(PDFName.of(name)) as PDFDict).clone(this.pdfDoc.context);
        for (const key of MARKED_CONTENT_TEXT_KEYS) list.delete(PDFName.of(key));
        properties.set(PDFName.of(copy), this.pdfDoc.context.register(list));
      }
    }
  }
}

function propertiesCarryText(resources: PDFDict | undefined, name: string): boolean {
  const properties = resources?.lookup(PROPERTIES);
  const list = properties instanceof PDFDict ? properties.lookup(PDFName.of(name)) : undefined;
  if (!(list instanceof PDFDict)) return true;
  return [...MARKED_CONTENT_TEXT_KEYS].some((key) => list.has(PDFName.of(key)));
}

function changedShowOperations(plan: MarkedContentPlan): number[] {
  const changed = [...plan.operationReplacements.keys(), ...(plan.operationIndexesToRemove ?? [])];
  return [...new Set(changed)].filter((index) => TEXT_SHOWING_OPERATORS.has(plan.operations[index]?.operator ?? ""));
}

function mcidOf(plan: MarkedContentPlan, operationIndex: number): number | undefined {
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
 * Adds to the page's plans the edits that cut /ActualText, /Alt and /E from
 * every BDC enclosing a changed show operation, also around the Do
 * operations that drew a changed form, and answers the /MCID of every such
 * BDC by context. A BDC that names a shared property list carrying one of
 * the keys is pointed at a copy without them, added under a new name in
 * the same /Properties ("MC0_plain"); other users of the list keep it.
 * Answers `refused` when such a list cannot be resolved; nothing is added then.
 */
export function planMarkedContentAroundChanges(
  pdfDoc: PDFDocument,
  pageNode: PDFDict,
  plans: readonly MarkedContentPlan[],
): MarkedContentChangePlan {
  const resources = planResources(pdfDoc, pageNode, plans);
  const pagePlanIndexes = plans.flatMap((plan, index) => (plan.entry.parentDoInvocation ? [] : [index]));
  // Page streams form one sequence (a sequence may close in a later
  // stream); each form use is a sequence of its own.
  const sequenceOf = (planIndex: number): number[] =>
    plans[planIndex].entry.parentDoInvocation ? [planIndex] : pagePlanIndexes;
  const changed = new Map<number[], MarkedContentPosition[]>();
  const addChange = (planIndex: number, operationIndex: number): void => {
    const sequence = sequenceOf(planIndex);
    const positions = changed.get(sequence) ?? [];
    positions.push({ streamIndex: sequence.indexOf(planIndex), operationIndex });
    changed.set(sequence, positions);
  };
  plans.forEach((plan, planIndex) => {
    for (const operationIndex of changedShowOperations(plan)) {
      addChange(planIndex, operationIndex);
      // The Do operations that drew this form, up to the page.
      for (
        let invocation = plan.entry.parentDoInvocation;
        invocation;
        invocation = plans[invocation.parentStreamPlanIndex].entry.parentDoInvocation
      ) {
        addChange(invocation.parentStreamPlanIndex, invocation.operationIndex);
      }
    }
  });
  const edits: { plan: MarkedContentPlan; operationIndex: number; source: string }[] = [];
  const copies = new PropertyListCopies(pdfDoc);
  const contexts = new Map<PDFStream | undefined, MarkedContentContext>();
  for (const [sequence, positions] of changed) {
    const streams = sequence.map((planIndex) => plans[planIndex]);
    const nesting = new MarkedContentNesting(streams);
    const removal = planMarkedContentTextRemoval(
      streams,
      nesting,
      positions,
      (streamIndex, name) => propertiesCarryText(resources[sequence[streamIndex]], name),
      (streamIndex, name) => copies.nameFor(resources[sequence[streamIndex]], name),
    );
    if (removal.refused) return { refused: removal.refused, contexts: [], replacedProperties: [] };
    for (const [streamIndex, streamEdits] of removal.edits) {
      for (const [operationIndex, source] of streamEdits)
        edits.push({ plan: streams[streamIndex], operationIndex, source });
    }
    const { entry } = streams[0];
    const key = entry.parentDoInvocation ? entry.stream : undefined;
    const context = contexts.get(key) ?? {
      ...(key ? { form: { stream: key, ...(entry.ref ? { ref: entry.ref } : {}) } } : {}),
      ids: new Set<number>(),
    };
    contexts.set(key, context);
    for (const position of positions) {
      for (const opening of nesting.enclosing(position)) {
        const mcid = mcidOf(streams[opening.streamIndex], opening.operationIndex);
        if (mcid !== undefined) context.ids.add(mcid);
      }
    }
  }
  for (const { plan, operationIndex, source } of edits) plan.operationReplacements.set(operationIndex, source);
  copies.add();
  return {
    contexts: [...contexts.values()].filter((context) => context.ids.size > 0),
    replacedProperties: copies.replaced(),
  };
}
