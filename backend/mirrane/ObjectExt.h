#pragma once
// The URL-encoded form of a record, as the cloud-save service reads its uploads: the
// record's JSON tree walked depth first in member order, one "name=value" pair per leaf
// that is not null (empty objects and arrays give nothing). A leaf's name is its path with
// every member after the first and every array index in square brackets ("maps[Coins@0]",
// "list[0][x]"); the value is escaped over its UTF-8 bytes (a blank as "+", lower-case
// hexadecimal). Names are not escaped, so a member name other than letters, digits, "_",
// "-" and "@" is refused: it would break the form or inject pairs of its own.
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "backend/mirrane/OrderedMap.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/storage/JsonMapping.h"

namespace TivraPlatform::Mirrane {

class ObjectExt {
  public:
    using Tree = nlohmann::ordered_json;
    using KeyValues = OrderedMap<std::string>;

    // The pairs joined with "&"; nothing for nothing and when the encoding fails (logged).
    static std::optional<std::string> ToUriString(const Tree* tree);
    // The escaped pairs; nothing for nothing and when the encoding fails (logged).
    static std::optional<std::vector<std::string>> ToUriStrings(const Tree* tree);
    // Form name to the unescaped value; nothing for nothing and when two leaves share a name.
    // It builds no form, so member names are taken as they are.
    static std::optional<KeyValues> ToKeyValue(const Tree* tree);

    // A record (or an optional record; empty is nothing) through its JSON mapping.
    template <typename T>
    requires(!std::is_pointer_v<T>) static std::optional<std::string> ToUriString(const T& record) {
        std::optional<Tree> tree = TreeOf(record);
        const Tree* root = tree ? &*tree : nullptr;
        return ToUriString(root);
    }
    template <typename T>
    requires(!std::is_pointer_v<T>) static std::optional<std::vector<std::string>> ToUriStrings(
        const T& record) {
        std::optional<Tree> tree = TreeOf(record);
        const Tree* root = tree ? &*tree : nullptr;
        return ToUriStrings(root);
    }
    template <typename T>
    requires(!std::is_pointer_v<T>) static std::optional<KeyValues> ToKeyValue(const T& record) {
        std::optional<Tree> tree = TreeOf(record);
        const Tree* root = tree ? &*tree : nullptr;
        return ToKeyValue(root);
    }

    // Blank "+"; A-Z a-z 0-9 ( ) * - . _ ~ kept; every other byte "%" and two lower-case digits.
    static std::string Escape(std::string_view text);
    // Letters, digits, "_", "-" and "@", at least one.
    static bool IsCleanName(std::string_view name);

  private:
    template <typename T>
    static std::optional<Tree> TreeOf(const T& record) {
        try {
            Tree tree = record;
            if (tree.is_null()) return std::nullopt;
            return tree;
        } catch (const std::exception& failure) {
            TivraModule::TivraLogger::LogError(failure);
            return std::nullopt;
        }
    }
};

}  // namespace TivraPlatform::Mirrane
