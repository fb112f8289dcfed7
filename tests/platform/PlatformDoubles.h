/*
 * Lets a test script what the device layer answers and read back what was asked of it. The native
 * double keeps its script and records in public fields, while contexts given the same log vector
 * show the order in which they were started.
 */
#pragma once
// Scriptable device and module-context doubles for the platform tests.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/diagnostics/TivraConstants.h"
#include "platform/core/IModuleContext.h"
#include "platform/native/NativeInterfaceBase.h"

namespace platform_testing {

class ScriptedNative final : public TivraPlatform::NativeInterfaceBase {
  public:
    std::vector<std::string> localeAnswers{"KR"};  // the last one repeats
    std::string vendorId = "empty";
    int localeAsked = 0;
    struct Alert {
        std::string title, message, positive, negative;
        AlertCallback callback;
    };
    std::vector<Alert> alerts;

    std::string GetCurrentLocaleID() override {
        // The call count picks the answer and is capped at the last index: {"KR", "US"} gives KR,
        // US, US over three calls. Keep at least one entry, as size() - 1 is unsigned.
        std::size_t at =
            std::min<std::size_t>(static_cast<std::size_t>(localeAsked), localeAnswers.size() - 1);
        ++localeAsked;
        return localeAnswers[at];
    }
    std::string VendorIdentifier() override { return vendorId; }
    std::int32_t SystemAlert(const std::string& title, const std::string& message,
                             const std::string& positive, const std::string& negative,
                             AlertCallback callback) override {
        // The callback is only stored; a test runs it from alerts to play the user's choice.
        alerts.push_back({title, message, positive, negative, std::move(callback)});
        return TivraModule::TivraConstants::Success;
    }
};

// Records its Initialize calls into a shared log; can be told to throw.
class RecordingContext final : public TivraPlatform::IModuleContext {
  public:
    RecordingContext(std::string name, std::shared_ptr<std::vector<std::string>> log, bool fails = false)
        : name_(std::move(name)), log_(std::move(log)), fails_(fails) {}
    std::int32_t Initialize() override {
        // Logged before the throw, so a failing context still appears in the order.
        log_->push_back(name_);
        if (fails_) throw std::runtime_error(name_ + " failed");
        return TivraModule::TivraConstants::Success;
    }

  private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
    bool fails_;
};

}  // namespace platform_testing
