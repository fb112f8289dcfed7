/*
 * Stands in for a Java runtime with tables of objects, scripts, static fields and proxies, all
 * guarded by one mutex. A static call, constructor or instance call first checks its class or
 * object under the lock, then goes through Dispatch, which logs it and runs the scripted answer
 * with the lock released. Calls by method id take the same path after GetMethodID has handed out
 * the id, and may leave an exception object pending until it is cleared. Handles are ids into the
 * object table, where entries stay even after release so that tests can still inspect them.
 */
#include "engine/bridge/FakeJavaSide.h"

#include <exception>
#include <thread>

namespace engine {

// No lock is needed here, since no other thread can know the object during construction.
FakeJavaSide::FakeJavaSide() {
    activity_ = MakeLocked(kActivityClass);
}

// Scripting the same class and method again replaces the earlier answer.
void FakeJavaSide::Script(const std::string& className, const std::string& method, Answer answer) {
    std::lock_guard lock(mutex_);
    script_[{className, method}] = std::move(answer);
}

void FakeJavaSide::Script(const std::string& className, const std::string& method, JavaValue value) {
    Script(className, method, [value](FakeJavaSide&, JavaHandle, const JavaArgs&) { return value; });
}

void FakeJavaSide::ScriptThrow(const std::string& className, const std::string& method, std::string message) {
    // The throw happens when the answer runs, so the failing call is already in the log.
    Script(className, method, [message](FakeJavaSide&, JavaHandle, const JavaArgs&) -> JavaValue {
        throw JavaException(message);
    });
}

// Objects of the class that already exist can still be called; only constructors, static calls and
// static field reads check the removed set.
void FakeJavaSide::RemoveClass(const std::string& className) {
    std::lock_guard lock(mutex_);
    removed_.insert(className);
}

void FakeJavaSide::SetStaticField(const std::string& className, const std::string& field, JavaValue value) {
    std::lock_guard lock(mutex_);
    statics_[{className, field}] = std::move(value);
}

// A field can be set on a released object too, but reading it through Get then throws.
void FakeJavaSide::SetField(JavaHandle object, const std::string& field, JavaValue value) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(object.id);
    if (it == objects_.end()) throw JavaException("FakeJavaSide: unknown object");
    it->second.fields[field] = std::move(value);
}

JavaHandle FakeJavaSide::NewObject(const std::string& className) {
    std::lock_guard lock(mutex_);
    return MakeLocked(className);
}

// The caller must hold mutex_, which isn't recursive; that is why code already under the lock uses
// this and not NewObject. Ids only count up, so an old handle can't come to name a newer object.
JavaHandle FakeJavaSide::MakeLocked(const std::string& className) {
    JavaHandle handle{nextId_++};
    objects_[handle.id].className = className;
    return handle;
}

void FakeJavaSide::SendMessage(const std::string& objectName, const std::string& method,
                               const std::string& text) {
    {
        // Recorded before the bridge gets it, so the message is listed whether or not a scene
        // object ever receives it. The lock ends first to keep bridge code from running under it.
        std::lock_guard lock(mutex_);
        messages_.push_back({objectName, method, text});
    }
    JavaBridge::SendMessage(objectName, method, text);
}

std::vector<FakeJavaSide::SentMessage> FakeJavaSide::SentMessages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

JavaHandle FakeJavaSide::Activity() const {
    std::lock_guard lock(mutex_);
    return activity_;
}

void FakeJavaSide::SetActivity(JavaHandle activity) {
    std::lock_guard lock(mutex_);
    activity_ = activity;
}

std::vector<FakeJavaSide::RecordedCall> FakeJavaSide::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<FakeJavaSide::RecordedCall> FakeJavaSide::CallsTo(const std::string& className,
                                                              const std::string& method) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedCall> found;
    for (const auto& call : calls_) {
        if (call.className == className && call.method == method) found.push_back(call);
    }
    return found;
}

std::size_t FakeJavaSide::CountCalls(const std::string& className, const std::string& method) const {
    return CallsTo(className, method).size();
}

// An unknown object gives an empty name, while a released one still reports its class.
std::string FakeJavaSide::ClassOf(JavaHandle object) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(object.id);
    return it == objects_.end() ? std::string() : it->second.className;
}

