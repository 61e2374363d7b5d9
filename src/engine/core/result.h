#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace fw {

/// The error half of a Result: a human-readable message that names the file, key or address.
struct Error {
  std::string message;
};

inline Error MakeError(std::string message) { return Error{std::move(message)}; }

/// Outcome of an operation that can fail on bad data. Check ok() before value().
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_value(std::move(value)) {}
  Result(Error error) : m_value(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(m_value); }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<T>(m_value); }
  const T& value() const& { return std::get<T>(m_value); }
  T&& value() && { return std::get<T>(std::move(m_value)); }
  const std::string& error() const { return std::get<Error>(m_value).message; }
  T value_or(T fallback) const { return ok() ? std::get<T>(m_value) : std::move(fallback); }

 private:
  std::variant<T, Error> m_value;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : m_error(std::move(error.message)) {}

  bool ok() const { return !m_error.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return *m_error; }

 private:
  std::optional<std::string> m_error;
};

using Status = Result<void>;

}  // namespace fw
