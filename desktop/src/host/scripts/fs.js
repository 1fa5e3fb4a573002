// Quillspan host: the file-system service's member `fs`. The application
// grants none of its commands, so every call is refused by the host.
(() => {
  "use strict";
  const host = window.__QUILLSPAN_HOST__;
  if (!host || host.fs) return;
  const { invoke } = host.core;
  const call = (command, args) => invoke(`plugin:fs|${command}`, args);
  host.fs = Object.freeze({
    readFile: (path, options = {}) => call("read_file", { path, options }),
    readTextFile: (path, options = {}) => call("read_text_file", { path, options }),
    writeFile: (path, data, options = {}) => call("write_file", { path, data: Array.from(data), options }),
    writeTextFile: (path, data, options = {}) => call("write_text_file", { path, data: String(data), options }),
    exists: (path, options = {}) => call("exists", { path, options }),
    mkdir: (path, options = {}) => call("mkdir", { path, options }),
    readDir: (path, options = {}) => call("read_dir", { path, options }),
    remove: (path, options = {}) => call("remove", { path, options }),
    rename: (oldPath, newPath, options = {}) => call("rename", { oldPath, newPath, options }),
    copyFile: (fromPath, toPath, options = {}) => call("copy_file", { fromPath, toPath, options }),
    stat: (path, options = {}) => call("stat", { path, options }),
  });
})();
