// Links, named destinations and bookmarks carried into a document whose
// pages were cut, reordered or copied from other documents (export,
// split, merge, append). Whatever leads to a kept page is rewritten to
// lead to that page of the output; a link, named destination or bookmark
// whose page is gone is dropped (a bookmark with kept children stays as a
// title without an action). Works on the pdf-lib namespace it is given.

import { destinationTarget, navigationOf, readNamedDestinations } from "./destinations.js";
import { readOutline, writeOutline } from "./outline.js";

function isLink(dict, PDFLib) {
  return dict?.get(PDFLib.PDFName.of("Subtype")) === PDFLib.PDFName.of("Link");
}

function annotsOf(page, PDFLib) {
  return page.node.lookupMaybe(PDFLib.PDFName.of("Annots"), PDFLib.PDFArray);
}

/**
 * Prepares `source` for having its pages copied into another document.
 * pdf-lib copies everything an annotation references, so a link leading
 * to another page (or an annotation's /P naming its page) would drag a
 * copy of that page into the output, outside its page tree. Every link
 * that leads to a page of `source` gets the destination [page index,
 * view...] instead (the page as a number), which carryNavigation turns
 * back into a page of the output; /P entries are removed (they are
 * optional). Changes `source` in place; running it again changes nothing.
 */
export function detachLinkDestinations(source, PDFLib) {
  const { PDFArray, PDFDict, PDFName, PDFNumber } = PDFLib;
  const { context } = source;
  const pages = source.getPages();
  const indexOf = new Map(pages.map((page, index) => [page.ref, index]));
  const names = readNamedDestinations(source, PDFLib);
  for (const page of pages) {
    const annots = annotsOf(page, PDFLib);
    for (let index = 0; annots && index < annots.size(); index++) {
      const annot = annots.lookupMaybe(index, PDFDict);
      if (!annot) continue;
      annot.delete(PDFName.of("P"));
      if (!isLink(annot, PDFLib)) continue;
      const navigation = navigationOf(annot, context, PDFLib);
      if (navigation.kind !== "goto") continue;
      const target = destinationTarget(source, navigation.dest, names, PDFLib);
      const pageIndex = target?.page ? indexOf.get(target.page) : undefined;
      if (!target || pageIndex === undefined) continue;
      const detached = PDFArray.withContext(context);
      detached.push(PDFNumber.of(pageIndex));
      for (const item of target.view) detached.push(item);
      annot.set(PDFName.of("Dest"), detached);
      annot.delete(PDFName.of("A"));
    }
  }
}

/**
 * One input of carryNavigation.
 * @typedef {object} NavigationInput
 * @property {any} doc the document the pages came from (the output itself for an export)
 * @property {any[]} pages the references of every page `doc` had, in order
 * @property {Map<any, any>} pageMap reference of a page of `doc` → reference of its output page (kept pages only)
 * @property {any[]} outputPages the output's pages that came from `doc` (pdf-lib pages)
 * @property {boolean} [sameDocument] `doc` is the output (nothing is copied)
 * @property {string} [title] the bookmarks of `doc` go under one top-level bookmark of this title
 */

// Where a destination of `input` leads in the output: {state "kept",
// page, view}, {state "gone"} when its page is not in the output, or
// {state "unknown"} when it names no page of the input at all.
function outputTarget(input, dest, context, PDFLib) {
  const target = destinationTarget({ context }, dest, input.names, PDFLib);
  if (!target) return { state: "unknown" };
  const source = target.page ?? input.pages[target.pageIndex];
  if (!source || !input.pageSet.has(source)) return { state: "unknown" };
  const page = input.pageMap.get(source);
  return page ? { state: "kept", page, view: target.view, moved: page !== source || !target.page } : { state: "gone" };
}

function explicitDestination(output, target, PDFLib) {
  const array = PDFLib.PDFArray.withContext(output.context);
  array.push(target.page);
  for (const item of target.view) array.push(item.clone());
  return array;
}

// The links on the output pages of `input`: rewritten when their page
// moved to another object, removed when it is gone.
function carryLinks(output, input, PDFLib) {
  const { PDFDict, PDFName } = PDFLib;
  for (const page of input.outputPages) {
    const annots = annotsOf(page, PDFLib);
    for (let index = (annots?.size() ?? 0) - 1; index >= 0; index--) {
      const annot = annots.lookupMaybe(index, PDFDict);
      if (!isLink(annot, PDFLib)) continue;
      const navigation = navigationOf(annot, output.context, PDFLib);
      if (navigation.kind !== "goto") continue;
      const target = outputTarget(input, navigation.dest, output.context, PDFLib);
      if (target.state === "gone") annots.remove(index);
      else if (target.state === "kept" && target.moved) {
        annot.set(PDFName.of("Dest"), explicitDestination(output, target, PDFLib));
        annot.delete(PDFName.of("A"));
      }
    }
  }
}

