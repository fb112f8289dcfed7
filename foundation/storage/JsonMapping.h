#pragma once
// The project's one JSON mapping of records: members under their declared names in field
// order, nulls written, enumerations as numbers; on reading, members the type lacks are
// ignored and members the text lacks keep the values of a new instance. Always map with
// nlohmann::ordered_json (the library's own macros sort keys and would reorder records).
//
// Use:
//   struct ActionEventConfig {
//       std::string name;
//       std::int32_t weight = 1;
//       EventKind kind = EventKind::None;           // written as its number
//       std::optional<std::string> note;            // written as null when empty
//       std::shared_ptr<Reward> reward;             // null or a nested record
//       std::vector<std::string> tags;
//       TIVRA_JSON_FIELDS(ActionEventConfig, name, weight, kind, note, reward, tags)
//   };
// inside the class body (private members may be listed), or, for a type you cannot edit,
//   TIVRA_JSON_TYPE(ActionEventConfig, name, weight, kind, note, reward, tags)
// at namespace scope in the type's own namespace (public members only). Then
//   nlohmann::ordered_json j = config;  auto back = j.get<ActionEventConfig>();
// or the facade (SimpleJsonConverter) for text. Up to 40 members per type. A record read
// from anything but a JSON object, or a member of the wrong JSON type, throws the library's
// type_error; a null member reads into std::optional / std::shared_ptr as empty.
// Text from outside should be written with DumpOutsideText, so invalid UTF-8 never throws.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace TivraModule::JsonMapping {

template <typename T>
void WriteMember(nlohmann::ordered_json& json, const char* name, const T& value) {
    json[name] = value;
}

template <typename T>
void ReadMember(const nlohmann::ordered_json& json, const char* name, T& value) {
    auto found = json.find(name);
    if (found != json.end()) found->get_to(value);
}

inline void RequireObject(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        throw nlohmann::ordered_json::type_error::create(
            302, std::string("type must be object, but is ") + json.type_name(), &json);
}

// Compact text; invalid UTF-8 in strings becomes U+FFFD instead of throwing.
inline std::string DumpOutsideText(const nlohmann::ordered_json& json) {
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace TivraModule::JsonMapping

namespace nlohmann {

// Empty optionals are written as null; null reads back as empty.
template <typename T>
struct adl_serializer<std::optional<T>> {
    template <typename Json>
    static void to_json(Json& json, const std::optional<T>& value) {
        if (value) {
            json = *value;
        } else {
            json = nullptr;
        }
    }
    template <typename Json>
    static void from_json(const Json& json, std::optional<T>& value) {
        if (json.is_null()) {
            value.reset();
        } else {
            value = json.template get<T>();
        }
    }
};

// Shared records: a null pointer is written as null; null reads back as a null pointer.
template <typename T>
struct adl_serializer<std::shared_ptr<T>> {
    template <typename Json>
    static void to_json(Json& json, const std::shared_ptr<T>& value) {
        if (value) {
            json = *value;
        } else {
            json = nullptr;
        }
    }
    template <typename Json>
    static void from_json(const Json& json, std::shared_ptr<T>& value) {
        if (json.is_null()) {
            value.reset();
        } else {
            value = std::make_shared<T>(json.template get<T>());
        }
    }
};

}  // namespace nlohmann

#define TIVRA_JSON_EXPAND(x) x

#define TIVRA_JSON_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18,     \
                        _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, \
                        _36, _37, _38, _39, _40, NAME, ...)                                                  \
    NAME
#define TIVRA_JSON_FOR_EACH(what, ...)                                                                    \
    TIVRA_JSON_EXPAND(TIVRA_JSON_PICK(                                                                    \
        __VA_ARGS__, TIVRA_JSON_FE40, TIVRA_JSON_FE39, TIVRA_JSON_FE38, TIVRA_JSON_FE37, TIVRA_JSON_FE36, \
        TIVRA_JSON_FE35, TIVRA_JSON_FE34, TIVRA_JSON_FE33, TIVRA_JSON_FE32, TIVRA_JSON_FE31,              \
        TIVRA_JSON_FE30, TIVRA_JSON_FE29, TIVRA_JSON_FE28, TIVRA_JSON_FE27, TIVRA_JSON_FE26,              \
        TIVRA_JSON_FE25, TIVRA_JSON_FE24, TIVRA_JSON_FE23, TIVRA_JSON_FE22, TIVRA_JSON_FE21,              \
        TIVRA_JSON_FE20, TIVRA_JSON_FE19, TIVRA_JSON_FE18, TIVRA_JSON_FE17, TIVRA_JSON_FE16,              \
        TIVRA_JSON_FE15, TIVRA_JSON_FE14, TIVRA_JSON_FE13, TIVRA_JSON_FE12, TIVRA_JSON_FE11,              \
        TIVRA_JSON_FE10, TIVRA_JSON_FE9, TIVRA_JSON_FE8, TIVRA_JSON_FE7, TIVRA_JSON_FE6, TIVRA_JSON_FE5,  \
        TIVRA_JSON_FE4, TIVRA_JSON_FE3, TIVRA_JSON_FE2, TIVRA_JSON_FE1)(what, __VA_ARGS__))
