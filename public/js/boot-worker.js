// Answers the start page's ping, so the page knows module workers run.
self.onmessage = (event) => {
  self.postMessage(`${event.data === "ping" ? "pong" : "unknown"}:${typeof OffscreenCanvas}`);
};
