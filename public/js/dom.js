// Small helpers for building and finding the page's nodes. Every text is
// set as text content, never as markup. A leaf: imports nothing, so every
// module of the page may import it.

/** The element with id `id` in `doc`, or null. */
export function byId(id, doc = document) {
  return doc.getElementById(id);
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
