// What an address handed to the system's handler may carry.
#pragma once

#include <string>
#include <string_view>

namespace quillspan::bridge {

// `address` as it may be handed to the system: a "mailto:" address keeps its
// recipients and only the header fields of RFC 6068 that compose a message
// (to, cc, bcc, subject, body, in-reply-to); every other field (such as a
// mail client's "attach" of a local file) is dropped. Other addresses are
// answered as they are.
std::string clean_external_address(std::string_view address);

}  // namespace quillspan::bridge
