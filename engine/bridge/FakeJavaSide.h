#pragma once
// A scriptable Java side for tests (no Android runtime exists here). Scripted by (class,
// method): static calls use the class name, instance calls the class the object was made
// with, constructors the method name "<init>". It records every call, answers from the
// script (an unscripted method answers null), and lets a test call a proxy back, also from
// another thread. Thread-safe.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/bridge/JavaBridge.h"

namespace engine {

class FakeJavaSide final : public IJavaSide {
  public:
    static constexpr const char* kConstructor = "<init>";
    static constexpr const char* kActivityClass = "android.app.Activity";

    // `self` is the object of an instance call or constructor (null for static calls).
    using Answer = std::function<JavaValue(FakeJavaSide& side, JavaHandle self, const JavaArgs& args)>;

    struct RecordedCall {
        std::string className;
        std::string method;
        JavaArgs args;
        JavaHandle object;
    };

    // Starts with a current activity of kActivityClass.
    FakeJavaSide();

    void Script(const std::string& className, const std::string& method, Answer answer);
    void Script(const std::string& className, const std::string& method, JavaValue value);
    // The call throws JavaException(message).
    void ScriptThrow(const std::string& className, const std::string& method, std::string message);
    // Constructing or calling statics of the class throws ClassNotFoundException.
    void RemoveClass(const std::string& className);
    // GetMethodID of the method throws NoSuchMethodError.
    void RemoveMethod(const std::string& className, const std::string& method);
    // A CallVoidMethod of the method leaves a new object of `throwableClass` pending as the
    // exception (the call itself returns); scripts answer its "toString" as usual.
    void ScriptPendingException(const std::string& className, const std::string& method,
                                const std::string& throwableClass = "java.lang.RuntimeException");
    // The exception a call left pending (null when none or cleared).
    JavaHandle PendingException() const;

    void SetStaticField(const std::string& className, const std::string& field, JavaValue value);
    void SetField(JavaHandle object, const std::string& field, JavaValue value);
    // An object made by a script or a test; not recorded as a call.
    JavaHandle NewObject(const std::string& className);
    JavaHandle Activity() const;
    void SetActivity(JavaHandle activity);

    std::vector<RecordedCall> Calls() const;
    std::vector<RecordedCall> CallsTo(const std::string& className, const std::string& method) const;
    std::size_t CountCalls(const std::string& className, const std::string& method) const;
    std::string ClassOf(JavaHandle object) const;
    bool IsReleased(JavaHandle object) const;

    // The newest proxy made for the interface (null when none).
    JavaHandle LastProxy(const std::string& interfaceName) const;
    std::size_t ProxyCount(const std::string& interfaceName) const;
    // Calls the proxy's handler as the device would; throws for an unknown proxy.
    JavaValue InvokeProxy(JavaHandle proxy, const std::string& method, const JavaArgs& args = {});
    // The same on a new thread, joined before returning.
    JavaValue InvokeProxyOnThread(JavaHandle proxy, const std::string& method, const JavaArgs& args = {});

    // The Java side's message to a scene object, as the device sends it (JavaBridge::SendMessage);
    // recorded in order.
    struct SentMessage {
        std::string objectName;
        std::string method;
        std::string text;
    };
    void SendMessage(const std::string& objectName, const std::string& method, const std::string& text);
    std::vector<SentMessage> SentMessages() const;

    // IJavaSide
    JavaValue CallStatic(const std::string& className, const std::string& method,
                         const JavaArgs& args) override;
    JavaValue GetStatic(const std::string& className, const std::string& field) override;
    JavaHandle New(const std::string& className, const JavaArgs& args) override;
    JavaValue Call(JavaHandle object, const std::string& method, const JavaArgs& args) override;
    JavaValue Get(JavaHandle object, const std::string& field) override;
    JavaHandle CurrentActivity() override;
    JavaHandle NewProxy(const std::string& interfaceName, JavaProxyHandler handler) override;
    void Release(JavaHandle object) override;
    // Recorded as a call of "GetMethodID" with the name and signature; ids count from 1.
    std::int64_t GetMethodID(JavaHandle object, const std::string& name,
                             const std::string& signature) override;
    // Recorded and answered as a call of the method the id names.
    void CallVoidMethod(JavaHandle object, std::int64_t methodId, const JavaArgs& args) override;
    JavaHandle ExceptionOccurred() override;
    void ExceptionClear() override;

  private:
    struct Object {
        std::string className;
        std::map<std::string, JavaValue> fields;
        JavaProxyHandler proxy;  // set for proxies
        bool released = false;
    };

    JavaHandle MakeLocked(const std::string& className);
    JavaValue Dispatch(const std::string& className, const std::string& method, JavaHandle self,
                       const JavaArgs& args);
    void RequireClassLocked(const std::string& className) const;

    mutable std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Object> objects_;
    std::map<std::pair<std::string, std::string>, Answer> script_;
    std::map<std::pair<std::string, std::string>, JavaValue> statics_;
    std::set<std::string> removed_;
    std::vector<RecordedCall> calls_;
    std::vector<SentMessage> messages_;
    std::vector<std::pair<std::string, JavaHandle>> proxies_;
    JavaHandle activity_;
    std::set<std::pair<std::string, std::string>> removedMethods_;
    std::map<std::pair<std::string, std::string>, std::string> pendingAfter_;
    std::vector<std::pair<std::string, std::string>> methodIds_;  // (class, method) of id - 1
    JavaHandle pending_;
};

}  // namespace engine