// False also for an object this side never made, so false alone doesn't prove that the handle is
// live.
bool FakeJavaSide::IsReleased(JavaHandle object) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(object.id);
    return it != objects_.end() && it->second.released;
}

JavaHandle FakeJavaSide::LastProxy(const std::string& interfaceName) const {
    std::lock_guard lock(mutex_);
    // Proxies are appended as they are made, so searching from the back finds the newest first.
    for (auto it = proxies_.rbegin(); it != proxies_.rend(); ++it) {
        if (it->first == interfaceName) return it->second;
    }
    return {};
}

std::size_t FakeJavaSide::ProxyCount(const std::string& interfaceName) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& proxy : proxies_) count += proxy.first == interfaceName ? 1 : 0;
    return count;
}

JavaValue FakeJavaSide::InvokeProxy(JavaHandle proxy, const std::string& method, const JavaArgs& args) {
    JavaProxyHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(proxy.id);
        if (it == objects_.end() || !it->second.proxy) throw JavaException("FakeJavaSide: not a proxy");
        // The handler is copied and then run without the lock, because it may well call back into
        // this side and would otherwise deadlock on the mutex.
        handler = it->second.proxy;
    }
    return handler(method, args);
}

JavaValue FakeJavaSide::InvokeProxyOnThread(JavaHandle proxy, const std::string& method,
                                            const JavaArgs& args) {
    JavaValue result;
    std::exception_ptr failure;
    // An exception that left the thread function would end the process, so it is caught there and
    // rethrown on the calling thread. The join makes result and failure readable without a lock.
    // Don't call this while holding something the handler waits for, since the caller blocks until
    // it returns.
    std::thread device([&] {
        try {
            result = InvokeProxy(proxy, method, args);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    device.join();
    if (failure) std::rethrow_exception(failure);
    return result;
}

// The caller must hold mutex_.
void FakeJavaSide::RequireClassLocked(const std::string& className) const {
    if (removed_.count(className)) throw JavaException("java.lang.ClassNotFoundException: " + className);
}

JavaValue FakeJavaSide::Dispatch(const std::string& className, const std::string& method, JavaHandle self,
                                 const JavaArgs& args) {
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        // Logged before the script lookup, so unscripted calls and calls whose answer throws are
        // counted as well.
        calls_.push_back({className, method, args, self});
        auto it = script_.find({className, method});
        if (it == script_.end()) return {};
        // Copied, because another thread may replace the script entry while the answer runs.
        answer = it->second;
    }
    // Outside the lock: answers may call back into this side.
    return answer(*this, self, args);
}

JavaValue FakeJavaSide::CallStatic(const std::string& className, const std::string& method,
                                   const JavaArgs& args) {
    {
        // The check has its own scope because Dispatch takes the same mutex again. A removed class
        // throws here, so such a call never reaches the log.
        std::lock_guard lock(mutex_);
        RequireClassLocked(className);
    }
    return Dispatch(className, method, {}, args);
}

// Field reads aren't logged as calls, and a field that was never set throws instead of giving
// null.
JavaValue FakeJavaSide::GetStatic(const std::string& className, const std::string& field) {
    std::lock_guard lock(mutex_);
    RequireClassLocked(className);
    auto it = statics_.find({className, field});
    if (it == statics_.end()) throw JavaException("java.lang.NoSuchFieldError: " + className + "." + field);
    return it->second;
}

JavaHandle FakeJavaSide::New(const std::string& className, const JavaArgs& args) {
    JavaHandle made;
    {
        std::lock_guard lock(mutex_);
        RequireClassLocked(className);
        // The object exists before its constructor answer runs, so the answer gets it as self and
        // can set fields on it. What the answer returns is dropped; if it throws, the caller gets
        // no handle.
        made = MakeLocked(className);
    }
    Dispatch(className, kConstructor, made, args);
    return made;
}

JavaValue FakeJavaSide::Call(JavaHandle object, const std::string& method, const JavaArgs& args) {
    std::string className;
    {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(object.id);
        // Use after release fails here, before anything is logged.
        if (it == objects_.end() || it->second.released) throw JavaException("FakeJavaSide: stale object");
        // Scripts are found by the exact class name the object was made with; no base class or
        // interface is tried.
        className = it->second.className;
    }
    return Dispatch(className, method, object, args);
}

JavaValue FakeJavaSide::Get(JavaHandle object, const std::string& field) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(object.id);
    if (it == objects_.end() || it->second.released) throw JavaException("FakeJavaSide: stale object");
    auto found = it->second.fields.find(field);
    if (found == it->second.fields.end()) {
        throw JavaException("java.lang.NoSuchFieldError: " + it->second.className + "." + field);
    }
    return found->second;
}

JavaHandle FakeJavaSide::CurrentActivity() {
    std::lock_guard lock(mutex_);
    return activity_;
}

JavaHandle FakeJavaSide::NewProxy(const std::string& interfaceName, JavaProxyHandler handler) {
    std::lock_guard lock(mutex_);
    // A proxy is an ordinary object whose class is the interface name. Call on it therefore looks
    // for a script; only InvokeProxy and InvokeProxyOnThread reach the handler.
    JavaHandle made = MakeLocked(interfaceName);
    objects_[made.id].proxy = std::move(handler);
    proxies_.emplace_back(interfaceName, made);
    return made;
}

void FakeJavaSide::Release(JavaHandle object) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(object.id);
    // Marked, not erased, so that IsReleased can answer and later calls are reported as stale.
    // Releasing twice or releasing an unknown handle does nothing.
    if (it != objects_.end()) it->second.released = true;
}

