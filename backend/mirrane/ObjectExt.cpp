/*
 * Flattens a JSON tree into named leaves, either as escaped form pairs or as a map of plain
 * values. Both go through one recursive walk that builds each leaf's name on the way down and
 * hands the leaf to a callback; the form path also has the walk check member names. Failures
 * inside the walk are thrown, then logged and turned into nothing at the public methods.
 */
#include "backend/mirrane/ObjectExt.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>

namespace TivraPlatform::Mirrane {
namespace {

using Tree = ObjectExt::Tree;

// The leaf's value in invariant form; booleans as the service's platform writes them.
std::string ValueText(const Tree& leaf) {
    // Strings are taken directly because dump would put quotes around them and escape their
    // content.
    if (leaf.is_string()) return leaf.get<std::string>();
    if (leaf.is_boolean()) return leaf.get<bool>() ? "True" : "False";
    return leaf.dump(-1, ' ', false, Tree::error_handler_t::replace);
}

class RefusedName : public std::runtime_error {
  public:
    explicit RefusedName(const std::string& name)
        : std::runtime_error("Mirrane :: ObjectExt :: a member name does not make a form name : " + name) {}
};

// Depth first in member order; `visit` gets each leaf's form name and the leaf.
void Walk(const Tree& node, const std::string& name, bool root, bool checkNames,
          const std::function<void(const std::string&, const Tree&)>& visit) {
    if (node.is_object()) {
        for (const auto& [key, child] : node.items()) {
            // Checked before descending, so a bad name is refused even when its value is null or
            // empty and would give no pair.
            if (checkNames && !ObjectExt::IsCleanName(key)) throw RefusedName(key);
            Walk(child, root ? key : name + "[" + key + "]", false, checkNames, visit);
        }
        return;
    }
    if (node.is_array()) {
        // The index counts null elements too, although they give no leaf. {"a":[7,null,9]} yields
        // a[0] and a[2], so positions survive.
        std::size_t index = 0;
        for (const auto& child : node) {
            Walk(child, name + "[" + std::to_string(index) + "]", false, checkNames, visit);
            ++index;
        }
        return;
    }
    if (node.is_null()) return;
    visit(name, node);
}

}  // namespace

bool ObjectExt::IsCleanName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool clean = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || c == '@';
        if (!clean) return false;
    }
    return true;
}

std::string ObjectExt::Escape(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        // Made unsigned before the shift, since a negative char would give a negative index into
        // digits. The byte 0xC3 splits into 12 and 3 and becomes "%c3".
        auto byte = static_cast<std::uint8_t>(c);
        bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                    (byte >= '0' && byte <= '9') || byte == '(' || byte == ')' || byte == '*' ||
                    byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (kept) {
            out.push_back(c);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0x0f]);
        }
    }
    return out;
}

std::optional<std::vector<std::string>> ObjectExt::ToUriStrings(const Tree* tree) {
    if (tree == nullptr || tree->is_null()) return std::nullopt;
    try {
        std::vector<std::string> pairs;
        Walk(*tree, "", true, true, [&](const std::string& name, const Tree& leaf) {
            // The name is empty only when the root itself is a plain value, which has no member to
            // be named after.
            if (name.empty()) throw RefusedName(name);
            pairs.push_back(name + "=" + Escape(ValueText(leaf)));
        });
        return pairs;
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(failure.what());
        return std::nullopt;
    }
}

std::optional<std::string> ObjectExt::ToUriString(const Tree* tree) {
    std::optional<std::vector<std::string>> pairs = ToUriStrings(tree);
    if (!pairs) return std::nullopt;
    std::string text;
    for (const std::string& pair : *pairs) {
        // Testing the text is enough to find the first pair, because each pair holds at least its
        // "=". An empty object gives an empty text, not nothing.
        if (!text.empty()) text += '&';
        text += pair;
    }
    return text;
}

std::optional<ObjectExt::KeyValues> ObjectExt::ToKeyValue(const Tree* tree) {
    if (tree == nullptr || tree->is_null()) return std::nullopt;
    try {
        KeyValues values;
        bool repeated = false;
        Walk(*tree, "", true, false, [&](const std::string& name, const Tree& leaf) {
            // With names unchecked, different paths can meet: {"a":{"b":1},"a[b]":2} gives a[b]
            // twice. The walk still runs to its end, and the whole result is then dropped without
            // a log entry.
            if (!values.emplace(name, ValueText(leaf))) repeated = true;
        });
        if (repeated) return std::nullopt;
        return values;
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(failure.what());
        return std::nullopt;
    }
}

}  // namespace TivraPlatform::Mirrane
