/*
 * Rates the device by its model and memory, then sets frame rate, quality level and resolution
 * scale to match. Initialize matches the model first, because the rating is worked out on first
 * use and then cached. The model and user lists come from a JSON text asset that is parsed once,
 * when first needed. The cached data sits in one HandlerState, apart from the static interstitial
 * flag, and ResetForTests clears both.
 */
#include "flow/quality/QualitySettingHandler.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "ads/AdManager.h"
#include "analytics/AnalyticsHelper.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/util/TivraVersion.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"

namespace Flow {
namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

// The two model lists hold rows of comma-separated name parts for RowMatches. The entries of
// crashuserList are ids that are compared whole with the profile's VID.
struct DeviceLists {
    std::vector<std::string> checkDeviceModels;
    std::vector<std::string> checkLimitInterstitialModels;
    std::vector<std::string> crashuserList;
};

// None marks a rating that has not been worked out yet, and empty lists mean that the asset has
// not been read yet.
struct HandlerState {
    LowMemoryState state = LowMemoryState::None;
    bool alreadySetLow = false;
    bool isMyDeviceTargetModel = false;
    std::optional<DeviceLists> lists;
};

// The first call registers the test reset, once, before the state is used. Keeping the state in a
// function-local static also makes it ready for callers that run during static initialization.
HandlerState& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::QualitySettingHandler", &QualitySettingHandler::ResetForTests);
    static HandlerState state;
    return state;
}

std::vector<std::string> ReadList(const nlohmann::json& root, const char* name) {
    std::vector<std::string> out;
    auto it = root.find(name);
    // A missing or mistyped list is logged and treated as empty, so the other lists still load. In
    // the loop below, a wrong entry costs only itself.
    if (it == root.end() || !it->is_array()) {
        TivraModule::TivraLogger::LogError(fmt::format("QualitySettingHandler: \"{}\" has no list \"{}\"",
                                                       QualitySettingHandler::AssetName, name));
        return out;
    }
    for (const auto& entry : *it) {
        if (entry.is_string())
            out.push_back(entry.get<std::string>());
        else
            TivraModule::TivraLogger::LogError(
                fmt::format("QualitySettingHandler: an entry of \"{}\" is not a text; skipped", name));
    }
    return out;
}

const DeviceLists& Lists() {
    HandlerState& s = S();
    if (s.lists) return *s.lists;
    DeviceLists lists;
    auto asset = engine::Resources::Load<engine::TextAsset>(QualitySettingHandler::AssetName);
    // The last argument turns off parse exceptions, so broken text gives a discarded value. A
    // missing asset is given the same value, and one test below covers both cases.
    nlohmann::json root = asset ? nlohmann::json::parse(asset->text(), nullptr, false)
                                : nlohmann::json(nlohmann::json::value_t::discarded);
    if (root.is_discarded() || !root.is_object()) {
        // No lists: no model is singled out, which is what a device without the data gets.
        TivraModule::TivraLogger::LogDataFailure(
            fmt::format("QualitySettingHandler: \"{}\" is missing or not a JSON object; no device lists",
                        asset && !asset->file().empty() ? asset->file().string()
                                                        : std::string(QualitySettingHandler::AssetName)));
    } else {
        lists.checkDeviceModels = ReadList(root, "checkDeviceModels");
        lists.checkLimitInterstitialModels = ReadList(root, "checkLimitInterstitialModels");
        lists.crashuserList = ReadList(root, "crashuserList");
    }
    // Stored after a failed load as well, so the asset is not read again and the failure is not
    // logged on every call.
    s.lists = std::move(lists);
    return *s.lists;
}

// Changes only ASCII letters, independent of the locale; other bytes pass through.
char LowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerChar(c);
    return out;
}

