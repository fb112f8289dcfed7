#pragma once
// Records every console line while alive; tests assert on texts and kinds.
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Console.h"

namespace testing_support {

struct CapturedLine {
    std::string message;
    std::string stackTrace;
    engine::LogType type;
};

class CapturingConsole {
  public:
    CapturingConsole();
    ~CapturingConsole();
    CapturingConsole(const CapturingConsole&) = delete;
    CapturingConsole& operator=(const CapturingConsole&) = delete;

    std::vector<CapturedLine> Lines() const;
    std::vector<std::string> Messages() const;
    std::vector<std::string> Messages(engine::LogType type) const;
    // True when some line of the kind contains the text.
    bool Contains(const std::string& text) const;
    bool Contains(engine::LogType type, const std::string& text) const;
    std::size_t Count(engine::LogType type) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<CapturedLine> lines_;
    engine::EventToken token_;
};

}  // namespace testing_support
