// Writes public/js/types/published-window.d.ts: one global declaration for
// each name the page publishes on `window` (public/js/wiring/published.js),
// so that the type check of the page knows the published contract and
// nothing else. Each name has the type of its owner's own export: the
// row's source (a module and a path of its exports), else the export of
// that name by the owner, else the module the owner imports it from. The
// few values made at publication (nodes, flags) have their type written in
// MADE_AT_PUBLICATION below. A name none of these types fails the script:
// no published name is `any`. `--check` exits with 1 when the file differs
// from the table.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, posix, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { CLASSIC_SCRIPTS as CLASSIC_SCRIPT_NAMES } from "../public/js/wiring/published.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const PAGE = resolve(root, "public/js");
export const WINDOW_TYPES_FILE = resolve(root, "public/js/types/published-window.d.ts");

// The page's classic scripts declare their own names at their top level.
const CLASSIC_SCRIPTS = new Set(CLASSIC_SCRIPT_NAMES);

// The values an owner makes when it publishes them, which no module exports,
// and the functions it binds when it publishes them: name → the type, in
// terms of the page's modules (paths under public/js).
const MADE_AT_PUBLICATION = {
  __QUILLSPAN_TEST__: "Record<string, unknown>",
  __QUILLSPAN_ENGINE_MODE: "Record<string, string>",
  __QUILLSPAN_LAST_ENGINE_REPORTS: "Record<string, unknown>[]",
  __qsLastAutoFilenameTemplate: "string",
  QuillspanEditorBridge: 'ReturnType<typeof import("inspection/editor-bridge.js").createEditorBridge>',
  docxExportSourcePdfData: "Uint8Array | null",
  originalDocxExportSourcePdfData: "Uint8Array | null",
  toolbarButtons: "HTMLButtonElement[]",
  signatureCanvas: "HTMLCanvasElement",
  signatureCtx: "CanvasRenderingContext2D",
  signatureModal: "HTMLElement",
  ...Object.fromEntries(
    ["searchInput", "replaceInput", "searchModal", "replaceBar", "toggleReplaceBtn"].map((name) => [
      name,
      `ReturnType<typeof import("search/find-bar.js").findBarElements>["${name}"]`,
    ]),
  ),
  processEditedSpans: 'typeof import("export/edited-spans.js").processEditedSpans',
  buildPendingPiiAnnotationTextOverrides:
    'typeof import("export/text-removals.js").buildPendingPiiAnnotationTextOverrides',
  createImageBlobFromRef: 'typeof import("conversions/image-files.js").createImageBlobFromRef',
  extractImagesFromPdfBytes: 'typeof import("conversions/image-files.js").extractImagesFromPdfBytes',
  replaceMatch: '(index: number) => ReturnType<typeof import("search/replace.js").replaceMatch>',
  replaceAllMatches: '() => ReturnType<typeof import("search/replace.js").replaceAllMatches>',
  boldBtn: "HTMLElement",
  italicBtn: "HTMLElement",
  previewActive: "boolean",
  previewRowIndex: "number",
  lastOcrText: "string",
  ...Object.fromEntries(
    [
      "inspectPdfLibFormFields",
      "repairPdfLibAcroFormFieldsFromWidgets",
      "flattenXfaPdfInBrowser",
      "inspectEditorFormData",
      "importEditorFormValues",
    ].map((name) => [name, `ReturnType<typeof import("forms/index.js").formHelperFunctions>["${name}"]`]),
  ),
};

const sourceFiles = new Map();

/** The parsed module at `path` (under public/js). */
function moduleAt(path) {
  if (!sourceFiles.has(path)) {
    const text = readFileSync(resolve(PAGE, path), "utf8");
    sourceFiles.set(path, ts.createSourceFile(path, text, ts.ScriptTarget.ES2022, false, ts.ScriptKind.JS));
  }
  return sourceFiles.get(path);
}

const specifierOf = (from, specifier) =>
  specifier.startsWith(".") ? posix.normalize(posix.join(posix.dirname(from), specifier)) : specifier;

const hasExportModifier = (node) => (node.modifiers ?? []).some((m) => m.kind === ts.SyntaxKind.ExportKeyword);

/** The names `node` (a top-level statement) declares. */
function declaredNames(node) {
  if (ts.isFunctionDeclaration(node) || ts.isClassDeclaration(node)) return node.name ? [node.name.text] : [];
  if (ts.isVariableStatement(node))
    return node.declarationList.declarations.filter((d) => ts.isIdentifier(d.name)).map((d) => d.name.text);
  return [];
}

/**
 * Where the binding `local` of `path` comes from: {module, name} of an
 * export, or null. A declaration of `path` itself counts only when `path`
 * exports it as `exportedAs`.
 */
function bindingOf(path, local, exportedAs = null) {
  for (const node of moduleAt(path).statements) {
    if (declaredNames(node).includes(local)) return exportedAs ? { module: path, name: exportedAs } : null;
    const bindings = ts.isImportDeclaration(node) ? node.importClause?.namedBindings : null;
    if (!bindings || !ts.isNamedImports(bindings)) continue;
    for (const element of bindings.elements) {
      if (element.name.text !== local) continue;
      return exportOf(specifierOf(path, node.moduleSpecifier.text), (element.propertyName ?? element.name).text);
    }
  }
  return null;
}

/**
 * The module and name of what `path` exports as `name`, following re-exports
 * between the page's modules; null when it does not. A module served from an
 * absolute path (a bundle) is taken as it is: the type check maps it.
 */
