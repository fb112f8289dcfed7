#pragma once
// Lazy sequences: Generator<T> is one single-pass walk (a coroutine that computes one
// element per advance); LazySequence<T> is a re-walkable result that starts a fresh
// Generator from its held arguments each time a walk begins.
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace TivraModule::Utility {

template <typename T>
class Generator {
  public:
    struct promise_type {
        std::optional<T> current;
        std::exception_ptr failure;

        Generator get_return_object() {
            return Generator(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        template <typename U>
        std::suspend_always yield_value(U&& value) {
            // emplace, not assignment: elements such as map pairs have const members.
            current.emplace(std::forward<U>(value));
            return {};
        }
        void return_void() {}
        void unhandled_exception() { failure = std::current_exception(); }
    };

    Generator() = default;
    Generator(Generator&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Generator& operator=(Generator&& other) noexcept {
        if (this != &other) {
            Release();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;
    // Dropping a walk early releases everything it holds (nested walks included).
    ~Generator() { Release(); }

    // Advances to the next element; false once the walk has ended. A failure inside the
    // walk reaches the caller here.
    bool Next() {
        if (!handle_ || handle_.done()) return false;
        handle_.promise().current.reset();
        handle_.resume();
        if (handle_.promise().failure) {
            auto failure = std::exchange(handle_.promise().failure, nullptr);
            std::rethrow_exception(failure);
        }
        return !handle_.done();
    }
    T& Current() { return *handle_.promise().current; }

  private:
    explicit Generator(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    void Release() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    std::coroutine_handle<promise_type> handle_;
};

template <typename T>
class LazySequence {
  public:
    using value_type = T;
    using Factory = std::function<Generator<T>()>;

    class iterator {
      public:
        using iterator_concept = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        explicit iterator(std::shared_ptr<Generator<T>> walk) : walk_(std::move(walk)) { Advance(); }
        T& operator*() const { return walk_->Current(); }
        T* operator->() const { return &walk_->Current(); }
        iterator& operator++() {
            Advance();
            return *this;
        }
        void operator++(int) { Advance(); }
        friend bool operator==(const iterator& it, std::default_sentinel_t) { return !it.walk_; }

      private:
        void Advance() {
            if (walk_ && !walk_->Next()) walk_.reset();
        }
        std::shared_ptr<Generator<T>> walk_;
    };

    LazySequence() = default;
    explicit LazySequence(Factory factory) : factory_(std::move(factory)) {}

    // A new walk; nothing is computed before its first advance.
    Generator<T> Walk() const { return factory_ ? factory_() : Generator<T>(); }
    // Starting a range walk makes its first advance.
    iterator begin() const { return iterator(std::make_shared<Generator<T>>(Walk())); }
    std::default_sentinel_t end() const { return std::default_sentinel; }

  private:
    Factory factory_;
};

// How a lazy result holds its source: an lvalue by reference (the caller keeps it alive,
// and later passes see its changes), an rvalue by moving it in.
template <typename R>
std::shared_ptr<const std::remove_cvref_t<R>> HoldSource(R&& source) {
    using C = std::remove_cvref_t<R>;
    if constexpr (std::is_lvalue_reference_v<R>) {
        return std::shared_ptr<const C>(std::shared_ptr<const C>(), std::addressof(source));
    } else {
        return std::make_shared<const C>(std::move(source));
    }
}

}  // namespace TivraModule::Utility
