// The update endpoint: a URL template whose placeholders are filled with this
// build's values.
#pragma once

#include <string>
#include <string_view>

namespace quillspan::update {

// Replaces every {{current_version}}, {{target}} and {{arch}} in `url_template`,
// written plainly or percent-encoded ("%7B%7Btarget%7D%7D"), by
// `current_version`, `k_target` and `k_arch`. Any other placeholder,
// {{bundle_type}} among them, stays as written. Never fails.
std::string fill_endpoint_template(std::string_view url_template, std::string_view current_version);

}  // namespace quillspan::update