#define TIVRA_JSON_FE1(what, x) what(x)
#define TIVRA_JSON_FE2(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE1(what, __VA_ARGS__))
#define TIVRA_JSON_FE3(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE2(what, __VA_ARGS__))
#define TIVRA_JSON_FE4(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE3(what, __VA_ARGS__))
#define TIVRA_JSON_FE5(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE4(what, __VA_ARGS__))
#define TIVRA_JSON_FE6(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE5(what, __VA_ARGS__))
#define TIVRA_JSON_FE7(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE6(what, __VA_ARGS__))
#define TIVRA_JSON_FE8(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE7(what, __VA_ARGS__))
#define TIVRA_JSON_FE9(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE8(what, __VA_ARGS__))
#define TIVRA_JSON_FE10(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE9(what, __VA_ARGS__))
#define TIVRA_JSON_FE11(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE10(what, __VA_ARGS__))
#define TIVRA_JSON_FE12(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE11(what, __VA_ARGS__))
#define TIVRA_JSON_FE13(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE12(what, __VA_ARGS__))
#define TIVRA_JSON_FE14(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE13(what, __VA_ARGS__))
#define TIVRA_JSON_FE15(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE14(what, __VA_ARGS__))
#define TIVRA_JSON_FE16(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE15(what, __VA_ARGS__))
#define TIVRA_JSON_FE17(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE16(what, __VA_ARGS__))
#define TIVRA_JSON_FE18(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE17(what, __VA_ARGS__))
#define TIVRA_JSON_FE19(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE18(what, __VA_ARGS__))
#define TIVRA_JSON_FE20(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE19(what, __VA_ARGS__))
#define TIVRA_JSON_FE21(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE20(what, __VA_ARGS__))
#define TIVRA_JSON_FE22(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE21(what, __VA_ARGS__))
#define TIVRA_JSON_FE23(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE22(what, __VA_ARGS__))
#define TIVRA_JSON_FE24(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE23(what, __VA_ARGS__))
#define TIVRA_JSON_FE25(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE24(what, __VA_ARGS__))
#define TIVRA_JSON_FE26(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE25(what, __VA_ARGS__))
#define TIVRA_JSON_FE27(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE26(what, __VA_ARGS__))
#define TIVRA_JSON_FE28(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE27(what, __VA_ARGS__))
#define TIVRA_JSON_FE29(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE28(what, __VA_ARGS__))
#define TIVRA_JSON_FE30(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE29(what, __VA_ARGS__))
#define TIVRA_JSON_FE31(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE30(what, __VA_ARGS__))
#define TIVRA_JSON_FE32(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE31(what, __VA_ARGS__))
#define TIVRA_JSON_FE33(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE32(what, __VA_ARGS__))
#define TIVRA_JSON_FE34(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE33(what, __VA_ARGS__))
#define TIVRA_JSON_FE35(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE34(what, __VA_ARGS__))
#define TIVRA_JSON_FE36(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE35(what, __VA_ARGS__))
#define TIVRA_JSON_FE37(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE36(what, __VA_ARGS__))
#define TIVRA_JSON_FE38(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE37(what, __VA_ARGS__))
#define TIVRA_JSON_FE39(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE38(what, __VA_ARGS__))
#define TIVRA_JSON_FE40(what, x, ...) what(x) TIVRA_JSON_EXPAND(TIVRA_JSON_FE39(what, __VA_ARGS__))

#define TIVRA_JSON_WRITE_MEMBER(member) \
    ::TivraModule::JsonMapping::WriteMember(tivraJson, #member, tivraValue.member);
#define TIVRA_JSON_READ_MEMBER(member) \
    ::TivraModule::JsonMapping::ReadMember(tivraJson, #member, tivraValue.member);

#define TIVRA_JSON_FIELDS(Type, ...)                                                     \
    friend void to_json(::nlohmann::ordered_json& tivraJson, const Type& tivraValue) {   \
        tivraJson = ::nlohmann::ordered_json::object();                                  \
        TIVRA_JSON_EXPAND(TIVRA_JSON_FOR_EACH(TIVRA_JSON_WRITE_MEMBER, __VA_ARGS__))     \
    }                                                                                    \
    friend void from_json(const ::nlohmann::ordered_json& tivraJson, Type& tivraValue) { \
        ::TivraModule::JsonMapping::RequireObject(tivraJson);                            \
        TIVRA_JSON_EXPAND(TIVRA_JSON_FOR_EACH(TIVRA_JSON_READ_MEMBER, __VA_ARGS__))      \
    }

#define TIVRA_JSON_TYPE(Type, ...)                                                       \
    inline void to_json(::nlohmann::ordered_json& tivraJson, const Type& tivraValue) {   \
        tivraJson = ::nlohmann::ordered_json::object();                                  \
        TIVRA_JSON_EXPAND(TIVRA_JSON_FOR_EACH(TIVRA_JSON_WRITE_MEMBER, __VA_ARGS__))     \
    }                                                                                    \
    inline void from_json(const ::nlohmann::ordered_json& tivraJson, Type& tivraValue) { \
        ::TivraModule::JsonMapping::RequireObject(tivraJson);                            \
        TIVRA_JSON_EXPAND(TIVRA_JSON_FOR_EACH(TIVRA_JSON_READ_MEMBER, __VA_ARGS__))      \
    }