// Every comma-separated token (empty ones kept, and they match anything) is in the model.
bool RowMatches(const std::string& lowerModel, const std::string& row) {
    // The parts may occur in any order and anywhere in the name. Row "abc,12" matches model
    // "12-xabc", while "abc,13" does not. An empty row is one empty token and so matches every
    // model, which matters when the lists are edited.
    std::size_t start = 0;
    while (true) {
        std::size_t comma = row.find(',', start);
        std::string token = Lower(std::string_view(row).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        if (lowerModel.find(token) == std::string::npos) return false;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

const char* ToString(LowMemoryState state) {
    switch (state) {
        case LowMemoryState::None:
            return "None";
        case LowMemoryState::Prohibit:
            return "Prohibit";
        case LowMemoryState::Low:
            return "Low";
        case LowMemoryState::Normal:
            return "Normal";
    }
    // Reached only by a value outside the enumerators.
    return "None";
}

LowMemoryState QualitySettingHandler::State() {
    // GetMyState does not return None, so the rating is computed once and later changes to its
    // inputs are not seen until the state is reset.
    if (S().state == LowMemoryState::None) S().state = GetMyState();
    return S().state;
}

bool QualitySettingHandler::IsProhibit() {
    return State() == LowMemoryState::Prohibit;
}

bool QualitySettingHandler::IsANRDevice() {
    // Stays false until Initialize has matched the model against the list.
    return S().isMyDeviceTargetModel;
}

bool QualitySettingHandler::IsProhibitSocialTabs() {
    return GuardRun(GuardStyle::Game, "IsProhibitSocialTabs", false, [] {
        // Devices with a better rating are never restricted, whatever their version. On the
        // others, an install version equal to the limit already counts.
        if (!IsProhibit()) return false;
        TivraModule::Utility::TivraVersion installed(TivraPlatform::Profile::InstallVersion());
        TivraModule::Utility::TivraVersion since("24.0621.00");
        return installed >= since;
    });
}

void QualitySettingHandler::Initialize() {
    GuardRun(GuardStyle::Game, "Initialize", [] {
        // Must come before the first State call: GetMyState reads this flag, and a rating cached
        // earlier would miss the model match.
        S().isMyDeviceTargetModel = CheckIsDeviceFind(CheckDeviceModels(), false);
        // A provisional answer from the model alone, which the next call narrows by user id.
        isMyDeviceLimitInterstitial = CheckIsDeviceFind(CheckLimitInterstitialModels(), true);
        CheckMyDeviceInterstitialLimit();
        // Low and Prohibit both take the reduced settings; only Normal gets 60 frames.
        if (State() == LowMemoryState::Normal)
            engine::Application::SetTargetFrameRate(60);
        else
            SetLow();
    });
}

void QualitySettingHandler::CheckMyDeviceInterstitialLimit() {
    GuardRun(GuardStyle::Game, "CheckMyDeviceInterstitialLimit", [] {
        const std::string vid = TivraPlatform::Profile::VID();
        bool found = false;
        for (const std::string& id : crashuserList()) {
            if (id == vid) {
                found = true;
                break;
            }
        }
        // The limit needs both a listed model and a listed user, so this step can only turn the
        // flag off. It therefore has to run after the model check has set it.
        isMyDeviceLimitInterstitial = isMyDeviceLimitInterstitial && found;
        if (isMyDeviceLimitInterstitial) Ads::AdManager::SetVideoInstanceCount(0);
    });
}

bool QualitySettingHandler::IsAvailableMemory() {
    return GuardRun(GuardStyle::Game, "IsAvailableMemory", false, [] {
        // The bridge answers a large negative number when it fails.
        return static_cast<double>(TivraPlatform::NativeInterface::GetAvailableMemoryByMegabytes()) >
               LowRamThreshold;
    });
}

void QualitySettingHandler::SetLow() {
    GuardRun(GuardStyle::Game, "SetLow", [] {
        // Repeated calls would switch the display mode off and on again for nothing.
        if (S().alreadySetLow) return;
        SetQualityAndDPIFactor(QualitySettingOptionIdx::Low, 0.75f);
        engine::Application::SetTargetFrameRate(45);
        // Set only after the settings are applied, so if one of them throws, a later call can try
        // again.
        S().alreadySetLow = true;
        engine::Console::Log(fmt::format(
            "QualitySettingHandler.SetLowSetting: IsTargetModel:{}/GraphicRamSize:{}/LowMemoryState:{}",
            S().isMyDeviceTargetModel ? "True" : "False", engine::SystemInfo::graphicsMemorySize(),
            ToString(State())));
    });
}

// The reference points into the cached lists, as do those of the next two getters, so it must not
// be kept across ResetForTests.
const std::vector<std::string>& QualitySettingHandler::CheckDeviceModels() {
    return Lists().checkDeviceModels;
}

const std::vector<std::string>& QualitySettingHandler::CheckLimitInterstitialModels() {
    return Lists().checkLimitInterstitialModels;
}

const std::vector<std::string>& QualitySettingHandler::crashuserList() {
    return Lists().crashuserList;
}

void QualitySettingHandler::ResetForTests() {
    // Replacing the whole state also drops the parsed lists and the once-only mark of SetLow, so
    // the next use starts from the asset again.
    S() = HandlerState{};
    isMyDeviceLimitInterstitial = false;
}

LowMemoryState QualitySettingHandler::GetMyState() {
    // Prohibit is also the guard's fallback, so a device that cannot be rated gets the most
    // cautious answer.
    return GuardRun(GuardStyle::Game, "GetMyState", LowMemoryState::Prohibit, [] {
        // A listed model is prohibited however much memory it has. After that, system memory of
        // exactly LOW_RAM_SIZE is still too little, and graphics memory has to exceed its limit to
        // be Normal.
        if (S().isMyDeviceTargetModel) return LowMemoryState::Prohibit;
        if (engine::SystemInfo::systemMemorySize() <= LOW_RAM_SIZE) return LowMemoryState::Prohibit;
        return engine::SystemInfo::graphicsMemorySize() > LOW_VIDEO_RAM_SIZE ? LowMemoryState::Normal
                                                                             : LowMemoryState::Low;
    });
}

bool QualitySettingHandler::CheckIsDeviceFind(const std::vector<std::string>& targetArray, bool sendLog) {
    return GuardRun(GuardStyle::Game, "CheckIsDeviceFind", false, [&] {
        // RowMatches lowers the row's parts but expects the model in lower case already; without
        // this, upper-case letters in the model name would not match.
        const std::string model = Lower(engine::SystemInfo::deviceModel());
        for (const std::string& row : targetArray) {
            if (!RowMatches(model, row)) continue;
            engine::Console::Log("OnSuspendedDeviceFound:" + model + " targetArray");
            // The search ends at the first matching row, so one call sends at most one event even
            // if several rows fit.
            if (sendLog) Analytics::AnalyticsHelper::LogEvent("limitdevice", {model});
            return true;
        }
        return false;
    });
}

void QualitySettingHandler::SetQualityAndDPIFactor(QualitySettingOptionIdx optionIdx,
                                                   float targetResolutionScale) {
    // The enumerator's number is used directly as the quality level, so the two numberings must
    // stay in step.
    engine::QualitySettings::SetQualityLevel(static_cast<int>(optionIdx));
    // The factor grows with the screen's density: 400 dpi at a scale of 0.75 gives 400 * 0.75 /
    // 1000 = 0.3.
    engine::QualitySettings::SetResolutionScalingFixedDPIFactor(engine::Screen::dpi() *
                                                                targetResolutionScale / 1000.0f);
    // Off and on again re-applies the display mode; a phone is always full screen, and a
    // desktop window goes back to the mode it was in.
    const bool mode = engine::Screen::fullScreen();
    engine::Screen::SetFullScreen(false);
    engine::Screen::SetFullScreen(mode);
}

}  // namespace Flow
