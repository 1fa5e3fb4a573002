// A value or an error text: what the platform services and every command
// body and its helpers answer.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quillspan::platform {

template <typename T>
class Outcome {
 public:
  static Outcome success(T value) { return Outcome(std::in_place_index<0>, std::move(value)); }
  static Outcome failure(std::string error) { return Outcome(std::in_place_index<1>, std::move(error)); }

  bool ok() const { return m_state.index() == 0; }
  const T& value() const { return std::get<0>(m_state); }
  T& value() { return std::get<0>(m_state); }
  const std::string& error() const { return std::get<1>(m_state); }

 private:
  template <std::size_t I, typename V>
  Outcome(std::in_place_index_t<I> index, V&& v) : m_state(index, std::forward<V>(v)) {}

  std::variant<T, std::string> m_state;
};

}  // namespace quillspan::platform
