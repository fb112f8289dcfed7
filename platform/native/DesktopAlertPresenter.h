#pragma once
// How the desktop implementation shows an alert. The game's window installs an in-game
// dialog; headless runs and tests answer from scripted replies and log the alert.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace TivraPlatform {

class IDesktopAlertPresenter {
  public:
    enum class Reply { Positive, Negative, Cancel };
    struct Alert {
        std::string title;
        std::string message;
        std::string positiveButton;
        std::string negativeButton;  // empty: one button
        std::vector<std::string> linkTexts;
        std::vector<std::string> urls;
    };

    virtual ~IDesktopAlertPresenter() = default;
    // Calls `answer` exactly once, now or later, on the main thread.
    virtual void Present(const Alert& alert, std::function<void(Reply)> answer) = 0;
};

// Answers each alert at once with the next scripted reply (Positive when none is queued),
// and logs "DesktopExt alert \"title\": message [positive|negative] -> reply".
class ScriptedAlertPresenter final : public IDesktopAlertPresenter {
  public:
    void Queue(Reply reply);
    std::vector<Alert> Shown() const;
    void Present(const Alert& alert, std::function<void(Reply)> answer) override;

  private:
    mutable std::mutex mutex_;
    std::deque<Reply> replies_;
    std::vector<Alert> shown_;
};

}  // namespace TivraPlatform
