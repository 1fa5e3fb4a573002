// Where the links, named destinations and bookmarks of a PDF lead, as qpdf
// and mupdf read the file (not our code): every GoTo target is resolved to
// a 1-based page of the output, or null when it leads nowhere.
import { execFileSync } from "node:child_process";

const REF = /^(\d+) (\d+) R$/;

function objectsOf(json) {
  const objects = new Map();
  for (const [key, entry] of Object.entries(json.qpdf[1])) {
    const match = /^obj:(\d+ \d+ R)$/.exec(key);
    if (match) objects.set(match[1], entry.value ?? entry.stream?.dict);
  }
  return objects;
}

/**
 * {pageCount, links: [{page, target}], outline: [{title, target, hasAction, kids}],
 * names: Map name → target} of the PDF at `path`, read with `qpdf --json`.
 */
export function navigationReport(path) {
  const json = JSON.parse(execFileSync("qpdf", ["--json", path], { encoding: "utf8", maxBuffer: 1 << 28 }));
  const objects = objectsOf(json);
  const get = (value) => (typeof value === "string" && REF.test(value) ? objects.get(value) : value);
  const pagePosition = new Map(json.pages.map((page, index) => [page.object, index + 1]));
  const catalog = get(json.qpdf[1].trailer.value["/Root"]);

  const names = new Map();
  const seen = new Set();
  const walkTree = (node) => {
    const dict = get(node);
    if (!dict || seen.has(dict)) return;
    seen.add(dict);
    const pairs = get(dict["/Names"]) ?? [];
    for (let index = 0; index + 1 < pairs.length; index += 2) names.set(pairs[index], pairs[index + 1]);
    for (const kid of get(dict["/Kids"]) ?? []) walkTree(kid);
  };
  const nameDict = get(catalog["/Names"]);
  if (nameDict?.["/Dests"]) walkTree(nameDict["/Dests"]);
  for (const [name, value] of Object.entries(get(catalog["/Dests"]) ?? {})) names.set(name, value);

  const targetOf = (dest) => {
    let value = get(dest);
    if (typeof value === "string" && names.has(value)) value = get(names.get(value));
    if (value && !Array.isArray(value) && typeof value === "object") value = get(value["/D"]);
    if (!Array.isArray(value)) return null;
    return pagePosition.get(value[0]) ?? null;
  };
  const destOf = (dict) => {
    if (dict["/Dest"] !== undefined) return dict["/Dest"];
    const action = get(dict["/A"]);
    return action?.["/S"] === "/GoTo" ? action["/D"] : undefined;
  };

  const links = [];
  json.pages.forEach((page, index) => {
    for (const annot of get(get(objects.get(page.object))["/Annots"]) ?? []) {
      const dict = get(annot);
      if (dict?.["/Subtype"] !== "/Link") continue;
      const dest = destOf(dict);
      if (dest !== undefined) links.push({ page: index + 1, target: targetOf(dest) });
    }
  });

  const outline = [];
  const walkOutline = (first, into, depth) => {
    let item = first;
    const visited = new Set();
    while (item && !visited.has(item) && depth < 64) {
      visited.add(item);
      const dict = get(item);
      const dest = destOf(dict);
      const entry = {
        title: String(get(dict["/Title"])).replace(/^u:/, ""),
        target: dest === undefined ? null : targetOf(dest),
        hasAction: dest !== undefined || dict["/A"] !== undefined,
        kids: [],
      };
      into.push(entry);
      walkOutline(dict["/First"], entry.kids, depth + 1);
      item = dict["/Next"];
    }
  };
  const root = get(catalog["/Outlines"]);
  if (root) walkOutline(root["/First"], outline, 0);

  const namedTargets = new Map([...names.keys()].map((name) => [name.replace(/^u:/, ""), targetOf(name)]));
  return { pageCount: json.pages.length, links, outline, names: namedTargets };
}

/** mutool's outline of `path`: [{depth, title, page}] (page null without a destination). */
export function mutoolOutline(path) {
  const text = execFileSync("mutool", ["show", path, "outline"], { encoding: "utf8" });
  return text
    .split("\n")
    .filter((line) => line.includes('"'))
    .map((line) => {
      // "-" or "|" (open or not), then one tab per level.
      const depth = (line.slice(0, line.indexOf('"')).match(/\t/g) ?? []).length - 1;
      const title = /"([^"]*)"/.exec(line)[1];
      const page = /#page=(\d+)/.exec(line);
      return { depth, title, page: page ? Number(page[1]) : null };
    });
}

/** The outline as "title@page" lines, indented by depth, for compact comparisons. */
export function outlineShape(items, depth = 0) {
  return items.flatMap((item) => [
    `${"  ".repeat(depth)}${item.title}@${item.target ?? "-"}`,
    ...outlineShape(item.kids, depth + 1),
  ]);
}

/** How many page objects the file at `path` holds, in its page tree or not (qpdf's JSON). */
export function pageObjectCount(path) {
  const json = JSON.parse(execFileSync("qpdf", ["--json", path], { encoding: "utf8", maxBuffer: 1 << 28 }));
  return [...objectsOf(json).values()].filter((value) => value?.["/Type"] === "/Page").length;
}
