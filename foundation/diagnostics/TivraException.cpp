/*
 * Builds the failure objects and their log text. The base constructor keeps the message and
 * captures the stack where the object is made; the derived constructors choose or extend a message
 * and pass it down. FullText and FailureText later turn a caught failure into the text that
 * TivraLogger writes.
 */
#include "foundation/diagnostics/TivraException.h"

#include <typeinfo>

#include "engine/core/Console.h"
#include "engine/core/TypeName.h"

namespace TivraModule {

TivraException::TivraException(std::string message) : message_(std::move(message)) {
    try {
        // Skip this constructor's own frame.
        stackTrace_ = engine::Console::StackTrace(true, 1);
    } catch (...) {
        // Capturing the trace may itself throw; an empty trace is accepted so that the failure
        // being reported is not replaced by another.
        stackTrace_.clear();
    }
}

std::string TivraException::FullText() const {
    // typeid on the polymorphic *this yields the dynamic type, so a derived failure prints its own
    // name from this base method.
    std::string text = engine::Demangle(typeid(*this).name());
    text += ": ";
    text += message_;
    if (!stackTrace_.empty()) {
        text += "\n";
        text += stackTrace_;
    }
    return text;
}

// The message "Bad value." with the parameter "key" becomes "Bad value. (Parameter 'key')"; an
// empty name leaves the message unchanged.
ArgumentException::ArgumentException(const std::string& message, const std::string& paramName)
    : TivraException(paramName.empty() ? message : message + " (Parameter '" + paramName + "')"),
      paramName_(paramName) {}

ArgumentNullException::ArgumentNullException(const std::string& paramName)
    : ArgumentException("Value cannot be null.", paramName) {}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(const std::string& paramName)
    : ArgumentException("Specified argument was out of the range of valid values.", paramName) {}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(const std::string& paramName,
                                                         const std::string& message)
    : ArgumentException(message, paramName) {}

NullReferenceException::NullReferenceException()
    : TivraException("Object reference not set to an instance of an object.") {}

IndexOutOfRangeException::IndexOutOfRangeException()
    : TivraException("Index was outside the bounds of the array.") {}

DivideByZeroException::DivideByZeroException() : TivraException("Attempted to divide by zero.") {}

OverflowException::OverflowException() : TivraException("Arithmetic operation resulted in an overflow.") {}

NotSupportedException::NotSupportedException() : TivraException("Specified method is not supported.") {}

std::string FailureText(const std::exception& failure) {
    if (auto* own = dynamic_cast<const TivraException*>(&failure)) return own->FullText();
    return engine::Demangle(typeid(failure).name()) + ": " + failure.what();
}

}  // namespace TivraModule
