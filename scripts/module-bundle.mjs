// Serves the editor's own modules as one file. A page that loads ~180 small
// modules spends its start parsing, linking and evaluating them one by one,
// and the webview answers ~180 requests while the page is still parsed;
// one bundle cuts both. The page's module script (/js/editor.js) becomes
// the bundle of every /js/ module it imports statically, and each of those
// modules keeps its URL as a small module that re-exports its own names
// from the bundle. So a module imported by URL (by a test, or by a module
// loaded later) is the very instance the page runs, with live bindings.
// Modules outside /js/ (the engine bundle under /core/) stay separate files.
// A page may have several entries (one it loads at once, one it imports
// later): each module goes into the first bundle that reaches it.
import { build } from "esbuild";
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const PAGE_ORIGIN = "http://page.invalid";
const BUNDLED_FOLDER = "/js/";
const ENTRY = "bundle-entry";
// First line of every staged file made from a bundled module: the digest
// of the module's source, so that a stale staging can be told apart.
const SOURCE_MARK = "// bundled module; source sha256 ";

/** Hex SHA-256 of `bytes` (a string or a buffer). */
export function sourceDigest(bytes) {
  return createHash("sha256").update(bytes).digest("hex");
}

/**
 * Whether the staged file `staged` (a buffer) stands for the source file
 * `source` (a buffer): a file made from a bundled module carries the
 * source's digest; any other file is a plain copy.
 */
export function stagedMatchesSource(staged, source) {
  const head = staged.subarray(0, SOURCE_MARK.length + 64).toString("latin1");
  if (head.startsWith(SOURCE_MARK)) return head.slice(SOURCE_MARK.length) === sourceDigest(source);
  return staged.equals(source);
}

// A served URL ("/js/a.js") as a path under the staged folder.
function stagedFile(root, url) {
  return join(root, decodeURIComponent(new URL(url, PAGE_ORIGIN).pathname));
}

