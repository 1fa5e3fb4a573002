// Turns Tesseract's tab-separated output into the recognition reply.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/outcome.h"
#include "ocr_result.h"

namespace quillspan::commands::ocr {

// The recognised lines of Tesseract's "tsv" output, in its reading order:
// one block per line row (level 4) that has at least one non-blank word
// (level 5) of its own. The text is the line's words joined by single
// blanks; the confidence is the mean of the words' confidences (0-100)
// scaled to 0-1; the bounds are the line's box divided by the size of the
// page row (level 1) it belongs to; `words` holds each non-blank word's
// text, confidence (scaled the same way) and box (divided the same way). Fails, naming the row, when the header
// is missing, a row does not have the twelve columns or a number field does
// not read, or a line comes before any page of non-zero size.
Outcome<std::vector<OcrTextBlock>> lines_from_tsv(std::string_view tsv);

// The reply for recognised lines: {"success":true,"text_blocks":[...],
// "full_text":...} on one line, the full text being the lines' texts joined
// by line feeds.
std::string success_reply(const std::vector<OcrTextBlock>& lines);

// The reply for an image the engine cannot read: {"success":false,"error":...}.
std::string failure_reply(const std::string& message);

}  // namespace quillspan::commands::ocr
