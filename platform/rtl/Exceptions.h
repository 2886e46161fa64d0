#pragma once
// Base of every exception the program raises, as the class library had it:
// an exception carries one user-readable message.
#include <stdexcept>
#include <string>
#include <utility>

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A text that should be a number (or a date, ...) is not one.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// A file could not be opened, read, created or written.
class EFileError : public Exception {
public:
  using Exception::Exception;
  EFileError(const std::string& message, std::string reason) : Exception(message), reason_(std::move(reason)) {}
  // The system's reason alone ("Permission denied"), else the whole message.
  std::string Reason() const { return reason_.empty() ? Message() : reason_; }

private:
  std::string reason_;
};