// Whether the served URL `url` may go into a bundle.
const isBundled = (url) => url.startsWith(BUNDLED_FOLDER) && !/[?#]/.test(url);

/** The bundle's export name of `name` exported by the module numbered `index`. */
export function bundledName(index, name) {
  return `__m${index}$${name}`;
}

/**
 * The staged text of bundled module number `index`, which exports `names`:
 * the same names re-exported from the bundle at `bundleUrl`.
 */
export function reexportModule({ bundleUrl, index, names, digest }) {
  const list = names.map((name) => `${bundledName(index, name)} as ${name}`).join(", ");
  return (
    `${SOURCE_MARK}${digest}\n` +
    `// This module's code runs inside ${bundleUrl}; importing it here answers the page's own instance.\n` +
    (names.length > 0 ? `export { ${list} } from "${bundleUrl}";\n` : `import "${bundleUrl}";\n`)
  );
}

// esbuild plugin: modules are named by their served URLs and read from the
// staged folder; /js/ modules are bundled, every other import stays an
// import of its URL. A module in `claimed` (in another entry's bundle) is
// staged already as its re-export of that bundle: that re-export goes in,
// so the shared instance is reached without one more request, and what it
// imports stays an import. `entry` is the text of the bundle's own entry.
function servedModules(root, entry, seen, claimed) {
  return {
    name: "served-modules",
    setup(plugin) {
      plugin.onResolve({ filter: /.*/ }, (args) => {
        if (args.kind === "entry-point") return { path: ENTRY, namespace: "entry" };
        if (!/^(\/|\.\.?\/)/.test(args.path)) {
          return { errors: [{ text: `${args.importer} imports "${args.path}", which is no served path` }] };
        }
        const base = args.namespace === "entry" ? PAGE_ORIGIN + "/" : PAGE_ORIGIN + args.importer;
        const resolved = new URL(args.path, base);
        const url = resolved.pathname + resolved.search;
        if (args.kind === "dynamic-import" || !isBundled(url) || args.namespace === "claimed")
          return { path: url, external: true };
        if (claimed.has(url)) return { path: url, namespace: "claimed" };
        seen.add(url);
        return { path: url, namespace: "served" };
      });
      plugin.onLoad({ filter: /.*/, namespace: "entry" }, () => ({ contents: entry, loader: "js", resolveDir: root }));
      plugin.onLoad({ filter: /.*/, namespace: "claimed" }, (args) => ({
        contents: readFileSync(stagedFile(root, args.path)),
        loader: "js",
        resolveDir: root,
      }));
      plugin.onLoad({ filter: /.*/, namespace: "served" }, (args) => ({
        contents: readFileSync(stagedFile(root, args.path)),
        loader: "js",
        resolveDir: root,
      }));
    },
  };
}

const buildOptions = {
  bundle: true,
  write: false,
  format: "esm",
  platform: "browser",
  target: "esnext",
  logLevel: "silent",
};

// The /js/ modules reached from `entryUrl` by static imports, in the order
// esbuild meets them, the entry first.
async function bundledModules(root, entryUrl, claimed) {
  const seen = new Set();
  await build({
    ...buildOptions,
    entryPoints: [ENTRY],
    outfile: join(root, ".bundle-walk.js"),
    plugins: [servedModules(root, `import "${entryUrl}";`, seen, claimed)],
  });
  return [entryUrl, ...[...seen].filter((url) => url !== entryUrl)];
}

// Map from served URL to the names the module exports (its own file only).
async function exportedNames(root, urls) {
  const { metafile } = await build({
    entryPoints: urls.map((url) => stagedFile(root, url)),
    bundle: false,
    write: false,
    metafile: true,
    format: "esm",
    target: "esnext",
    outdir: join(root, ".bundle-exports"),
    absWorkingDir: root,
    logLevel: "silent",
  });
  const names = new Map();
  for (const output of Object.values(metafile.outputs)) {
    if (output.entryPoint) names.set(`/${output.entryPoint}`, output.exports);
  }
  return names;
}

/**
 * Bundles the module script `entryUrl` (a served URL under /js/, e.g.
 * "/js/editor.js") of the staged folder `root` with every /js/ module it
 * imports statically, writes the bundle in the entry's place and each
 * other module as a re-export of the bundle (see the top of the module).
 * The entry keeps its own exports. `claimed` (a set of served URLs) names
 * the modules already in another entry's bundle: they are reached through
 * their re-exports of that bundle, so both entries share one instance, and
 * the modules of this bundle are added to it. Returns how many modules went into the bundle.
 * Throws, naming the file, when a module cannot be read or parsed or
 * imports a bare name, or when the entry is claimed; nothing is written then.
 */
export async function bundleModuleScript(root, entryUrl, claimed = new Set()) {
  if (!isBundled(entryUrl)) throw new Error(`module bundle: ${entryUrl} is not a module under ${BUNDLED_FOLDER}`);
  if (claimed.has(entryUrl)) throw new Error(`module bundle: ${entryUrl} is already in another bundle`);
  const urls = await bundledModules(root, entryUrl, claimed);
  const names = await exportedNames(root, urls);
  const sources = new Map(urls.map((url) => [url, readFileSync(stagedFile(root, url))]));
  // The entry's own module comes first, so every module evaluates in the
  // order the page's imports give; the re-exports then only name bindings.
  const lines = [`export * from "${entryUrl}";`];
  urls.forEach((url, index) => {
    const own = names.get(url) ?? [];
    if (index === 0 || own.length === 0) return;
    lines.push(`export { ${own.map((name) => `${name} as ${bundledName(index, name)}`).join(", ")} } from "${url}";`);
  });
  const result = await build({
    ...buildOptions,
    entryPoints: [ENTRY],
    outfile: join(root, ".bundle.js"),
    plugins: [servedModules(root, lines.join("\n"), new Set(), claimed)],
  });
  const bundle = result.outputFiles[0].text;

  writeFileSync(
    stagedFile(root, entryUrl),
    `${SOURCE_MARK}${sourceDigest(sources.get(entryUrl))}\n` +
      `// The page's modules under ${BUNDLED_FOLDER}, bundled when the front end was staged.\n${bundle}`,
  );
  urls.forEach((url, index) => {
    if (index === 0) return;
    writeFileSync(
      stagedFile(root, url),
      reexportModule({
        bundleUrl: entryUrl,
        index,
        names: names.get(url) ?? [],
        digest: sourceDigest(sources.get(url)),
      }),
    );
  });
  for (const url of urls) claimed.add(url);
  return urls.length;
}
