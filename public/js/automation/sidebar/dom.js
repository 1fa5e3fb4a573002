// Building the sidebar's nodes: every text is set as text content and every
// action bound as a listener, so a step id, a configuration value or a file
// name never becomes markup or handler code. A leaf module.

/**
 * A new element `tag` of `doc`. `props`: `className`, `id`, `text` (set as
 * text content), `title`, `type`, `value`, `attrs` (set with
 * setAttribute), `dataset`, `hidden`, `disabled`, `on` (event → listener).
 * `children` are nodes or texts (texts become text nodes); empty entries
 * are skipped.
 */
export function h(tag, props = {}, children = [], doc = document) {
  const node = doc.createElement(tag);
  const { className, id, text, title, type, value, attrs, dataset, hidden, disabled, on } = props;
  if (className) node.className = className;
  if (id !== undefined) node.id = String(id);
  if (type !== undefined) node.type = type;
  if (title !== undefined) node.title = String(title);
  if (text !== undefined && text !== null) node.textContent = String(text);
  if (hidden) node.hidden = true;
  if (disabled) node.disabled = true;
  for (const [name, attr] of Object.entries(attrs ?? {})) {
    if (attr !== undefined && attr !== null && attr !== false)
      node.setAttribute(name, attr === true ? "" : String(attr));
  }
  // After the attributes: a range input clamps and rounds its value to its min, max and step.
  if (value !== undefined && value !== null) node.value = String(value);
  for (const [key, data] of Object.entries(dataset ?? {})) node.dataset[key] = String(data);
  for (const [event, listener] of Object.entries(on ?? {})) node.addEventListener(event, listener);
  for (const child of [children].flat(Infinity)) {
    if (child === null || child === undefined || child === false || child === "") continue;
    node.append(typeof child === "string" || typeof child === "number" ? doc.createTextNode(String(child)) : child);
  }
  return node;
}

/** A button of type "button" with `label` as text. */
export function button(label, props = {}, doc = document) {
  return h("button", { type: "button", text: label, ...props }, [], doc);
}

/** Removes every child of `node`. */
export function clear(node) {
  while (node?.firstChild) node.firstChild.remove();
}

/** Shows or hides `node` through its `hidden` property. */
export function show(node, shown) {
  if (node) node.hidden = !shown;
}

/** `value` when it is a data URL of an image, else empty: a step's picture never loads anything else. */
export function imageSource(value) {
  return typeof value === "string" && /^data:image\//i.test(value) ? value : "";
}
