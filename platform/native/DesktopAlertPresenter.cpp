/*
 * Records each alert, answers it on the spot from a queue of scripted replies and logs the
 * exchange. One mutex guards both the queue and the record, so a test may add replies or read the
 * record from another thread.
 */
#include "platform/native/DesktopAlertPresenter.h"

#include "engine/core/Console.h"

namespace TivraPlatform {
namespace {

const char* ReplyName(IDesktopAlertPresenter::Reply reply) {
    switch (reply) {
        case IDesktopAlertPresenter::Reply::Positive:
            return "positive";
        case IDesktopAlertPresenter::Reply::Negative:
            return "negative";
        case IDesktopAlertPresenter::Reply::Cancel:
            return "cancel";
    }
    return "cancel";
}

}  // namespace

void ScriptedAlertPresenter::Queue(Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(reply);
}

std::vector<IDesktopAlertPresenter::Alert> ScriptedAlertPresenter::Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

// The lock ends before the log and the answer: an answer that queues a reply or presents another
// alert would otherwise block on the same mutex.
void ScriptedAlertPresenter::Present(const Alert& alert, std::function<void(Reply)> answer) {
    Reply reply = Reply::Positive;
    {
        std::lock_guard lock(mutex_);
        shown_.push_back(alert);
        if (!replies_.empty()) {
            reply = replies_.front();
            replies_.pop_front();
        }
    }
    engine::Console::Log("DesktopExt alert \"" + alert.title + "\": " + alert.message + " [" +
                         alert.positiveButton + "|" + alert.negativeButton + "] -> " + ReplyName(reply));
    if (answer) answer(reply);
}

}  // namespace TivraPlatform
