/*
 * Performs one blocking HTTPS GET with libcurl, whose functions come from a library loaded at run
 * time. While easy_perform runs, libcurl hands header lines and body pieces to two callbacks,
 * which share a Transfer on the stack of `get`. They hold back interim answers and followed
 * redirects, so the caller's handler sees the headers of the final answer first and then its body.
 * Either handler function can end the transfer by answering false.
 */
#include "curl_http_client.h"

#include "curl_library.h"

#include <cctype>
#include <charconv>
#include <memory>

namespace quillspan::update {
namespace {

using commands::Outcome;

// Applied to the first URL and to redirects alike, so a redirect to plain http fails the request.
constexpr const char* k_https_only = "https";
// An eleventh redirect makes easy_perform fail, and `get` then returns a failure.
constexpr long k_max_redirects = 10;
constexpr long k_informational = 1;  // status classes, hundreds digit
constexpr long k_redirection = 3;
constexpr std::string_view k_content_length = "content-length:";
constexpr std::string_view k_location = "location:";

// The state of one request while libcurl calls back.
struct Transfer {
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  const HttpBodyHandler* handler = nullptr;
  std::optional<std::uint64_t> content_length;
  bool location = false;       // the current response names a redirect target
  bool final_headers = false;  // `on_headers` has been called
  bool stopped = false;        // ... and answered false
  long status = 0;
};

// Only `line` is folded to lower case, so `prefix` must already be lower case.
bool starts_with_nocase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != prefix[i]) return false;
  return true;
}

// Header lines arrive with their line end, so " 1234\r\n" is trimmed to 1234. Text that is not one
// whole number, or is too large for 64 bits, gives no length, which the handler sees as unknown
// and not as an error.
std::optional<std::uint64_t> parse_length(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (value.empty() || error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  return length;
}

// Called once for every header line of every response, redirects included.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A status line opens a new response; without this reset, a redirect's length or target would
    // be taken for that of the answer after it.
    transfer->content_length.reset();
    transfer->location = false;
  } else if (starts_with_nocase(line, k_content_length)) {
    transfer->content_length = parse_length(line.substr(k_content_length.size()));
  } else if (starts_with_nocase(line, k_location)) {
    transfer->location = true;
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    // The blank line closes the headers, so the decision can be made here. A 302 with a Location
    // line is passed over, while a 304 without one is class 3 too but goes to the handler as the
    // answer.
    transfer->curl->easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
    const long status_class = status / 100;
    // Interim answers and redirects that libcurl follows are not the answer.
    if (status_class == k_informational || (status_class == k_redirection && transfer->location)) return line.size();
    transfer->status = status;
    transfer->final_headers = true;
    if (!transfer->handler->on_headers(status, transfer->content_length)) {
      // Returning fewer bytes than were given makes libcurl report an error; this flag lets `get`
      // tell the handler's own stop from a real failure.
      transfer->stopped = true;
      return 0;  // ends the transfer
    }
  }
  return line.size();
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // The body of a response that is not the answer is dropped.
  if (transfer->final_headers && !transfer->handler->on_piece(std::string_view(data, size * count))) {
    transfer->stopped = true;
    return 0;  // ends the transfer
  }
  return size * count;
}

}  // namespace

CurlHttpClient::CurlHttpClient() = default;

Outcome<long> CurlHttpClient::get(const HttpRequest& request, const HttpBodyHandler& handler) {
  std::string missing;
  const CurlLibrary* lib = curl_library(&missing);
  if (!lib) return Outcome<long>::failure("Cannot start an HTTP request: " + missing);
  const auto easy_cleanup = [lib](CURL* handle) { lib->easy_cleanup(handle); };
  const auto list_cleanup = [lib](curl_slist* list) { lib->slist_free_all(list); };
  std::unique_ptr<CURL, decltype(easy_cleanup)> handle(lib->easy_init(), easy_cleanup);
  if (!handle) return Outcome<long>::failure("Cannot start an HTTP request");
  const std::string accept = "Accept: " + request.accept;
  // libcurl keeps a pointer to this list instead of copying it, so it must live until easy_perform
  // has returned.
  std::unique_ptr<curl_slist, decltype(list_cleanup)> headers(lib->slist_append(nullptr, accept.c_str()), list_cleanup);
  Transfer transfer;
  transfer.curl = lib;
  transfer.handle = handle.get();
  transfer.handler = &handler;
  // Starts empty so that the last line of `get` can tell whether libcurl wrote a detailed message,
  // and otherwise use the general text for the code.
  char error_text[CURL_ERROR_SIZE] = "";

  CURL* curl = handle.get();
  const auto set = lib->easy_setopt;
  set(curl, CURLOPT_URL, request.url.c_str());
  set(curl, CURLOPT_PROTOCOLS_STR, k_https_only);
  set(curl, CURLOPT_REDIR_PROTOCOLS_STR, k_https_only);
  set(curl, CURLOPT_FOLLOWLOCATION, 1L);
  set(curl, CURLOPT_MAXREDIRS, k_max_redirects);
  set(curl, CURLOPT_NOSIGNAL, 1L);
  set(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  set(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  set(curl, CURLOPT_CONNECTTIMEOUT, request.connect_timeout_seconds);
  // Less than one byte a second for `stall_seconds` ends the transfer.
  set(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(curl, CURLOPT_LOW_SPEED_TIME, request.stall_seconds);
  set(curl, CURLOPT_HTTPHEADER, headers.get());
  set(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (!request.ca_file.empty()) set(curl, CURLOPT_CAINFO, request.ca_file.c_str());
  set(curl, CURLOPT_ERRORBUFFER, error_text);
  set(curl, CURLOPT_HEADERFUNCTION, on_header);
  set(curl, CURLOPT_HEADERDATA, &transfer);
  set(curl, CURLOPT_WRITEFUNCTION, on_body);
  set(curl, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = lib->easy_perform(curl);
  // `stopped` is tested first because such a transfer ends with an error code. Success means only
  // that an answer came: a 404 is returned as a success holding 404, so the caller must check the
  // status. A connection lost midway is a failure even though the handler may already have
  // received pieces.
  if (transfer.stopped || (code == CURLE_OK && transfer.final_headers)) return Outcome<long>::success(transfer.status);
  if (code == CURLE_OK) return Outcome<long>::failure("The server sent no answer");
  return Outcome<long>::failure(error_text[0] ? error_text : lib->easy_strerror(code));
}

}  // namespace quillspan::update
