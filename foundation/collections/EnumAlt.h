#pragma once
// Base of class-based enumerations: immutable values carrying an integer and a display
// name, equal and ordered by the integer alone, also against plain integers. A family X
// derives from EnumAlt<X> and publishes its members as shared static instances.
#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {

// Lets a boxed pointer to any family member be recognised at run time.
class EnumAltBase {
  public:
    virtual ~EnumAltBase() = default;
};

template <typename Family>
class EnumAlt : public EnumAltBase {
  public:
    // The explicit conversion from an integer: a plain value of the family with the empty
    // name, equal to the member of that value but not one of the family's own instances.
    explicit EnumAlt(std::int32_t value) : EnumAlt(value, std::string()) {}
    EnumAlt(const EnumAlt&) = default;
    EnumAlt& operator=(const EnumAlt&) = delete;

    bool Equals(const EnumAlt& other) const { return val == other.val; }
    bool Equals(std::int32_t other) const { return val == other; }
    // A member of this family (boxed by value, or as a pointer to it or to a derived class)
    // or a boxed 32-bit integer; anything else is an argument error: a warning and false.
    bool Equals(const std::any& obj) const {
        return TIVRA_GUARD_ZERO(Utility) {
            return val == OtherValue(obj);
        };
    }
    // -1, 0 or 1 against the same kinds of objects; anything else: a warning and Fail.
    std::int32_t CompareTo(const std::any& obj) const {
        return TIVRA_GUARD(Utility, TivraConstants::Fail) {
            std::int32_t other = OtherValue(obj);
            return val < other ? -1 : (val > other ? 1 : 0);
        };
    }

    std::int32_t GetHashCode() const { return val; }
    const std::string& ToString() const { return name; }

    explicit operator std::int32_t() const { return val; }

    friend bool operator==(const EnumAlt& a, const EnumAlt& b) { return a.val == b.val; }
    friend bool operator==(const EnumAlt& a, std::int32_t b) { return a.val == b; }

  protected:
    EnumAlt(std::int32_t val, std::string name) : val(val), name(std::move(name)) {}

    const std::int32_t val;
    const std::string name;

  private:
    static std::int32_t OtherValue(const std::any& obj) {
        if (const auto* member = std::any_cast<EnumAlt>(&obj)) return member->val;
        if (const auto* member = std::any_cast<Family>(&obj)) return static_cast<const EnumAlt&>(*member).val;
        if (const EnumAltBase* base = BoxedPointer(obj)) {
            if (const auto* member = dynamic_cast<const EnumAlt*>(base)) return member->val;
        }
        if (const auto* number = std::any_cast<std::int32_t>(&obj)) return *number;
        throw ArgumentException("", "");
    }

    static const EnumAltBase* BoxedPointer(const std::any& obj) {
        if (auto p = std::any_cast<const EnumAltBase*>(&obj)) return *p;
        if (auto p = std::any_cast<EnumAltBase*>(&obj)) return *p;
        if (auto p = std::any_cast<const Family*>(&obj)) return *p;
        if (auto p = std::any_cast<Family*>(&obj)) return *p;
        if (auto p = std::any_cast<std::shared_ptr<const Family>>(&obj)) return p->get();
        if (auto p = std::any_cast<std::shared_ptr<Family>>(&obj)) return p->get();
        if (auto p = std::any_cast<std::shared_ptr<const EnumAltBase>>(&obj)) return p->get();
        if (auto p = std::any_cast<std::shared_ptr<EnumAltBase>>(&obj)) return p->get();
        return nullptr;
    }
};

}  // namespace TivraModule::Utility
