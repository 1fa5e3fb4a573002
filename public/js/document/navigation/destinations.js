// Destinations of a loaded pdf-lib document: its named destinations (the
// catalog's /Names /Dests tree and the older /Dests dictionary) and the
// page a destination or GoTo action leads to. Works on the pdf-lib
// namespace it is given, so it runs in the page and in Node alike.

// A name tree deeper than this, or holding more entries, is read no
// further: a damaged or hostile file must not hang or exhaust the walk.
const MAX_NAME_TREE_DEPTH = 32;
const MAX_NAMED_DESTINATIONS = 200000;

/**
 * The key of a destination name: the bytes of a string or the text of a
 * name object, as one latin-1 text. Answers null for anything else.
 */
export function destinationNameKey(object, PDFLib) {
  const { PDFName, PDFString, PDFHexString } = PDFLib;
  if (object instanceof PDFName) return `n:${object.decodeText()}`;
  if (object instanceof PDFString || object instanceof PDFHexString) {
    let text = "s:";
    for (const byte of object.asBytes()) text += String.fromCharCode(byte);
    return text;
  }
  return null;
}

// The explicit destination array held by `value`: the array itself, or
// the /D entry of a destination dictionary.
function explicitArray(context, value, PDFLib) {
  const { PDFArray, PDFDict, PDFName } = PDFLib;
  const resolved = context.lookup(value);
  if (resolved instanceof PDFArray) return resolved;
  if (resolved instanceof PDFDict) {
    const inner = context.lookup(resolved.get(PDFName.of("D")));
    return inner instanceof PDFArray ? inner : null;
  }
  return null;
}

function readNameTree(context, root, names, PDFLib) {
  const { PDFArray, PDFDict, PDFName } = PDFLib;
  const seen = new Set();
  const pending = [{ node: root, depth: 0 }];
  while (pending.length > 0 && names.size < MAX_NAMED_DESTINATIONS) {
    const next = pending.pop();
    if (!next) break;
    const { node, depth } = next;
    const dict = context.lookup(node);
    if (!(dict instanceof PDFDict) || seen.has(dict) || depth > MAX_NAME_TREE_DEPTH) continue;
    seen.add(dict);
    const pairs = context.lookup(dict.get(PDFName.of("Names")));
    if (pairs instanceof PDFArray) {
      for (let index = 0; index + 1 < pairs.size(); index += 2) {
        const key = destinationNameKey(context.lookup(pairs.get(index)), PDFLib);
        const array = explicitArray(context, pairs.get(index + 1), PDFLib);
        if (key && array && !names.has(key)) names.set(key, { name: context.lookup(pairs.get(index)), array });
      }
    }
    const kids = context.lookup(dict.get(PDFName.of("Kids")));
    if (kids instanceof PDFArray)
      for (let index = kids.size() - 1; index >= 0; index--) pending.push({ node: kids.get(index), depth: depth + 1 });
  }
}

/**
 * Every named destination of `doc`: a Map from destinationNameKey to
 * {name (the key object as the file has it), array (its explicit
 * destination array)}. The name tree comes first; the /Dests dictionary
 * adds the names it alone has.
 */
export function readNamedDestinations(doc, PDFLib) {
  const { PDFDict, PDFName } = PDFLib;
  const { context, catalog } = doc;
  const names = new Map();
  const nameDict = catalog.lookupMaybe(PDFName.of("Names"), PDFDict);
  const tree = nameDict?.get(PDFName.of("Dests"));
  if (tree) readNameTree(context, tree, names, PDFLib);
  const oldDests = catalog.lookupMaybe(PDFName.of("Dests"), PDFDict);
  for (const [key, value] of oldDests?.entries() ?? []) {
    const nameKey = destinationNameKey(key, PDFLib);
    const array = explicitArray(context, value, PDFLib);
    if (array && !names.has(nameKey) && names.size < MAX_NAMED_DESTINATIONS) names.set(nameKey, { name: key, array });
  }
  return names;
}

/**
 * Where the destination `dest` (an explicit array, a name, or a
 * destination dictionary) of `doc` leads: {page (a page reference) or
 * pageIndex (a 0-based number, the detached form), view (the objects after
 * the page)}; null when it names nothing that exists or is malformed.
 */
export function destinationTarget(doc, dest, names, PDFLib) {
  const { PDFArray, PDFNumber, PDFRef } = PDFLib;
  const { context } = doc;
  const resolved = context.lookup(dest);
  const key = destinationNameKey(resolved, PDFLib);
  const array = key ? names.get(key)?.array : explicitArray(context, dest, PDFLib);
  if (!(array instanceof PDFArray) || array.size() === 0) return null;
  const first = array.get(0);
  const view = array.asArray().slice(1);
  if (first instanceof PDFRef) return { page: first, view };
  if (first instanceof PDFNumber) return { pageIndex: first.asNumber(), view };
  return null;
}

/**
 * The destination that the link annotation or outline item `dict` leads
 * to: its /Dest, else the /D of a GoTo action in /A. Answers
 * {kind: "none"} when it has neither, {kind: "other"} for another action
 * (a web link, a named action), {kind: "goto", dest} otherwise.
 */
export function navigationOf(dict, context, PDFLib) {
  const { PDFDict, PDFName } = PDFLib;
  const dest = dict.get(PDFName.of("Dest"));
  if (dest !== undefined) return { kind: "goto", dest };
  const action = context.lookup(dict.get(PDFName.of("A")));
  if (!(action instanceof PDFDict)) return { kind: "none" };
  if (action.get(PDFName.of("S")) !== PDFName.of("GoTo")) return { kind: "other", action: dict.get(PDFName.of("A")) };
  const inner = action.get(PDFName.of("D"));
  return inner === undefined ? { kind: "none" } : { kind: "goto", dest: inner };
}
