// Fails when a C++ file of the desktop program outside host/gtk/ includes a
// GTK, GDK or WebKit header, directly or through one of our own headers, or
// includes a header of host/gtk/ itself (the backend is reached through the
// neutral headers of host/ only); and when a file of platform/ reaches a
// header of commands/ (the platform interfaces depend on nothing of ours:
// the commands build on them).
// Usage: node platform-includes.mjs <desktop/src folder>
import { readdirSync, readFileSync, existsSync } from "node:fs";
import { join, dirname, relative, sep } from "node:path";

const PLATFORM_HEADER = /^(gtk|gdk|gdk-pixbuf|gdkx|webkit|webkit2|webkitgtk[^/]*|JavaScriptCore|jsc)\//;
const INCLUDE = /^\s*#\s*include\s*([<"])([^>"]+)[>"]/;
const BACKEND = `host${sep}gtk${sep}`;
const PLATFORM = `platform${sep}`;
const COMMANDS = `commands${sep}`;

const root = process.argv[2];
if (!root || !existsSync(root)) {
  console.error("usage: node platform-includes.mjs <desktop/src folder>");
  process.exit(2);
}

function sources(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sources(path);
    return /\.(c|cc|cpp|h|hpp)$/.test(entry.name) ? [path] : [];
  });
}

const files = sources(root);
const byTail = new Map();
for (const file of files) {
  const parts = relative(root, file).split(sep);
  for (let i = 0; i < parts.length; i++) {
    const tail = parts.slice(i).join("/");
    if (!byTail.has(tail)) byTail.set(tail, []);
    byTail.get(tail).push(file);
  }
}

// Our headers a quoted include can name: beside the file, from the source
// root, or any header whose path ends so (every match counts).
function resolve(from, name) {
  const beside = join(dirname(from), name);
  if (existsSync(beside)) return [beside];
  const fromRoot = join(root, name);
  if (existsSync(fromRoot)) return [fromRoot];
  return byTail.get(name.replace(/^(\.\.?\/)+/, "")) ?? [];
}

const includes = new Map();
function includesOf(file) {
  if (!includes.has(file)) {
    const found = [];
    readFileSync(file, "utf8")
      .split("\n")
      .forEach((line, index) => {
        const match = INCLUDE.exec(line);
        if (match) found.push({ quoted: match[1] === '"', name: match[2], line: index + 1 });
      });
    includes.set(file, found);
  }
  return includes.get(file);
}

// A search for the chain of includes from a file to a forbidden header:
// `isSystemTarget(name)` for an angle or unresolved include, `isOwnTarget(path)`
// for one of our headers. Answers (file) => the chain, or null.
function chainSearch({ isSystemTarget = () => false, isOwnTarget = () => false }) {
  const chains = new Map();
  const search = (file, visiting = new Set()) => {
    if (chains.has(file)) return chains.get(file);
    if (visiting.has(file)) return null;
    visiting.add(file);
    let chain = null;
    for (const include of includesOf(file)) {
      const here = `${relative(root, file)}:${include.line}`;
      if (isSystemTarget(include.name)) {
        chain = [`${here} includes <${include.name}>`];
        break;
      }
      if (!include.quoted) continue;
      for (const header of resolve(file, include.name)) {
        const rest = isOwnTarget(header)
          ? [`${relative(root, header)} is a header of ${dirname(relative(root, header))}/`]
          : search(header, visiting);
        if (rest) {
          chain = [`${here} includes "${include.name}"`, ...rest];
          break;
        }
      }
      if (chain) break;
    }
    visiting.delete(file);
    chains.set(file, chain);
    return chain;
  };
  return search;
}

const platformChain = chainSearch({ isSystemTarget: (name) => PLATFORM_HEADER.test(name) });
const offenders = files
  .filter((file) => !relative(root, file).startsWith(BACKEND))
  .map((file) => platformChain(file))
  .filter(Boolean);
for (const chain of offenders) console.error(`outside host/gtk/: ${chain.join(" -> ")}`);
console.log(`${files.length} files checked, ${offenders.length} outside host/gtk/ reach a GTK, GDK or WebKit header`);

// A quoted include whose every match is a header of host/gtk/.
const backendIncludes = files
  .filter((file) => !relative(root, file).startsWith(BACKEND))
  .flatMap((file) =>
    includesOf(file)
      .filter((include) => include.quoted)
      .filter((include) => {
        const found = resolve(file, include.name);
        return found.length > 0 && found.every((header) => relative(root, header).startsWith(BACKEND));
      })
      .map((include) => `${relative(root, file)}:${include.line} includes "${include.name}"`),
  );
for (const found of backendIncludes) console.error(`outside host/gtk/: ${found}, a header of host/gtk/`);
console.log(`${backendIncludes.length} includes outside host/gtk/ name a header of host/gtk/`);

const commandsChain = chainSearch({ isOwnTarget: (header) => relative(root, header).startsWith(COMMANDS) });
const platformOnCommands = files
  .filter((file) => relative(root, file).startsWith(PLATFORM))
  .map((file) => commandsChain(file))
  .filter(Boolean);
for (const chain of platformOnCommands) console.error(`platform/ on commands/: ${chain.join(" -> ")}`);
console.log(`${platformOnCommands.length} files of platform/ reach a header of commands/`);
process.exit(offenders.length || backendIncludes.length || platformOnCommands.length ? 1 : 0);
