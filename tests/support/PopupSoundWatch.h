#pragma once
// Whether a sound was playing when a popup began to close. A click (0.12 s) has ended by the
// time a popup that slides out (0.3 s) gives its answer, so a test that checks "the click
// plays before the answer" asks at the start of the close, where the answer has not come yet.
#include <string>
#include <utility>

#include "navigation/core/NavigationEvents.h"
#include "presentation/sound/KVSoundHelper.h"

namespace testing_support {

class PopupSoundWatch {
  public:
    explicit PopupSoundWatch(std::string clip = "button") : clip_(std::move(clip)) {
        Navlor::PopupEvent::OnWillLeave.Subscribe(
            this, [this] { heardAtLeave_ = TivraModule::KVSoundHelper::IsPlaying(clip_); });
    }
    ~PopupSoundWatch() { Navlor::PopupEvent::OnWillLeave.Unsubscribe(this); }
    PopupSoundWatch(const PopupSoundWatch&) = delete;
    PopupSoundWatch& operator=(const PopupSoundWatch&) = delete;

    // For a close callback: the clip played at the start of the last close, or plays now.
    bool HeardBeforeAnswer() {
        const bool heard = heardAtLeave_ || TivraModule::KVSoundHelper::IsPlaying(clip_);
        heardAtLeave_ = false;
        return heard;
    }

  private:
    std::string clip_;
    bool heardAtLeave_ = false;
};

}  // namespace testing_support
