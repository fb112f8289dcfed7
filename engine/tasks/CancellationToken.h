#pragma once
// Cooperative cancellation: a source owns the right to cancel, tokens let waits and
// tasks observe it. Tokens are cheap to copy; a default token never cancels.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

namespace detail {
struct CancellationState;
}

// Keeps a callback registered on a token; destroying it unregisters.
class CancellationRegistration {
  public:
    CancellationRegistration() = default;
    ~CancellationRegistration() { Dispose(); }
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;

    void Dispose();

  private:
    friend class CancellationToken;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}
    std::weak_ptr<detail::CancellationState> state_;
    std::uint64_t id_ = 0;
};

class CancellationToken {
  public:
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const;
    // False for the default token and for a token whose source went away uncancelled.
    bool CanBeCanceled() const;
    void ThrowIfCancellationRequested() const;  // throws OperationCanceled

    // The callback runs once, on the thread that cancels; at once (here) when already
    // cancelled. A callback racing a cancel from another thread may still run shortly
    // after its registration is disposed.
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;

  private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::CancellationState> state_;
};

class CancellationTokenSource {
  public:
    CancellationTokenSource();
    // Disposing cancels nothing: its tokens stay uncancelled and drop their callbacks.
    ~CancellationTokenSource();
    CancellationTokenSource(CancellationTokenSource&& other) noexcept = default;
    CancellationTokenSource& operator=(CancellationTokenSource&& other) noexcept;
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;

    CancellationToken Token() const { return CancellationToken(state_); }
    // Thread-safe; the second call does nothing. Callbacks run here, in registration order.
    void Cancel();
    bool IsCancellationRequested() const;

    // A source that is also cancelled when any of the given tokens is.
    static CancellationTokenSource CreateLinked(const std::vector<CancellationToken>& tokens);

  private:
    void Detach();
    std::shared_ptr<detail::CancellationState> state_;
    std::vector<CancellationRegistration> links_;
};

}  // namespace engine