void FakeJavaSide::RemoveMethod(const std::string& className, const std::string& method) {
    std::lock_guard lock(mutex_);
    removedMethods_.insert({className, method});
}

void FakeJavaSide::ScriptPendingException(const std::string& className, const std::string& method,
                                          const std::string& throwableClass) {
    std::lock_guard lock(mutex_);
    pendingAfter_[{className, method}] = throwableClass;
}

JavaHandle FakeJavaSide::PendingException() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

std::int64_t FakeJavaSide::GetMethodID(JavaHandle object, const std::string& name,
                                       const std::string& signature) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(object.id);
    if (it == objects_.end() || it->second.released) throw JavaException("FakeJavaSide: stale object");
    const std::string className = it->second.className;
    // Logged before the removed-method check, so a lookup that fails still shows up among the
    // calls.
    calls_.push_back({className, "GetMethodID", {name, signature}, object});
    if (removedMethods_.count({className, name}) != 0)
        throw JavaException("java.lang.NoSuchMethodError: " + className + "." + name + signature);
    methodIds_.emplace_back(className, name);
    // The id is the list size after the append: the first lookup gives 1 and reads back entry 0.
    // Looking up the same method again gives a new id, and both stay valid.
    return static_cast<std::int64_t>(methodIds_.size());
}

void FakeJavaSide::CallVoidMethod(JavaHandle object, std::int64_t methodId, const JavaArgs& args) {
    std::string className, method, throwable;
    {
        std::lock_guard lock(mutex_);
        if (methodId <= 0 || methodId > static_cast<std::int64_t>(methodIds_.size()))
            throw JavaException("FakeJavaSide: unknown method id " + std::to_string(methodId));
        auto it = objects_.find(object.id);
        if (it == objects_.end() || it->second.released) throw JavaException("FakeJavaSide: stale object");
        // Class and method come from the id, not from the object, so the script and the log entry
        // follow the class the lookup was made on.
        className = methodIds_[static_cast<std::size_t>(methodId - 1)].first;
        method = methodIds_[static_cast<std::size_t>(methodId - 1)].second;
        auto pending = pendingAfter_.find({className, method});
        if (pending != pendingAfter_.end()) throwable = pending->second;
    }
    Dispatch(className, method, object, args);
    // The exception object is made only after the answer has returned, so an answer that throws
    // leaves nothing new pending. A new one replaces any still pending.
    if (!throwable.empty()) {
        std::lock_guard lock(mutex_);
        pending_ = MakeLocked(throwable);
    }
}

JavaHandle FakeJavaSide::ExceptionOccurred() {
    // Reading doesn't clear it; the same handle comes back until ExceptionClear.
    std::lock_guard lock(mutex_);
    return pending_;
}

void FakeJavaSide::ExceptionClear() {
    std::lock_guard lock(mutex_);
    // Only the pending handle is dropped. The exception object stays in the table, so a caller
    // that kept the handle can still call it.
    pending_ = {};
}

}  // namespace engine
