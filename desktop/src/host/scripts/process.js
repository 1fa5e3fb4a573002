// Quillspan host: the process service's member `process`.
(() => {
  "use strict";
  const host = window.__QUILLSPAN_HOST__;
  if (!host || host.process) return;
  const { invoke } = host.core;
  host.process = Object.freeze({
    exit: (code = 0) => invoke("plugin:process|exit", { code }),
    relaunch: () => invoke("plugin:process|restart"),
  });
})();
