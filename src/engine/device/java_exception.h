#pragma once
#include <stdexcept>
#include <string>

namespace fw {

/// A Java exception raised by a call through the Android bridge. Game code catches it where an
/// Android call may fail (a missing field on an old OS, a call the device refuses) and takes its
/// fallback; what() reads "<class>: <message>" as Android prints it.
class JavaException : public std::runtime_error {
 public:
  JavaException(std::string javaClass, std::string message)
      : std::runtime_error(javaClass + ": " + message), m_class(std::move(javaClass)), m_message(std::move(message)) {}

  /// The Java class of the exception, e.g. "java.lang.NoSuchFieldError".
  const std::string& javaClass() const { return m_class; }
  /// The exception's own message (without the class name).
  const std::string& message() const { return m_message; }

 private:
  std::string m_class;
  std::string m_message;
};

}  // namespace fw
