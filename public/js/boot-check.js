// Minimal start page until the editor shell lands: proves that module workers
// start from the asset store and that local storage is available.
const status = document.getElementById("worker-status");
const worker = new Worker("/js/boot-worker.js?v=1", { type: "module" });
window.__bootWorkerReady = new Promise((resolve) => {
  worker.onmessage = (event) => {
    status.textContent = `Worker ready: ${event.data}`;
    resolve(event.data);
  };
});
worker.postMessage("ping");
