#pragma once
// Records every console line while alive; tests assert on texts and kinds.
#include <memory>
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
    // Shared with the listener: the console calls listeners outside its lock, so a thread that
    // copied the list just before the removal (a worker outliving its case) may still write.
    struct Buffer {
        std::mutex mutex;
        std::vector<CapturedLine> lines;
    };
    std::shared_ptr<Buffer> buffer_ = std::make_shared<Buffer>();
    std::mutex& mutex_ = buffer_->mutex;
    std::vector<CapturedLine>& lines_ = buffer_->lines;
    engine::EventToken token_;
};

}  // namespace testing_support
