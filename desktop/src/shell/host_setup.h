// What the shell gives the host before it runs: for each window, the host
// services in their order, the command bridge with the access table and the
// handler of the application commands.
#pragma once

#include "host/webview_host.h"

namespace quillspan::shell {

void install_host_services(host::WebviewHost& host);

}  // namespace quillspan::shell
