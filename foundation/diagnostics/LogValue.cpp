/*
 * Turns numbers and exceptions into the text a log value carries. Both number functions share one
 * template and differ in type, which sets how many digits are needed to read the value back.
 */
#include "foundation/diagnostics/LogValue.h"

#include <charconv>
#include <cmath>

#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {
namespace {

template <typename F>
std::string ShortestText(F value, F fixedLimit) {
    // Handled first because to_chars would spell these "nan" and "inf".
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[128];
    F magnitude = std::fabs(value);
    // Below 1E-04 the invariant culture writes the exponent form ("1E-05").
    bool fixed = magnitude == 0 || (magnitude >= F(1e-4) && magnitude < fixedLimit);
    // No precision is given, so the shortest exact form results: 12.5 gives "12.5", while 2.5e20
    // is past the limit and gives "2.5e+20", then "2.5E+20".
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                fixed ? std::chars_format::fixed : std::chars_format::scientific);
    if (result.ec != std::errc()) return "0";
    std::string text(buffer, result.ptr);
    for (auto& c : text)
        if (c == 'e') c = 'E';
    return text;
}

}  // namespace

std::string FloatText(float value) {
    return ShortestText<float>(value, 1e15f);
}
std::string DoubleText(double value) {
    return ShortestText<double>(value, 1e15);
}

LogValue::LogValue(std::exception_ptr failure) : failure_(std::move(failure)) {
    // Rethrowing a null pointer is undefined, so a null failure stays a null value without text.
    if (!failure_) return;
    try {
        std::rethrow_exception(failure_);
    } catch (const std::exception& e) {
        text_ = FailureText(e);
    } catch (...) {
        text_ = "unknown failure";
    }
}

}  // namespace TivraModule
