/*
 * Forwards Java calls to whichever side is installed, and carries messages from Java to scene
 * objects. The side sits in one atomic slot, and each forwarded call loads its own shared
 * reference, so a side replaced meanwhile lives until that call ends. Calls that need an answer
 * throw JavaException without a side, while release and the pending-exception calls quietly do
 * nothing or give null. Messages need no side: they are queued for the main thread and delivered
 * there.
 */
#include "engine/bridge/JavaBridge.h"

#include <any>
#include <atomic>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/tasks/Scheduler.h"

namespace engine {
namespace {

std::atomic<std::shared_ptr<IJavaSide>>& Slot() {
    static auto* slot = new std::atomic<std::shared_ptr<IJavaSide>>();  // outlives static destructors
    return *slot;
}

// Runs before the side is looked up, so a null object gives the same exception with or without a
// Java runtime.
void RequireObject(JavaHandle object, const std::string& what) {
    if (!object) throw JavaException("java.lang.NullPointerException: " + what + " on a null object");
}

}  // namespace

// Installing null takes the side away, after which IsAvailable is false.
void JavaBridge::Install(std::shared_ptr<IJavaSide> side) {
    Slot().store(std::move(side));
}

bool JavaBridge::IsAvailable() {
    return Slot().load() != nullptr;
}

std::shared_ptr<IJavaSide> JavaBridge::Side() {
    auto side = Slot().load();
    if (!side) throw JavaException("JavaBridge: no Java runtime on this platform");
    return side;
}

JavaValue JavaBridge::CallStatic(const std::string& className, const std::string& method,
                                 const JavaArgs& args) {
    return Side()->CallStatic(className, method, args);
}

JavaValue JavaBridge::GetStatic(const std::string& className, const std::string& field) {
    return Side()->GetStatic(className, field);
}

JavaHandle JavaBridge::New(const std::string& className, const JavaArgs& args) {
    return Side()->New(className, args);
}

JavaValue JavaBridge::Call(JavaHandle object, const std::string& method, const JavaArgs& args) {
    RequireObject(object, method);
    return Side()->Call(object, method, args);
}

JavaValue JavaBridge::Get(JavaHandle object, const std::string& field) {
    RequireObject(object, field);
    return Side()->Get(object, field);
}

JavaHandle JavaBridge::CurrentActivity() {
    return Side()->CurrentActivity();
}

JavaHandle JavaBridge::NewProxy(const std::string& interfaceName, JavaProxyHandler handler) {
    return Side()->NewProxy(interfaceName, std::move(handler));
}

// Default for sides without method ids: they compile without overriding it, and a lookup fails as
// a Java exception callers can catch.
std::int64_t IJavaSide::GetMethodID(JavaHandle, const std::string& name, const std::string&) {
    throw JavaException("java.lang.NoSuchMethodError: no method lookup on this side: " + name);
}

void IJavaSide::CallVoidMethod(JavaHandle, std::int64_t, const JavaArgs&) {
    throw JavaException("JavaBridge: no calls by method id on this side");
}

std::int64_t JavaBridge::GetMethodID(JavaHandle object, const std::string& name,
                                     const std::string& signature) {
    RequireObject(object, name);
    return Side()->GetMethodID(object, name, signature);
}

void JavaBridge::CallVoidMethod(JavaHandle object, std::int64_t methodId, const JavaArgs& args) {
    RequireObject(object, "CallVoidMethod");
    Side()->CallVoidMethod(object, methodId, args);
}

JavaHandle JavaBridge::ExceptionOccurred() {
    // Uses the slot directly because Side() would throw, and asking for a pending exception must
    // work without a runtime.
    auto side = Slot().load();
    return side ? side->ExceptionOccurred() : JavaHandle{};
}

void JavaBridge::ExceptionClear() {
    if (auto side = Slot().load()) side->ExceptionClear();
}

void JavaBridge::Release(JavaHandle object) {
    // Cleanup code can call this with a null handle or after the side is gone.
    if (!object) return;
    if (auto side = Slot().load()) side->Release(object);
}

void JavaBridge::SendMessage(const std::string& objectName, const std::string& method,
                             const std::string& text) {
    // The strings are captured by value, since the task may run after the caller's strings are
    // gone. The object is looked up when the task runs, so it only has to exist by then.
    Scheduler::PostToMainThread([objectName, method, text] {
        GameObject* target = GameObject::Find(objectName);
        if (target == nullptr) {
            Console::LogWarning("SendMessage: object " + objectName + " not found!");
            return;
        }
        // The text travels as a std::any holding a std::string, so a receiver has to unpack
        // exactly that type.
        if (target->SendMessage(method, std::any(text)) == 0)
            Console::LogWarning("SendMessage: " + objectName + " has no receiver for " + method + "!");
    });
}

}  // namespace engine
