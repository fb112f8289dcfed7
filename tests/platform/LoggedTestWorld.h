#pragma once
// What every platform fixture starts from: both loggers recording (local logging on, this
// thread as their main thread) and an in-memory preference store; and reading the captured
// console by text.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"

namespace platform_testing {

// The installed store stays owned by the preferences.
inline engine::MemoryPrefsStore* InstallLoggersAndPrefs(foundation_doubles::LoggerSandbox& sandbox) {
    sandbox.InstallDoubles();
    sandbox.RecordMainThread();
    TivraModule::TivraLogger::SetEnableLocalLog(true);
    TivraModule::Debugger::SetEnableLocalLog(true);
    auto store = std::make_unique<engine::MemoryPrefsStore>();
    engine::MemoryPrefsStore* installed = store.get();
    engine::PlayerPrefs::Install(std::move(store));
    return installed;
}

// Console lines that contain the text, in order.
inline std::vector<std::string> LinesWith(const testing_support::CapturingConsole& console,
                                          const std::string& text) {
    std::vector<std::string> out;
    for (const auto& line : console.Messages())
        if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
}

}  // namespace platform_testing
