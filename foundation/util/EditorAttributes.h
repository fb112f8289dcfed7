#pragma once
// Markers the editor tooling reads when it draws or checks components. The tooling is not
// part of the running system; the attributes only carry their data.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TivraModule::Utility {

// On methods PrivateInvoker may call.
class UnitTestableAttribute {
  public:
    UnitTestableAttribute() = default;
    explicit UnitTestableAttribute(std::string identifier) : identifier_(std::move(identifier)) {}
    const std::optional<std::string>& Identifier() const { return identifier_; }

  private:
    std::optional<std::string> identifier_;
};

// On fields: filled from the object's (or, by default, its children's) components.
class AutoAssignComponentAttribute {
  public:
    AutoAssignComponentAttribute() = default;
    explicit AutoAssignComponentAttribute(bool findInChild) : findInChild_(findInChild) {}
    bool FindInChild() const { return findInChild_; }

  private:
    bool findInChild_ = true;
};

// On fields: shown only when the named member says so.
class ShowIfAttribute {
  public:
    explicit ShowIfAttribute(std::string targetMember) : targetMember_(std::move(targetMember)) {}
    const std::string& TargetMember() const { return targetMember_; }

  private:
    std::string targetMember_;
};

// The names of a type's public static fields. C++ cannot list them, so they are given.
struct StaticFieldNamesInClass {
    StaticFieldNamesInClass() = default;
    explicit StaticFieldNamesInClass(std::vector<std::string> names) : fieldNames(std::move(names)) {}
    std::vector<std::string> fieldNames;
};

struct CanNullAttribute {};
struct LayerSelectorAttribute {};
struct ShouldRefAttribute {};
struct HiddenReferenceEditorAttribute {};

// The build's configuration (the Android release build's table).
struct Define {
    static constexpr bool IS_DEPLOY = true;
    static constexpr bool IS_DEVELOP = false;
    static constexpr bool IS_STANDALONE = false;
    static constexpr bool IS_STANDALONE_DEVICE = false;
    static constexpr bool IS_EDITOR = false;
    static constexpr bool IS_ANDROID = true;
    static constexpr bool IS_ANDROID_DEVICE = true;
    static constexpr bool IS_IOS = false;
    static constexpr bool IS_IOS_DEVICE = false;
};

}  // namespace TivraModule::Utility
