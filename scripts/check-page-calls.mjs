// Two mistakes the type check of the page's JavaScript lets pass (it runs
// without noImplicitAny). A call that leaves out arguments: the check takes
// every parameter without a JSDoc type as optional; here a call of one of
// the page's functions must pass every parameter up to the last one that
// has no default, is no rest parameter and is not marked optional in its
// JSDoc (`@param {T} [name]`); a call with a spread argument is not
// counted. A name read from the window that it does not have (a misspelt
// published or classic-script name, through `window`, `globalThis` or a
// parameter of their type): the check answers `any` for it; here it is an
// error. Prints each as `file(line): error ...` and exits with 1 when there
// is one.
import { dirname, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const PAGE = `${resolve(root, "public/js")}/`;

/** True when `parameter` may be left out: it has a default, is a rest parameter or its JSDoc marks it optional. */
function isOptional(parameter) {
  if (parameter.initializer || parameter.dotDotDotToken || parameter.questionToken) return true;
  return ts
    .getJSDocParameterTags(parameter)
    .some((tag) => tag.isBracketed || (tag.typeExpression && ts.isJSDocOptionalType(tag.typeExpression.type)));
}

/** The number of arguments a call of `declaration` must pass. */
export function requiredArgumentCount(declaration) {
  let required = 0;
  declaration.parameters.forEach((parameter, index) => {
    if (!isOptional(parameter)) required = index + 1;
  });
  return required;
}

const calleeName = (call) => call.expression.getText().replace(/\s+/g, "");

/**
 * The calls in `program`'s files under `folder` (the page's by default) with
 * fewer arguments than their callee there needs: {file, line, message}.
 */
export function callsWithMissingArguments(program, folder = PAGE) {
  const checker = program.getTypeChecker();
  const found = [];
  for (const file of program.getSourceFiles()) {
    if (!file.fileName.startsWith(folder) || !file.fileName.endsWith(".js")) continue;
    const visit = (node) => {
      if ((ts.isCallExpression(node) || ts.isNewExpression(node)) && !node.arguments?.some(ts.isSpreadElement)) {
        const declaration = checker.getResolvedSignature(node)?.declaration;
        if (declaration?.parameters && declaration.getSourceFile().fileName.startsWith(folder)) {
          const required = requiredArgumentCount(declaration);
          const given = node.arguments?.length ?? 0;
          if (given < required)
            found.push({
              file: relative(root, file.fileName),
              line: file.getLineAndCharacterOfPosition(node.getStart(file)).line + 1,
              message: `Expected at least ${required} arguments to ${calleeName(node)}, but got ${given}.`,
            });
        }
      }
      ts.forEachChild(node, visit);
    };
    visit(file);
  }
  return found;
}

/** True for the window's type or the global object's (alone or in an intersection). */
function isWindowType(type) {
  const parts = type.isIntersection() ? type.types : [type];
  return parts.some((part) => ["globalThis", "Window"].includes(String(part.symbol?.escapedName)));
}

/**
 * The reads in `program`'s files under `folder` of a name that the window
 * or the global object they are read from does not have: {file, line, message}.
 */
export function unknownWindowNames(program, folder = PAGE) {
  const checker = program.getTypeChecker();
  const found = [];
  for (const file of program.getSourceFiles()) {
    if (!file.fileName.startsWith(folder) || !file.fileName.endsWith(".js")) continue;
    const visit = (node) => {
      if (ts.isPropertyAccessExpression(node)) {
        const type = checker.getTypeAtLocation(node.expression);
        if (isWindowType(type) && !checker.getPropertyOfType(type, node.name.text))
          found.push({
            file: relative(root, file.fileName),
            line: file.getLineAndCharacterOfPosition(node.getStart(file)).line + 1,
            message: `${node.name.text} is no name of the window (${node.expression.getText(file)}).`,
          });
      }
      ts.forEachChild(node, visit);
    };
    visit(file);
  }
  return found;
}

function main() {
  const config = ts.getParsedCommandLineOfConfigFile(resolve(root, "public/js/tsconfig.json"), {}, ts.sys);
  const program = ts.createProgram({ rootNames: config.fileNames, options: config.options });
  const calls = callsWithMissingArguments(program);
  const names = unknownWindowNames(program);
  for (const call of calls) console.error(`${call.file}(${call.line}): error missing-arguments: ${call.message}`);
  for (const name of names) console.error(`${name.file}(${name.line}): error unknown-window-name: ${name.message}`);
  console.log(`page calls: ${calls.length} with missing arguments, ${names.length} reads of names the window lacks`);
  process.exit(calls.length + names.length > 0 ? 1 : 0);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();
