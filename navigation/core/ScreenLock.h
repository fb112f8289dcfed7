#pragma once
// The two screen locks over the busy indicator. ScreenLock is one flag: any number of
// Lock calls are released by one Unlock. ScreenMultiLock counts: each Lock needs its
// Unlock, and the indicator goes once the count is back at zero. Each shows its own
// indicator; the back key is ignored while either is held.
//
// Both can also be made as scopes: constructing one locks, each Dispose unlocks once (so
// disposing twice unlocks twice); a scope never disposed unlocks when it goes away.
#include <cstdint>
#include <string>

namespace Navlor {

class IndicatorWithMessage;

namespace lock_detail {
// "@@ <title> @@" and up to nine " >> Class.Method" lines of the caller's stack.
std::string CallerTrace(const char* title);
}  // namespace lock_detail

class ScreenLock {
  public:
    static std::int32_t Lock();
    static std::int32_t Lock(bool enableCurtain);
    static std::int32_t Lock(const std::string& message);
    static std::int32_t Lock(const char* message) {
        return Lock(std::string(message != nullptr ? message : ""));
    }
    static std::int32_t Lock(bool enableCurtain, const std::string& message);
    static std::int32_t Lock(bool enableCurtain, const std::string& message, bool enableIndicator);
    static std::int32_t Unlock();
    static bool IsLock();
    static std::string Text();
    static std::int32_t SetText(const std::string& text);

    // Scopes.
    ScreenLock();
    explicit ScreenLock(bool enableCurtain);
    explicit ScreenLock(const std::string& message);
    explicit ScreenLock(const char* message);
    ScreenLock(bool enableCurtain, const std::string& message);
    ScreenLock(bool enableCurtain, const std::string& message, bool enableIndicator);
    virtual ~ScreenLock();
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;
    virtual void Dispose();

    static void ResetForTests();

  private:
    bool disposed_ = false;
};

class ScreenMultiLock {
  public:
    static std::int32_t Lock();
    static std::int32_t Lock(bool enableCurtain);
    static std::int32_t Lock(const std::string& message);
    static std::int32_t Lock(const char* message) {
        return Lock(std::string(message != nullptr ? message : ""));
    }
    static std::int32_t Lock(bool enableCurtain, const std::string& message);
    static std::int32_t Lock(bool enableCurtain, const std::string& message, bool enableIndicator);
    static std::int32_t Unlock();
    static bool IsLock();
    static std::int32_t LockCount();
    static std::string Text();
    static std::int32_t SetText(const std::string& text);
    // The multi-lock's own indicator, or null.
    static IndicatorWithMessage* Indicator();

    ScreenMultiLock();
    explicit ScreenMultiLock(bool enableCurtain);
    explicit ScreenMultiLock(const std::string& message);
    explicit ScreenMultiLock(const char* message);
    ScreenMultiLock(bool enableCurtain, const std::string& message);
    ScreenMultiLock(bool enableCurtain, const std::string& message, bool enableIndicator);
    virtual ~ScreenMultiLock();
    ScreenMultiLock(const ScreenMultiLock&) = delete;
    ScreenMultiLock& operator=(const ScreenMultiLock&) = delete;
    virtual void Dispose();

    static void ResetForTests();

  private:
    static std::int32_t Initialize();
    bool disposed_ = false;
};

}  // namespace Navlor
