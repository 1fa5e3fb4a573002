// The document outline (bookmarks): read from a loaded document into plain
// items, and written into a document as a new outline tree.

// An outline deeper or larger than this is read no further (a damaged
// /First or /Next chain that loops, or a hostile file, must not hang).
const MAX_OUTLINE_DEPTH = 64;
const MAX_OUTLINE_ITEMS = 100000;

/**
 * The outline items of `doc`: [{dict (the item's dictionary), open
 * (whether its children show), kids}], in reading order. Empty when the
 * document has none. A loop in the /Next or /First chains ends the list
 * at the repeated item.
 */
export function readOutline(doc, PDFLib) {
  const { PDFDict, PDFName, PDFNumber } = PDFLib;
  const { context, catalog } = doc;
  const root = catalog.lookupMaybe(PDFName.of("Outlines"), PDFDict);
  if (!root) return [];
  const seen = new Set([root]);
  let budget = MAX_OUTLINE_ITEMS;
  const itemsOf = (parent, depth) => {
    const items = [];
    if (depth > MAX_OUTLINE_DEPTH) return items;
    let current = context.lookup(parent.get(PDFName.of("First")));
    while (current instanceof PDFDict && !seen.has(current) && budget > 0) {
      seen.add(current);
      budget--;
      const count = context.lookup(current.get(PDFName.of("Count")));
      const open = count instanceof PDFNumber && count.asNumber() > 0;
      items.push({ dict: current, open, kids: itemsOf(current, depth + 1) });
      current = context.lookup(current.get(PDFName.of("Next")));
    }
    return items;
  };
  return itemsOf(root, 0);
}

// Entries of a source item kept in its copy: the title, colour and style.
const COPIED_KEYS = ["Title", "C", "F"];

// Links `children` (registered items) below `parentRef`, recursively.
function linkChildren(parentRef, parent, children, PDFLib) {
  const { PDFName } = PDFLib;
  children.forEach((child, index) => {
    child.dict.set(PDFName.of("Parent"), parentRef);
    if (index > 0) child.dict.set(PDFName.of("Prev"), children[index - 1].ref);
    if (index + 1 < children.length) child.dict.set(PDFName.of("Next"), children[index + 1].ref);
    linkChildren(child.ref, child.dict, child.kids, PDFLib);
  });
  if (children.length > 0) {
    parent.set(PDFName.of("First"), children[0].ref);
    parent.set(PDFName.of("Last"), children[children.length - 1].ref);
  }
}

/**
 * Builds new outline items in `doc` from `plan`: [{title (a text string
 * object of the output), copyFrom (a source item dictionary and its
 * copier, optional), dest (an explicit destination array of the output,
 * optional), action (an action of the output, optional), open, kids}].
 * Answers the registered items [{ref, dict, open, kids}].
 */
function buildItems(doc, plan, PDFLib) {
  const { PDFName } = PDFLib;
  const { context } = doc;
  return plan.map((entry) => {
    const dict = context.obj({});
    if (entry.copyFrom) {
      for (const key of COPIED_KEYS) {
        const value = entry.copyFrom.dict.get(PDFName.of(key));
        if (value !== undefined) dict.set(PDFName.of(key), entry.copyFrom.copy(value));
      }
    }
    if (entry.title) dict.set(PDFName.of("Title"), entry.title);
    if (entry.dest) dict.set(PDFName.of("Dest"), entry.dest);
    else if (entry.action) dict.set(PDFName.of("A"), entry.action);
    return { ref: context.register(dict), dict, open: entry.open, kids: buildItems(doc, entry.kids, PDFLib) };
  });
}

function visibleCount(items) {
  return items.reduce((total, item) => total + 1 + (item.open ? visibleCount(item.kids) : 0), 0);
}

/**
 * Replaces the outline of `doc` with the items of `plan` (see buildItems);
 * an empty plan removes the outline.
 */
export function writeOutline(doc, plan, PDFLib) {
  const { PDFName, PDFNumber } = PDFLib;
  const { context, catalog } = doc;
  if (plan.length === 0) {
    catalog.delete(PDFName.of("Outlines"));
    return;
  }
  const items = buildItems(doc, plan, PDFLib);
  const root = context.obj({ Type: "Outlines" });
  const rootRef = context.register(root);
  linkChildren(rootRef, root, items, PDFLib);
  for (const item of walk(items)) {
    if (item.kids.length > 0)
      item.dict.set(PDFName.of("Count"), PDFNumber.of((item.open ? 1 : -1) * visibleCount(item.kids)));
  }
  root.set(PDFName.of("Count"), PDFNumber.of(visibleCount(items)));
  catalog.set(PDFName.of("Outlines"), rootRef);
}

function* walk(items) {
  for (const item of items) {
    yield item;
    yield* walk(item.kids);
  }
}
