#pragma once
// The engine's report of a failure that escaped a component hook, a routine step or a
// fire-and-forget task: each is written to the console as before and then handed to the
// listeners (a crash reporter). Thread-safe; listeners run on the reporting thread and a
// failing listener is swallowed.
#include <cstdint>
#include <exception>
#include <functional>

namespace engine {

class UnhandledFailure {
  public:
    using Listener = std::function<void(const std::exception_ptr& failure)>;
    using Token = std::uint64_t;

    static Token AddListener(Listener listener);
    static void RemoveListener(Token token);
    static void Report(const std::exception_ptr& failure);
    static void ResetForTests();
};

}  // namespace engine
