/*
 * Collects console output in a mutex-guarded buffer shared by a listener and the query methods.
 * The constructor registers the listener and the destructor removes it by its token. In between,
 * queries lock the buffer and then copy, filter or scan its lines in arrival order.
 */
#include "tests/support/CapturingConsole.h"

namespace testing_support {

CapturingConsole::CapturingConsole() {
    // Captures the shared_ptr by value rather than this, so a call that arrives after the
    // destructor still finds a live mutex and vector.
    token_ = engine::Console::AddListener(
        [buffer = buffer_](const std::string& m, const std::string& t, engine::LogType k) {
            std::lock_guard lock(buffer->mutex);
            buffer->lines.push_back({m, t, k});
        });
}

CapturingConsole::~CapturingConsole() {
    engine::Console::RemoveListener(token_);
}

std::vector<CapturedLine> CapturingConsole::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> CapturingConsole::Messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& l : lines_) out.push_back(l.message);
    return out;
}

std::vector<std::string> CapturingConsole::Messages(engine::LogType type) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& l : lines_)
        if (l.type == type) out.push_back(l.message);
    return out;
}

// Matches case-sensitively on the message alone, not the stack trace. An empty text matches as
// soon as one line is held.
bool CapturingConsole::Contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (auto& l : lines_)
        if (l.message.find(text) != std::string::npos) return true;
    return false;
}

bool CapturingConsole::Contains(engine::LogType type, const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (auto& l : lines_)
        if (l.type == type && l.message.find(text) != std::string::npos) return true;
    return false;
}

std::size_t CapturingConsole::Count(engine::LogType type) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& l : lines_)
        if (l.type == type) ++n;
    return n;
}

void CapturingConsole::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace testing_support