// The named destinations of every input that lead to a kept page, each
// name once (the first input that has it wins).
function keptNames(output, inputs, PDFLib) {
  const kept = new Map();
  for (const input of inputs) {
    for (const [key, { name, array }] of input.names) {
      if (kept.has(key)) continue;
      const target = outputTarget(input, array, input.doc.context, PDFLib);
      if (target.state === "kept")
        kept.set(key, { name: name.clone(), array: explicitDestination(output, target, PDFLib) });
    }
  }
  return kept;
}

// Writes `kept` as the output's destinations: string names in a one-level
// /Names /Dests tree (sorted, as a name tree must be), name objects in the
// /Dests dictionary; the other trees of /Names stay.
function writeNames(output, kept, PDFLib) {
  const { PDFDict, PDFName } = PDFLib;
  const { context, catalog } = output;
  const strings = [...kept].filter(([key]) => key.startsWith("s:")).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  const names = [...kept].filter(([key]) => key.startsWith("n:"));
  const nameDict = catalog.lookupMaybe(PDFName.of("Names"), PDFDict);
  if (strings.length > 0) {
    const pairs = context.obj([]);
    for (const [, { name, array }] of strings) {
      pairs.push(name);
      pairs.push(array);
    }
    const tree = context.obj({ Names: pairs, Limits: [strings[0][1].name, strings.at(-1)[1].name] });
    const holder = nameDict ?? context.obj({});
    holder.set(PDFName.of("Dests"), context.register(tree));
    if (!nameDict) catalog.set(PDFName.of("Names"), context.register(holder));
  } else if (nameDict) {
    nameDict.delete(PDFName.of("Dests"));
    if (nameDict.keys().length === 0) catalog.delete(PDFName.of("Names"));
  }
  if (names.length > 0) {
    const dests = context.obj({});
    for (const [, { name, array }] of names) dests.set(name, array);
    catalog.set(PDFName.of("Dests"), context.register(dests));
  } else catalog.delete(PDFName.of("Dests"));
}

// The bookmarks of `items` (read from `input`) as an outline plan (see
// writeOutline).
function planItems(output, input, items, copy, PDFLib) {
  const plan = [];
  for (const item of items) {
    const kids = planItems(output, input, item.kids, copy, PDFLib);
    const entry = { copyFrom: { dict: item.dict, copy }, open: item.open, kids };
    const navigation = navigationOf(item.dict, input.doc.context, PDFLib);
    if (navigation.kind === "goto") {
      const target = outputTarget(input, navigation.dest, input.doc.context, PDFLib);
      if (target.state === "kept") entry.dest = explicitDestination(output, target, PDFLib);
      else if (kids.length === 0) continue;
    } else if (navigation.kind === "other") entry.action = copy(navigation.action);
    plan.push(entry);
  }
  return plan;
}

function outlinePlan(output, input, PDFLib) {
  const copy = input.sameDocument
    ? (object) => object
    : (() => {
        const copier = PDFLib.PDFObjectCopier.for(input.doc.context, output.context);
        return (object) => copier.copy(object);
      })();
  const plan = planItems(output, input, input.outline, copy, PDFLib);
  if (!input.title || plan.length === 0) return plan;
  const first = input.outputPages[0];
  const group = { title: PDFLib.PDFHexString.fromText(input.title), open: true, kids: plan };
  if (first) group.dest = output.context.obj([first.ref, PDFLib.PDFName.of("Fit")]);
  return [group];
}

// An export's opening destination that leads to a deleted page is dropped.
function carryOpenAction(output, input, PDFLib) {
  const { PDFArray, PDFDict, PDFName } = PDFLib;
  const { context, catalog } = output;
  const open = context.lookup(catalog.get(PDFName.of("OpenAction")));
  let dest = open instanceof PDFArray ? open : undefined;
  if (open instanceof PDFDict) {
    const navigation = navigationOf(context.obj({ A: open }), context, PDFLib);
    if (navigation.kind === "goto") dest = navigation.dest;
  }
  if (dest && outputTarget(input, dest, context, PDFLib).state === "gone") catalog.delete(PDFName.of("OpenAction"));
}

/**
 * Carries the links, named destinations and bookmarks of `inputs` (see
 * NavigationInput) into `output`, whose pages are already in place. The
 * output's outline and destinations are replaced by those built here, in
 * input order. Inputs whose pages were copied must have gone through
 * detachLinkDestinations before the copy.
 * @param {any} output
 * @param {NavigationInput[]} inputs
 * @param {any} PDFLib
 */
export function carryNavigation(output, inputs, PDFLib) {
  const read = inputs.map((input) => ({
    ...input,
    pageSet: new Set(input.pages),
    names: readNamedDestinations(input.doc, PDFLib),
    outline: readOutline(input.doc, PDFLib),
  }));
  for (const input of read) carryLinks(output, input, PDFLib);
  for (const input of read) if (input.sameDocument) carryOpenAction(output, input, PDFLib);
  writeNames(output, keptNames(output, read, PDFLib), PDFLib);
  writeOutline(
    output,
    read.flatMap((input) => outlinePlan(output, input, PDFLib)),
    PDFLib,
  );
}
