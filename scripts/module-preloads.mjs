// Announces every module a page loads at start up front. Without this the
// page discovers its modules one import level at a time, a chain of
// requests before the first script runs; with one <link rel="modulepreload">
// per module the browser fetches and parses them all in parallel. Run after
// module-bundle.mjs, it names the bundle and the modules outside it.
import { build } from "esbuild";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const BLOCK_START = "<!-- module preloads: written when the front end is staged -->";
const BLOCK_END = "<!-- end of module preloads -->";
const PAGE_ORIGIN = "http://page.invalid";

// The src of each module script in the document, in document order.
export function moduleScriptSources(html) {
  const sources = [];
  for (const [tag] of html.matchAll(/<script\b[^>]*>/gi)) {
    if (!/\btype\s*=\s*["']?module["']?/i.test(tag)) continue;
    const src = /\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))/i.exec(tag);
    if (src) sources.push(src[1] ?? src[2] ?? src[3]);
  }
  return sources;
}

// A served URL ("/js/a.js?v=1") as a path under the staged folder.
function stagedFile(root, url) {
  return join(root, decodeURIComponent(new URL(url, PAGE_ORIGIN).pathname));
}

/**
 * The URLs of `entries` (served URLs of module scripts) and of every module
 * reached from them by static imports, breadth first. Each URL is written as the importing module's specifier resolves,
 * query string included, so it names the same module-map entry. Dynamic
 * imports are not followed: the page loads those when it needs them.
 * Throws (naming the file) when a module cannot be read or parsed, or when
 * an import is a bare name the page could not load.
 */
export async function staticModuleGraph(root, entries) {
  const imports = new Map(); // url -> urls it imports statically
  const walker = {
    name: "served-modules",
    setup(plugin) {
      plugin.onResolve({ filter: /.*/ }, (args) => {
        if (args.kind === "entry-point") return { path: args.path, namespace: "served" };
        if (args.kind === "dynamic-import") return { path: args.path, external: true };
        if (!/^(\/|\.\.?\/)/.test(args.path)) {
          return { errors: [{ text: `${args.importer} imports "${args.path}", which is no served path` }] };
        }
        const resolved = new URL(args.path, PAGE_ORIGIN + args.importer);
        const url = resolved.pathname + resolved.search;
        imports.get(args.importer)?.push(url);
        return { path: url, namespace: "served" };
      });
      plugin.onLoad({ filter: /.*/, namespace: "served" }, (args) => {
        imports.set(args.path, []);
        return { contents: readFileSync(stagedFile(root, args.path)), loader: "js", resolveDir: root };
      });
    },
  };
  await build({
    entryPoints: entries,
    bundle: true,
    write: false,
    outdir: join(root, ".module-graph"), // required by esbuild for several entries; nothing is written
    format: "esm",
    platform: "browser",
    target: "esnext",
    logLevel: "silent",
    plugins: [walker],
  });

  const seen = new Set(entries);
  const order = [...entries];
  const queue = [...entries];
  while (queue.length > 0) {
    for (const url of imports.get(queue.shift()) ?? []) {
      if (seen.has(url)) continue;
      seen.add(url);
      order.push(url);
      queue.push(url);
    }
  }
  return order;
}

function escapeAttribute(text) {
  return text.replaceAll("&", "&amp;").replaceAll('"', "&quot;");
}

/** Whether `html` holds a preload block written by withModulePreloads. */
export function hasModulePreloads(html) {
  return html.includes(BLOCK_START);
}

/** The page without a preload block written by withModulePreloads. */
export function withoutModulePreloads(html) {
  const start = html.indexOf(BLOCK_START);
  if (start < 0) return html;
  const end = html.indexOf(BLOCK_END, start);
  if (end < 0) throw new Error("module preloads: the block has no end marker");
  let stop = end + BLOCK_END.length;
  if (html[stop] === "\n") stop++;
  return html.slice(0, start) + html.slice(stop);
}

/**
 * `html` with one modulepreload link per URL of `urls`, in a marked block
 * placed after the last script of the head (or at the head's end), so the
 * head's own order is kept. Throws when the document has no head.
 */
export function withModulePreloads(html, urls) {
  const page = withoutModulePreloads(html);
  const headEnd = page.search(/<\/head>/i);
  if (headEnd < 0) throw new Error("module preloads: the page has no </head>");
  const head = page.slice(0, headEnd);
  const lastScript = head.search(/<\/script>(?![\s\S]*<\/script>)/i);
  let at = lastScript < 0 ? headEnd : lastScript + "</script>".length;
  if (page[at] === "\n") at++;
  const links = urls.map((url) => `<link rel="modulepreload" href="${escapeAttribute(url)}">\n`).join("");
  const block = `${BLOCK_START}\n${links}${BLOCK_END}\n`;
  return page.slice(0, at) + block + page.slice(at);
}

/** The served URLs of the module scripts of the staged page `file` under `root`. */
export function pageModuleScripts(root, file) {
  const html = readFileSync(join(root, file), "utf8");
  return moduleScriptSources(html)
    .map((src) => new URL(src, `${PAGE_ORIGIN}/${file}`))
    .map((url) => url.pathname + url.search);
}

/**
 * Rewrites the staged page `file` (under the staged folder `root`) with a
 * preload link for every module its module scripts import statically.
 * Returns how many links it wrote.
 */
export async function injectModulePreloads(root, file) {
  const path = join(root, file);
  const html = withoutModulePreloads(readFileSync(path, "utf8"));
  const urls = await staticModuleGraph(root, pageModuleScripts(root, file));
  writeFileSync(path, withModulePreloads(html, urls));
  return urls.length;
}
