/*
 * Expands numbered items in a text into integer arguments, in one pass from left to right.
 * FormatComposite copies literal characters, cuts each item into index, alignment and format, and
 * has FormatOne render the chosen value before padding it. Malformed input ends in
 * FormatException, so a caller gets the whole text or none of it.
 */
#include "foundation/time/CompositeFormat.h"

#include <vector>

#include "foundation/time/DateTime.h"

namespace TivraModule::Utility {
namespace {

[[noreturn]] void BadFormat() {
    throw FormatException("Input string was not in a correct format.");
}

// Takes remainders from the lowest digit up and puts each in front. Zero needs its own return
// because the loop would leave the text empty.
std::string Digits(std::uint64_t magnitude, unsigned base, bool upper) {
    if (magnitude == 0) return "0";
    const char* table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    while (magnitude > 0) {
        out.insert(out.begin(), table[magnitude % base]);
        magnitude /= base;
    }
    return out;
}

// Empty text counts as 0, so "D" alone asks for no minimum. The limit is tested after each digit,
// which stops a long run before it can overflow.
std::size_t ParseCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        if (c < '0' || c > '9') BadFormat();
        count = count * 10 + static_cast<std::size_t>(c - '0');
        if (count > 99) BadFormat();
    }
    return count;
}

// In a custom run only '0' raises the minimum digit count; '#' is accepted but adds nothing, so 5
// under "#00" gives "05".
std::string FormatOne(std::int64_t value, std::string_view itemFormat) {
    bool hex = false;
    bool upper = false;
    std::size_t minDigits = 0;
    if (itemFormat.empty()) {
    } else if (itemFormat[0] == 'D' || itemFormat[0] == 'd') {
        minDigits = ParseCount(itemFormat.substr(1));
    } else if (itemFormat[0] == 'X' || itemFormat[0] == 'x') {
        hex = true;
        upper = itemFormat[0] == 'X';
        minDigits = ParseCount(itemFormat.substr(1));
    } else {
        for (char c : itemFormat) {
            if (c == '0') {
                ++minDigits;
            } else if (c != '#') {
                BadFormat();
            }
        }
    }
    std::string digits;
    if (hex) {
        // Negative values show their two's complement, 32 bits wide when they fit.
        const std::uint64_t bits = value < 0 && value >= INT32_MIN ? static_cast<std::uint32_t>(value)
                                                                   : static_cast<std::uint64_t>(value);
        digits = Digits(bits, 16, upper);
    } else {
        // Subtracting in unsigned arithmetic gives the right magnitude even for the lowest 64-bit
        // value, whose signed negation would overflow.
        const std::uint64_t magnitude =
            value < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(value)
                      : static_cast<std::uint64_t>(value);
        digits = Digits(magnitude, 10, false);
    }
    if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
    // The sign goes on after zero filling, so the minimum counts digits only: -7 with "D3" becomes
    // "007", then "-007".
    if (value < 0 && !hex) digits.insert(digits.begin(), '-');
    return digits;
}

}  // namespace

// For example, "{0,5:d2}" with 7 renders "07" and pads it on the left to "   07"; a width of -5
// puts the spaces after it.
std::string FormatComposite(std::string_view format, std::initializer_list<std::int64_t> args) {
    const std::vector<std::int64_t> values(args);
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            BadFormat();
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        const std::size_t close = format.find('}', i + 1);
        if (close == std::string_view::npos) BadFormat();
        std::string_view item = format.substr(i + 1, close - i - 1);
        // Leaves i on the closing brace; the loop's own increment steps past it.
        i = close;

        std::string_view itemFormat;
        // The colon is split off before the comma is sought, so a comma after the colon belongs to
        // the format and not to the alignment.
        if (auto colon = item.find(':'); colon != std::string_view::npos) {
            itemFormat = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        long alignment = 0;
        if (auto comma = item.find(','); comma != std::string_view::npos) {
            std::string_view width = item.substr(comma + 1);
            item = item.substr(0, comma);
            bool left = !width.empty() && width[0] == '-';
            if (left) width.remove_prefix(1);
            // ParseCount would read an empty width as 0, so a missing number has to be refused
            // here; the same holds for the index below.
            if (width.empty()) BadFormat();
            alignment = static_cast<long>(ParseCount(width));
            if (left) alignment = -alignment;
        }
        if (item.empty()) BadFormat();
        const std::size_t index = ParseCount(item);
        if (index >= values.size())
            throw FormatException(
                "Index (zero based) must be greater than or equal to zero and less than the size of the "
                "argument list.");
        std::string text = FormatOne(values[index], itemFormat);
        const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
        // Alignment is a minimum width: longer text is kept whole.
        if (text.size() < width) {
            if (alignment > 0) {
                text.insert(0, width - text.size(), ' ');
            } else {
                text.append(width - text.size(), ' ');
            }
        }
        out += text;
    }
    return out;
}

}  // namespace TivraModule::Utility
