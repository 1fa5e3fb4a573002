#include "host_setup.h"

namespace quillspan::shell {

void install_host_services(host::WebviewHost&) {
  // The command bridge, the access table and the host services install into
  // each window here.
}

} // namespace quillspan::shell
