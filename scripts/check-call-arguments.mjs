// The page's calls with too few arguments. The type check of the page's
// JavaScript takes every parameter without a JSDoc type as optional, so a
// call that leaves out arguments passes it; this check does not: a call of
// one of the page's functions must pass every parameter up to the last one
// that has no default, is no rest parameter and is not marked optional in
// its JSDoc (`@param {T} [name]`). A call with a spread argument is not
// counted. Prints each such call as `file(line): error ...` and exits with 1
// when there is one.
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

function main() {
  const config = ts.getParsedCommandLineOfConfigFile(resolve(root, "public/js/tsconfig.json"), {}, ts.sys);
  const program = ts.createProgram({ rootNames: config.fileNames, options: config.options });
  const found = callsWithMissingArguments(program);
  for (const call of found) console.error(`${call.file}(${call.line}): error missing-arguments: ${call.message}`);
  console.log(`page calls: ${found.length} with missing arguments`);
  process.exit(found.length > 0 ? 1 : 0);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();
