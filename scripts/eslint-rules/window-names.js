// ESLint rule for the page's modules: `window` is no wiring between them.
// Through `window`, `globalThis`, `self` or any alias of them (a variable or
// parameter initialised or defaulted to one, or to another alias) a module
// may not read a name one of our modules publishes (it imports it from its
// owner), nor a classic script's name (it imports it from
// wiring/classic-globals.js), nor any name by a computed key (which no
// check could follow); and it may not write there at all: one installer
// writes the window. Options: {moduleNames, classicNames, classicReaders:
// files that may read the classic names, writers: files that may write}.

const WINDOW_NAMES = new Set(["window", "globalThis", "self"]);
const WRITE_CALLS = new Map([
  ["Object", new Set(["assign", "defineProperty", "defineProperties", "setPrototypeOf"])],
  ["Reflect", new Set(["set", "defineProperty", "deleteProperty"])],
]);

/** True when `node` is `window`, `globalThis`, `self` (unshadowed) or an identifier bound to an alias. */
function windowLike(node, aliases, scopeOf) {
  if (!node || node.type !== "Identifier") return false;
  const variable = resolve(node, scopeOf);
  if (variable) return aliases.has(variable) || (WINDOW_NAMES.has(node.name) && variable.defs.length === 0);
  return WINDOW_NAMES.has(node.name);
}

/** The variable `identifier` refers to, or null for an undeclared global. */
function resolve(identifier, scopeOf) {
  let scope = scopeOf(identifier);
  while (scope) {
    const variable = scope.set.get(identifier.name);
    if (variable) return variable;
    scope = scope.upper;
  }
  return null;
}

/** The member name of a non-computed or literal-keyed member expression, else null. */
function memberName(member) {
  if (!member.computed && member.property.type === "Identifier") return member.property.name;
  if (member.computed && member.property.type === "Literal" && typeof member.property.value === "string")
    return member.property.value;
  return null;
}

function isWritten(member) {
  const parent = member.parent;
  if (parent.type === "AssignmentExpression" && parent.left === member) return true;
  if (parent.type === "UpdateExpression") return true;
  if (parent.type === "UnaryExpression" && parent.operator === "delete") return true;
  return false;
}

export default {
  meta: {
    type: "problem",
    docs: { description: "no module-owned or classic-script name read through window or an alias, no write there" },
    schema: [
      {
        type: "object",
        properties: {
          moduleNames: { type: "array", items: { type: "string" } },
          classicNames: { type: "array", items: { type: "string" } },
          classicReaders: { type: "array", items: { type: "string" } },
          writers: { type: "array", items: { type: "string" } },
        },
        additionalProperties: false,
      },
    ],
    messages: {
      ownName:
        "'{{name}}' is published by one of our modules: import it from its owner instead of reading it through '{{via}}'",
      classicName:
        "'{{name}}' is a classic script's name: import it from wiring/classic-globals.js instead of reading it through '{{via}}'",
      computed: "a computed key on '{{via}}' hides which name is read or written: name it, or import it from its owner",
      write: "only the window's installer writes to the window: '{{via}}' is written here",
    },
  },
  create(context) {
    const options = context.options[0] ?? {};
    const moduleNames = new Set(options.moduleNames ?? []);
    const classicNames = new Set(options.classicNames ?? []);
    const filename = context.filename.split("\\").join("/");
    const endsWithAny = (list) => (list ?? []).some((file) => filename.endsWith(file));
    const mayReadClassic = endsWithAny(options.classicReaders);
    const mayWrite = endsWithAny(options.writers);
    const { sourceCode } = context;
    const scopeOf = (node) => sourceCode.getScope(node);
    const candidates = [];
    const members = [];
    const calls = [];
    const patterns = [];
    return {
      VariableDeclarator(node) {
        if (node.id.type === "Identifier" && node.init) candidates.push([node.id, node.init]);
        if (node.id.type === "ObjectPattern" && node.init) patterns.push([node.id, node.init]);
      },
      AssignmentPattern(node) {
        if (node.left.type === "Identifier") candidates.push([node.left, node.right]);
      },
      AssignmentExpression(node) {
        if (node.left.type === "Identifier" && node.operator === "=") candidates.push([node.left, node.right]);
      },
      MemberExpression(node) {
        if (node.object.type === "Identifier") members.push(node);
      },
      CallExpression(node) {
        const callee = node.callee;
        if (callee.type === "MemberExpression" && callee.object.type === "Identifier" && !callee.computed) {
          if (WRITE_CALLS.get(callee.object.name)?.has(callee.property.name)) calls.push(node);
        }
      },
      "Program:exit"() {
        // Aliases, to a fixed point (an alias of an alias is one too).
        const aliases = new Set();
        let grew = true;
        while (grew) {
          grew = false;
          for (const [target, value] of candidates) {
            if (!windowLike(value, aliases, scopeOf)) continue;
            const variable = resolve(target, scopeOf);
            if (variable && !aliases.has(variable)) {
              aliases.add(variable);
              grew = true;
            }
          }
        }
        for (const member of members) {
          if (!windowLike(member.object, aliases, scopeOf)) continue;
          const via = member.object.name;
          if (isWritten(member)) {
            if (!mayWrite) context.report({ node: member, messageId: "write", data: { via } });
            continue;
          }
          const name = memberName(member);
          if (name === null) context.report({ node: member, messageId: "computed", data: { via } });
          else if (moduleNames.has(name)) context.report({ node: member, messageId: "ownName", data: { name, via } });
          else if (classicNames.has(name) && !mayReadClassic)
            context.report({ node: member, messageId: "classicName", data: { name, via } });
        }
        // `const { name } = window`: a read of each key.
        for (const [pattern, init] of patterns) {
          const source = init.type === "Identifier" ? init : null;
          if (!windowLike(source, aliases, scopeOf)) continue;
          for (const property of pattern.properties) {
            if (property.type !== "Property") continue;
            const name = property.computed ? null : (property.key.name ?? property.key.value);
            const via = source.name;
            if (typeof name !== "string") context.report({ node: property, messageId: "computed", data: { via } });
            else if (moduleNames.has(name))
              context.report({ node: property, messageId: "ownName", data: { name, via } });
            else if (classicNames.has(name) && !mayReadClassic)
              context.report({ node: property, messageId: "classicName", data: { name, via } });
          }
        }
        if (mayWrite) return;
        for (const call of calls) {
          const [first] = call.arguments;
          if (windowLike(first, aliases, scopeOf))
            context.report({ node: call, messageId: "write", data: { via: first.name } });
        }
      },
    };
  },
};
