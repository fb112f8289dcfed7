#pragma once
// The project's failure objects: thrown inside the operation guard, which logs them and
// answers the operation's fallback. Each records the stack trace where it was made.
#include <exception>
#include <string>

namespace TivraModule {

class TivraException : public std::exception {
  public:
    explicit TivraException(std::string message);
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    const std::string& StackTrace() const { return stackTrace_; }
    // Type, message and the recorded stack trace, as a caught failure is logged.
    std::string FullText() const;

  private:
    std::string message_;
    std::string stackTrace_;
};

// Argument checks name the offending parameter.
class ArgumentException : public TivraException {
  public:
    ArgumentException(const std::string& message, const std::string& paramName);
    const std::string& ParamName() const { return paramName_; }

  private:
    std::string paramName_;
};

class ArgumentNullException : public ArgumentException {
  public:
    explicit ArgumentNullException(const std::string& paramName);
};

class ArgumentOutOfRangeException : public ArgumentException {
  public:
    explicit ArgumentOutOfRangeException(const std::string& paramName);
    ArgumentOutOfRangeException(const std::string& paramName, const std::string& message);
};

// What the language would have crashed on becomes one of these, thrown by an explicit check.
class NullReferenceException : public TivraException {
  public:
    NullReferenceException();
    explicit NullReferenceException(std::string message) : TivraException(std::move(message)) {}
};

class IndexOutOfRangeException : public TivraException {
  public:
    IndexOutOfRangeException();
};

class DivideByZeroException : public TivraException {
  public:
    DivideByZeroException();
};

class OverflowException : public TivraException {
  public:
    OverflowException();
};

class InvalidOperationException : public TivraException {
  public:
    explicit InvalidOperationException(std::string message) : TivraException(std::move(message)) {}
};

class NotSupportedException : public TivraException {
  public:
    NotSupportedException();
    explicit NotSupportedException(std::string message) : TivraException(std::move(message)) {}
};

// The full text of any caught failure: a project failure's FullText, otherwise the
// demangled type and what().
std::string FailureText(const std::exception& failure);

}  // namespace TivraModule
