// Quillspan host: the update service's member `updater`.
(() => {
  "use strict";
  const host = window.__QUILLSPAN_HOST__;
  if (!host || host.updater) return;
  const { invoke, Channel, Resource } = host.core;

  class Update extends Resource {
    constructor(metadata) {
      super(metadata.rid);
      Object.assign(this, {
        available: true,
        currentVersion: metadata.currentVersion,
        version: metadata.version,
        date: metadata.date,
        body: metadata.body,
        rawJson: metadata.rawJson,
      });
    }
    download(onEvent) {
      return invoke("plugin:updater|download", { rid: this.rid, onEvent: new Channel(onEvent) });
    }
    install() {
      return invoke("plugin:updater|install", { rid: this.rid });
    }
    downloadAndInstall(onEvent) {
      return invoke("plugin:updater|download_and_install", { rid: this.rid, onEvent: new Channel(onEvent) });
    }
  }
  host.updater = Object.freeze({
    async check(options = {}) {
      const metadata = await invoke("plugin:updater|check", options);
      return metadata ? new Update(metadata) : null;
    },
  });
})();
