#pragma once
// The engine's Java-style bridge to the device: static calls and field reads on a class by
// name, objects made by constructor, instance calls and field reads, the current activity,
// interface proxies that the device calls back, and handle release. The bridge forwards to
// one installed Java side; with none (a desktop build) every call throws JavaException, so a
// caller's guard turns it into its failure value. Thread-safe; proxies may be called back on
// any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/bridge/JavaValue.h"

namespace engine {

// What a proxy does when the device calls one of its interface's methods.
using JavaProxyHandler = std::function<JavaValue(const std::string& method, const JavaArgs& args)>;

// The other side of the bridge: a Java runtime, or the scriptable fake in tests.
class IJavaSide {
  public:
    virtual ~IJavaSide() = default;
    virtual JavaValue CallStatic(const std::string& className, const std::string& method,
                                 const JavaArgs& args) = 0;
    virtual JavaValue GetStatic(const std::string& className, const std::string& field) = 0;
    virtual JavaHandle New(const std::string& className, const JavaArgs& args) = 0;
    virtual JavaValue Call(JavaHandle object, const std::string& method, const JavaArgs& args) = 0;
    virtual JavaValue Get(JavaHandle object, const std::string& field) = 0;
    virtual JavaHandle CurrentActivity() = 0;
    virtual JavaHandle NewProxy(const std::string& interfaceName, JavaProxyHandler handler) = 0;
    virtual void Release(JavaHandle object) = 0;

    // The native interface's lower road, for code that keeps a method id: a lookup by name
    // and signature on the object's class (a missing method throws), a void call by id, and
    // the exception a call left pending. Sides without it refuse the first two.
    virtual std::int64_t GetMethodID(JavaHandle object, const std::string& name,
                                     const std::string& signature);
    virtual void CallVoidMethod(JavaHandle object, std::int64_t methodId, const JavaArgs& args);
    virtual JavaHandle ExceptionOccurred() { return {}; }
    virtual void ExceptionClear() {}
};

class JavaBridge {
  public:
    // Null removes the side.
    static void Install(std::shared_ptr<IJavaSide> side);
    static bool IsAvailable();

    static JavaValue CallStatic(const std::string& className, const std::string& method,
                                const JavaArgs& args = {});
    static JavaValue GetStatic(const std::string& className, const std::string& field);
    static JavaHandle New(const std::string& className, const JavaArgs& args = {});
    // A null object throws (the device's null-pointer failure).
    static JavaValue Call(JavaHandle object, const std::string& method, const JavaArgs& args = {});
    static JavaValue Get(JavaHandle object, const std::string& field);
    // Null when there is none.
    static JavaHandle CurrentActivity();
    static JavaHandle NewProxy(const std::string& interfaceName, JavaProxyHandler handler);
    // Null handles and a missing side are ignored.
    static void Release(JavaHandle object);
    static std::int64_t GetMethodID(JavaHandle object, const std::string& name, const std::string& signature);
    // A call that throws in Java does not throw here: it leaves the exception pending.
    static void CallVoidMethod(JavaHandle object, std::int64_t methodId, const JavaArgs& args = {});
    // Null when none is pending (or there is no side).
    static JavaHandle ExceptionOccurred();
    static void ExceptionClear();

    // The device's message to a scene object: from any thread, delivered on the main thread
    // (at its next drain) to the active object with that name, as the message `method` with
    // `text` (a std::string) as its argument. An object that is gone by then, or has no
    // receiver for the method, gets nothing (a console warning).
    static void SendMessage(const std::string& objectName, const std::string& method,
                            const std::string& text);

  private:
    static std::shared_ptr<IJavaSide> Side();
};

}  // namespace engine
