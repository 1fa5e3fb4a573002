/*
 * Parses Tesseract's table row by row, gathers word rows into text lines and writes the result as
 * JSON. A page row sets the size that boxes are divided by, a line row opens a block, word rows
 * fill it, and the next row that is not a word closes it. Bad rows throw inside the anonymous
 * namespace, and the entry point turns that into a failed outcome. The parsed rows are views into
 * the caller's text, so that text must stay alive until parsing ends.
 */
#include "tesseract_reply.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <stdexcept>

namespace quillspan::commands::ocr {
namespace {

constexpr std::string_view k_header_start = "level\t";
constexpr std::size_t k_column_count = 12;
constexpr int k_page_level = 1;
constexpr int k_line_level = 4;
constexpr int k_word_level = 5;
constexpr double k_confidence_scale = 100.0;

// The order is that of the table's columns, because the values index Row::fields. The ten columns
// before confidence have the same index in Row::numbers.
enum Column { level, page, block, paragraph, line, word, left, top, width, height, confidence, text };

struct Row {
  std::array<std::string_view, k_column_count> fields;
  std::array<long, k_column_count - 2> numbers{};  // level .. height
  double confidence = 0;
};

// Carries the row number out of the nested parsing calls; lines_from_tsv catches it.
class TsvError : public std::runtime_error {
 public:
  TsvError(std::size_t row, const std::string& what)
      : std::runtime_error("Tesseract output row " + std::to_string(row) + ": " + what) {}
};

// Accepts a field when the number fills it completely: "12" reads, while "12px", " 12" and an
// empty field fail.
template <typename T>
bool read_number(std::string_view field, T& value) {
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size();
}

// Splits at each tab and keeps empty fields, so a row that ends in a tab has an empty text column:
// 11 tabs make 12 fields.
Row parse_row(std::string_view line_text, std::size_t number) {
  // Without this, a carriage return from a CRLF line end would stay in the text column.
  if (!line_text.empty() && line_text.back() == '\r') line_text.remove_suffix(1);
  std::vector<std::string_view> fields;
  while (true) {
    const auto tab = line_text.find('\t');
    fields.push_back(line_text.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line_text.remove_prefix(tab + 1);
  }
  if (fields.size() != k_column_count)
    throw TsvError(number,
                   "expected " + std::to_string(k_column_count) + " columns, found " + std::to_string(fields.size()));
  Row row;
  std::copy(fields.begin(), fields.end(), row.fields.begin());
  for (std::size_t i = 0; i < row.numbers.size(); ++i)
    if (!read_number(row.fields[i], row.numbers[i]))
      throw TsvError(number, "column " + std::to_string(i + 1) + " is not a whole number");
  // Read for rows of every level, so a row that holds no word still needs a number here, such as
  // -1.
  if (!read_number(row.fields[confidence], row.confidence)) throw TsvError(number, "the confidence is not a number");
  return row;
}

std::string_view trimmed(std::string_view word) {
  const auto first = word.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  return word.substr(first, word.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

// Collects the words of one line row until the next row of a line or above.
class LineBuilder {
 public:
  // Resets all state of the previous line, including the block that finish has moved from. The
  // page size must be above zero, which convert checks first.
  void start(const Row& row, double page_width, double page_height) {
    m_key = key_of(row);
    m_page_width = page_width;
    m_page_height = page_height;
    m_block = OcrTextBlock{};
    // The page size is a double, so the division keeps fractions: a left edge of 150 on a page
    // 1000 wide becomes 0.15.
    m_block.bounds = {row.numbers[left] / page_width, row.numbers[top] / page_height, row.numbers[width] / page_width,
                      row.numbers[height] / page_height};
    m_words = 0;
    m_confidence_sum = 0;
    m_open = true;
  }

  void add_word(const Row& row) {
    const std::string_view word = trimmed(row.fields[text]);
    // A word counts when its page, block, paragraph and line numbers equal those of the open line.
    // Blank words are skipped here, so they neither add a space nor lower the mean confidence.
    if (!m_open || key_of(row) != m_key || word.empty()) return;
    if (m_words++ > 0) m_block.text += ' ';
    m_block.text += word;
    // Values outside the scale are pulled to its ends, so a confidence of -1 counts as 0.
    const double confidence = std::clamp(row.confidence, 0.0, k_confidence_scale);
    m_confidence_sum += confidence;
    m_block.words.push_back(OcrWord{std::string(word),
                                    confidence / k_confidence_scale,
                                    {row.numbers[left] / m_page_width, row.numbers[top] / m_page_height,
                                     row.numbers[width] / m_page_width, row.numbers[height] / m_page_height}});
  }

  // Hands over the finished line when it has words; an empty line is dropped.
  void finish(std::vector<OcrTextBlock>& lines) {
    if (m_open && m_words > 0) {
      // Confidences of 96.5 and 83.5 sum to 180, which gives a mean of 90 and a result of 0.9. The
      // word count is above zero here, so the division is defined.
      m_block.confidence = m_confidence_sum / m_words / k_confidence_scale;
      lines.push_back(std::move(m_block));
    }
    m_open = false;
  }

 private:
  // Leaves the word number out, because it differs between the words of one line.
  static std::array<long, 4> key_of(const Row& row) {
    return {row.numbers[page], row.numbers[block], row.numbers[paragraph], row.numbers[line]};
  }

  std::array<long, 4> m_key{};
  OcrTextBlock m_block;
  double m_page_width = 1;
  double m_page_height = 1;
  int m_words = 0;
  double m_confidence_sum = 0;
  bool m_open = false;
};

std::vector<OcrTextBlock> convert(std::string_view tsv) {
  // The header is checked by its first column name; its other columns are not compared.
  if (tsv.rfind(k_header_start, 0) != 0) throw TsvError(1, "missing the column header");
  std::vector<OcrTextBlock> lines;
  LineBuilder current;
  double page_width = 0, page_height = 0;
  std::size_t number = 1;
  std::size_t at = tsv.find('\n');
  // `at` stands on the line break before the next row. The second test ends the loop at a final
  // line break, and a header without rows gives an empty list.
  while (at != std::string_view::npos && at + 1 < tsv.size()) {
    const std::size_t end = tsv.find('\n', at + 1);
    const std::string_view row_text = tsv.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
    at = end;
    // The header is row 1, so the first data row is reported as row 2. Blank rows are counted too,
    // which keeps the numbers in step with the text.
    ++number;
    if (row_text.empty() || row_text == "\r") continue;
    const Row row = parse_row(row_text, number);
    const long row_level = row.numbers[level];
    if (row_level == k_word_level) {
      current.add_word(row);
      continue;
    }
    // Any other level ends the open line, so block and paragraph rows act as separators even
    // though nothing else is read from them.
    current.finish(lines);
    if (row_level == k_page_level) {
      page_width = static_cast<double>(row.numbers[width]);
      page_height = static_cast<double>(row.numbers[height]);
    } else if (row_level == k_line_level) {
      // Guards the divisions in LineBuilder, and also catches a line row that comes before the
      // first page row.
      if (page_width <= 0 || page_height <= 0) throw TsvError(number, "a line outside a page of known size");
      current.start(row, page_width, page_height);
    }
  }
  current.finish(lines);
  return lines;
}

}  // namespace

Outcome<std::vector<OcrTextBlock>> lines_from_tsv(std::string_view tsv) {
  try {
    return Outcome<std::vector<OcrTextBlock>>::success(convert(tsv));
  } catch (const TsvError& error) {
    return Outcome<std::vector<OcrTextBlock>>::failure(error.what());
  }
}

std::string success_reply(const std::vector<OcrTextBlock>& lines) {
  OcrResult result;
  result.success = true;
  result.text_blocks = lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) result.full_text += '\n';
    result.full_text += lines[i].text;
  }
  auto reply = ocr_result_json(result);
  // A success reply carries no "error" key, though the shared writer may add one; erasing a
  // missing key does nothing.
  reply.erase("error");
  return reply.dump();
}

std::string failure_reply(const std::string& message) {
  nlohmann::ordered_json reply;
  reply["success"] = false;
  reply["error"] = message;
  // dump throws on text that is not valid UTF-8, so the message must be converted beforehand, as
  // reply_of does with lossy_utf8.
  return reply.dump();
}

}  // namespace quillspan::commands::ocr