function exportOf(path, name) {
  if (path.startsWith("/")) return { module: path, name };
  for (const node of moduleAt(path).statements) {
    if (hasExportModifier(node) && declaredNames(node).includes(name)) return { module: path, name };
    if (!ts.isExportDeclaration(node) || !node.exportClause || !ts.isNamedExports(node.exportClause)) continue;
    const element = node.exportClause.elements.find((entry) => entry.name.text === name);
    if (!element) continue;
    const local = (element.propertyName ?? element.name).text;
    if (!node.moduleSpecifier) return bindingOf(path, local, name);
    return exportOf(specifierOf(path, node.moduleSpecifier.text), local);
  }
  return null;
}

/** The exported object of `path` (a literal, frozen or not) that holds `name`: {module, name: "OBJECT[name]"}, or null. */
function publishedObjectOf(path, name) {
  for (const node of moduleAt(path).statements) {
    if (!ts.isVariableStatement(node) || !hasExportModifier(node)) continue;
    for (const declaration of node.declarationList.declarations) {
      let value = declaration.initializer;
      if (value && ts.isCallExpression(value) && value.expression.getText(moduleAt(path)) === "Object.freeze")
        value = value.arguments[0];
      if (!value || !ts.isObjectLiteralExpression(value) || !ts.isIdentifier(declaration.name)) continue;
      const holds = value.properties.some(
        (property) => property.name && ts.isIdentifier(property.name) && property.name.text === name,
      );
      if (holds) return { module: path, name: `${declaration.name.text}[${JSON.stringify(name)}]` };
    }
  }
  return null;
}

/** True when `path` writes `name: <function>` in an object that it does not export (a wrapper made at publication). */
function wrapsAtPublication(path, name) {
  let found = false;
  const visit = (node) => {
    if (
      ts.isPropertyAssignment(node) &&
      ts.isIdentifier(node.name) &&
      node.name.text === name &&
      (ts.isArrowFunction(node.initializer) || ts.isFunctionExpression(node.initializer))
    )
      found = true;
    else ts.forEachChild(node, visit);
  };
  ts.forEachChild(moduleAt(path), visit);
  return found && !publishedObjectOf(path, name);
}

/** What `path` publishes as `name: binding` (another name of its own or of an import): {module, name}, or null. */
function renamedBindingOf(path, name) {
  let found = null;
  const visit = (node) => {
    if (
      !found &&
      ts.isPropertyAssignment(node) &&
      ts.isIdentifier(node.name) &&
      node.name.text === name &&
      ts.isIdentifier(node.initializer)
    )
      found = bindingOf(path, node.initializer.text);
    else ts.forEachChild(node, visit);
  };
  ts.forEachChild(moduleAt(path), visit);
  return found;
}

const importType = (module) => `import(${JSON.stringify(module.startsWith("/") ? module : `../${module}`)})`;

/** The type of a source path `module:first.second()...`: each "()" takes the return type. */
function typeOfSource(source) {
  const [module, path] = source.split(":");
  const [first, ...rest] = path.split(".");
  const call = (type, segment) => (segment.endsWith("()") ? `ReturnType<${type}>` : type);
  const firstName = first.replace(/\(\)$/, "");
  const found = exportOf(module, firstName);
  if (!found) throw new Error(`${module} exports no ${firstName}`);
  let type = call(`typeof ${importType(found.module)}.${found.name}`, first);
  for (const segment of rest) type = call(`${type}[${JSON.stringify(segment.replace(/\(\)$/, ""))}]`, segment);
  return type;
}

/** The type of the published `row`, from its owner's export. */
export function typeOfRow(row) {
  if (row.source) return typeOfSource(row.source);
  if (row.name in MADE_AT_PUBLICATION)
    return MADE_AT_PUBLICATION[row.name].replace(/import\("([^"]+)"\)/g, (_, module) => importType(module));
  if (wrapsAtPublication(row.owner, row.name))
    throw new Error(`${row.owner} publishes ${row.name} as a function of its own: export it or type it here`);
  const found =
    exportOf(row.owner, row.name) ??
    publishedObjectOf(row.owner, row.name) ??
    bindingOf(row.owner, row.name) ??
    renamedBindingOf(row.owner, row.name);
  if (!found) throw new Error(`${row.owner} publishes ${row.name}, which no module exports: export it or type it here`);
  return `typeof ${importType(found.module)}.${found.name}`;
}

/** The declaration file's text for the rows of the published table (those of modules). */
export function windowTypesSource(rows) {
  const own = rows.filter((row) => !CLASSIC_SCRIPTS.has(row.owner));
  const typed = (scope) => {
    const byName = new Map();
    for (const row of own.filter((entry) => entry.scope === scope && entry.name !== "__QUILLSPAN_TEST__"))
      if (!byName.has(row.name)) byName.set(row.name, typeOfRow(row));
    return [...byName].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  };
  return [
    "// Generated by scripts/generate-window-types.mjs from public/js/wiring/published.js: do not edit.",
    "// The names the page publishes on `window`, for the type check of the page, each typed from its owner.",
    "",
    ...typed("window").map(([name, type]) => `declare var ${name}: ${type};`),
    "",
    "// What only the tests read, under one object.",
    "declare var __QUILLSPAN_TEST__: {",
    ...typed("test").map(([name, type]) => `  ${name}: ${type};`),
    "};",
    "",
  ].join("\n");
}

async function main() {
  const { PUBLISHED_NAMES } = await import(resolve(root, "public/js/wiring/published.js"));
  const text = windowTypesSource(PUBLISHED_NAMES);
  if (process.argv.includes("--check")) {
    if (readFileSync(WINDOW_TYPES_FILE, "utf8") !== text) {
      console.error(`${WINDOW_TYPES_FILE} is out of date: run node scripts/generate-window-types.mjs`);
      process.exit(1);
    }
    return;
  }
  writeFileSync(WINDOW_TYPES_FILE, text);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) await main();
