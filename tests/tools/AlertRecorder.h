/*
 * Replaces the native one-button alert with an entry in a list, so a test can check what would
 * have been shown.
 */
#pragma once
// A device that records its one-button alerts as "title|message|button".
#include <cstdint>
#include <string>
#include <vector>

#include "platform/native/NativeInterfaceBase.h"

namespace tools_test {

struct AlertRecorder : TivraPlatform::NativeInterfaceBase {
    std::vector<std::string> alerts;
    using NativeInterfaceBase::ShowAlert;
    // The callback is unnamed and not called, so a caller waiting for it gets no answer.
    std::int32_t ShowAlert(const std::string& title, const std::string& message, const std::string& button,
                           AlertCallback) override {
        alerts.push_back(title + "|" + message + "|" + button);
        return 0;
    }
};

}  // namespace tools_test
