#pragma once
// What a page or popup class declares for the developer tools: hot keys (trigger key,
// modifiers, comment, once per press or while held) and cheat buttons. C++ has no reflection,
// so a class lists them in static tables and binds each object to its table under the
// identity the page and popup managers pass (the handler pointer):
//
//   static const std::vector<Tools::HotKeyEntry<MyPopup>>& HotKeys();
//   static const std::vector<Tools::CheatEntry<MyPopup>>& Cheats();
//   Tools::DeclarationBinding<MyPopup> declarations_{static_cast<Navlor::IPopupHandler*>(this), *this};
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/KeyCode.h"

namespace Tools {

enum class HotKeyKind { OncePerPress, Continuous };

// One declaration: the same values for every kind.
struct HotKeyDeclaration {
    HotKeyKind kind = HotKeyKind::OncePerPress;
    std::string comment;
    engine::KeyCode keyCode = engine::KeyCode::None;
    std::vector<engine::KeyCode> subKeyCodes;
};

template <typename T>
struct HotKeyEntry {
    HotKeyDeclaration declaration;
    std::function<void(T&)> method;
};

template <typename T>
struct CheatEntry {
    std::string buttonName;
    std::function<void(T&)> method;
};

// A class's entries bound to one of its objects, in the class's order.
struct BoundDeclarations {
    struct HotKey {
        HotKeyDeclaration declaration;
        std::function<void()> method;
    };
    struct Cheat {
        std::string buttonName;
        std::function<void()> method;
    };
    std::vector<HotKey> hotKeys;
    std::vector<Cheat> cheats;
};

class DeveloperDeclarations {
  public:
    // Replaces what was bound under the caller.
    static void Bind(const void* caller, BoundDeclarations declarations);
    static void Unbind(const void* caller);
    // Null when the caller declares nothing.
    static const BoundDeclarations* Find(const void* caller);

    // The closures do nothing once `life` has expired: a registry entry that outlived its
    // object (left without the managers' removal) never calls into a destroyed one.
    template <typename T>
    static BoundDeclarations BindTables(T& self, std::weak_ptr<void> life) {
        BoundDeclarations bound;
        if constexpr (requires { T::HotKeys(); }) {
            for (const HotKeyEntry<T>& entry : T::HotKeys()) {
                auto method = entry.method;
                bound.hotKeys.push_back({entry.declaration, [&self, method, life] {
                                             if (method && !life.expired()) method(self);
                                         }});
            }
        }
        if constexpr (requires { T::Cheats(); }) {
            for (const CheatEntry<T>& entry : T::Cheats()) {
                auto method = entry.method;
                bound.cheats.push_back({entry.buttonName, [&self, method, life] {
                                            if (method && !life.expired()) method(self);
                                        }});
            }
        }
        return bound;
    }
};

// Binds an object's tables for its lifetime; a member of the declaring class.
template <typename T>
class DeclarationBinding {
  public:
    DeclarationBinding(const void* caller, T& self) : caller_(caller), life_(std::make_shared<char>()) {
        DeveloperDeclarations::Bind(caller_, DeveloperDeclarations::BindTables(self, life_));
    }
    ~DeclarationBinding() {
        life_.reset();
        DeveloperDeclarations::Unbind(caller_);
    }
    DeclarationBinding(const DeclarationBinding&) = delete;
    DeclarationBinding& operator=(const DeclarationBinding&) = delete;

  private:
    const void* caller_;
    std::shared_ptr<char> life_;
};

}  // namespace Tools
