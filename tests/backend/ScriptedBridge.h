#pragma once
// A login bridge whose answers a test sets: readiness, the login's answer (at once, on a
// later frame, or never), the unique id, the proof, friends; every call is counted.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/login/LoginBridge.h"

namespace account_tests {

class ScriptedBridge : public Backend::LoginBridge {
  public:
    explicit ScriptedBridge(TYPE type) : type_(type) {}

    std::string BridgeName() const override { return name_; }
    void SetBridgeName(std::string name) override { name_ = std::move(name); }
    bool IsReady() override { return ready; }
    bool IsCurrentPlatformSupported() override { return supported; }
    TYPE Type() const override { return type_; }
    std::optional<std::string> UniqueId() override { return loggedIn ? id : std::nullopt; }
    void Login(std::function<void(bool)> callback) override {
        ++logins;
        pending = std::move(callback);
        if (answer && !deferAnswer) Answer(*answer);
    }
    // Answers the pending login (once).
    void Answer(bool value) {
        auto callback = std::move(pending);
        pending = nullptr;
        if (value) loggedIn = true;
        if (callback) callback(value);
    }
    void Logout() override {
        ++logouts;
        Reset();
    }
    void Reset() override {
        ++resets;
        loggedIn = false;
    }
    void GetFriends(std::function<void(std::vector<std::string>)> callback) override {
        ++friendQueries;
        if (friends && callback)
            callback(*friends);
        else
            friendsPending = std::move(callback);
    }
    std::string SocialProof() const override { return loggedIn ? proof : std::string(); }

    bool ready = true;
    bool supported = true;
    // None: the login never answers; deferAnswer: answered by the test through Answer.
    std::optional<bool> answer = true;
    bool deferAnswer = false;
    bool loggedIn = false;
    std::optional<std::string> id;
    std::string proof;
    // None: the friends callback is kept, never called.
    std::optional<std::vector<std::string>> friends = std::vector<std::string>{};
    std::function<void(bool)> pending;
    std::function<void(std::vector<std::string>)> friendsPending;
    int logins = 0;
    int logouts = 0;
    int resets = 0;
    int friendQueries = 0;

  private:
    TYPE type_;
    std::string name_ = "SCRIPTED";
};

}  // namespace account_tests
