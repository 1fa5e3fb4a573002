// Tells an embedding parent frame how tall the page is, whenever the body or
// the document element changes size. Inside the desktop window the parent is
// the page itself and nobody listens.

function postHeight() {
  const message = { type: "resize", height: document.documentElement.scrollHeight };
  window.parent.postMessage(message, "*");
}

export function startSizeReport() {
  const observer = new ResizeObserver(postHeight);
  observer.observe(document.body);
  observer.observe(document.documentElement);
}
