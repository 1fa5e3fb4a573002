// Small helpers for building and finding the page's nodes. Every text is
// set as text content, never as markup. A leaf: imports nothing, so every
// module of the page may import it.

// Nodes are looked up with the class the caller needs: a missing node or
// one of another class is an error that names it, found at the lookup
// rather than as a later "cannot read properties of null".

/** `node`, when it is of class `kind`; throws naming `what` when it is missing (unless `nullable`) or of another class. */
function checked(node, what, kind, nullable) {
  if (node === null || node === undefined) {
    if (nullable) return null;
    throw new Error(`The page has no element ${what}`);
  }
  if (!(node instanceof kind))
    throw new TypeError(`The element ${what} is a ${node.constructor?.name}, not ${kind.name}`);
  return node;
}

/**
 * The element with id `id` in `doc`, of class `kind` (HTMLElement unless
 * given). Throws naming the id when there is none or it is of another class.
 * @template {Element} [T=HTMLElement]
 * @param {string} id
 * @param {abstract new (...args: any[]) => T} [kind]
 * @param {Document} [doc]
 * @returns {T}
 */
export function byId(id, kind = /** @type {any} */ (HTMLElement), doc = document) {
  return checked(doc.getElementById(id), `#${id}`, kind, false);
}

/**
 * As `byId`, but null when the page has no element `id` (one of another
 * class still throws).
 * @template {Element} [T=HTMLElement]
 * @param {string} id
 * @param {abstract new (...args: any[]) => T} [kind]
 * @param {Document} [doc]
 * @returns {T | null}
 */
export function byIdOrNull(id, kind = /** @type {any} */ (HTMLElement), doc = document) {
  return checked(doc.getElementById(id), `#${id}`, kind, true);
}

/**
 * The first element under `scope` (the document unless given) that matches
 * `selector`, of class `kind` (HTMLElement unless given). Throws naming the
 * selector when none matches or it is of another class.
 * @template {Element} [T=HTMLElement]
 * @param {string} selector
 * @param {abstract new (...args: any[]) => T} [kind]
 * @param {ParentNode} [scope]
 * @returns {T}
 */
export function query(selector, kind = /** @type {any} */ (HTMLElement), scope = document) {
  return checked(scope.querySelector(selector), `"${selector}"`, kind, false);
}

/**
 * As `query`, but null when nothing matches (a match of another class
 * still throws).
 * @template {Element} [T=HTMLElement]
 * @param {string} selector
 * @param {abstract new (...args: any[]) => T} [kind]
 * @param {ParentNode} [scope]
 * @returns {T | null}
 */
export function queryOrNull(selector, kind = /** @type {any} */ (HTMLElement), scope = document) {
  return checked(scope.querySelector(selector), `"${selector}"`, kind, true);
}

/**
 * Every element under `scope` (the document unless given) that matches
 * `selector`, in document order; each must be of class `kind` (HTMLElement
 * unless given), else it throws naming the selector.
 * @template {Element} [T=HTMLElement]
 * @param {string} selector
 * @param {abstract new (...args: any[]) => T} [kind]
 * @param {ParentNode} [scope]
 * @returns {T[]}
 */
export function queryAll(selector, kind = /** @type {any} */ (HTMLElement), scope = document) {
  return [...scope.querySelectorAll(selector)].map((node) => checked(node, `"${selector}"`, kind, false));
}

/**
 * `node` (an event's target, a found node) as an element of class `kind`,
 * or null when it is none or of another class.
 * @template {Element} [T=HTMLElement]
 * @param {unknown} node
 * @param {abstract new (...args: any[]) => T} [kind]
 * @returns {T | null}
 */
export function asElement(node, kind = /** @type {any} */ (HTMLElement)) {
  return node instanceof kind ? /** @type {T} */ (node) : null;
}

/**
 * A new element `tag` with `attributes` set through setAttribute and, when
 * given, `text` as its text content.
 */
export function element(tag, attributes = {}, text = undefined, doc = document) {
  const node = doc.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

/** A new element `tag` with `properties` assigned to it and `children` appended. */
export function make(tag, properties = {}, children = [], doc = document) {
  const node = Object.assign(doc.createElement(tag), properties);
  for (const child of children) node.append(child);
  return node;
}
