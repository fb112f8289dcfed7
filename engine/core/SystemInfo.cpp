/*
 * Answers device queries from overrides held under a mutex, falling back to ApplicationInfo for
 * the model and system memory when no override is set. Graphics memory and the texture formats
 * have no such fallback and return what is stored here.
 */
#include "engine/core/SystemInfo.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/core/TestResets.h"

namespace engine {
namespace {

struct InfoState {
    std::mutex mutex;
    std::optional<std::string> model;
    std::optional<int> systemMemory;
    int graphicsMemory = SystemInfo::kDefaultGraphicsMemorySize;
    std::vector<CompressedTextureFormat> textureFormats;
};

InfoState& State() {
    // Registers the reset once, on the first use of the state.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::SystemInfo", &SystemInfo::ResetForTests);
    static InfoState* state = new InfoState();  // never destroyed: read during exit
    return *state;
}

}  // namespace

std::string SystemInfo::deviceModel() {
    {
        std::lock_guard lock(State().mutex);
        if (State().model) return *State().model;
    }
    return ApplicationInfo::deviceModel();
}

int SystemInfo::systemMemorySize() {
    {
        std::lock_guard lock(State().mutex);
        // Tests whether a value is present, not whether it is non-zero: an override of 0 is
        // returned as 0.
        if (State().systemMemory) return *State().systemMemory;
    }
    return ApplicationInfo::systemMemorySize();
}

int SystemInfo::graphicsMemorySize() {
    std::lock_guard lock(State().mutex);
    return State().graphicsMemory;
}

void SystemInfo::SetDeviceModel(std::optional<std::string> model) {
    std::lock_guard lock(State().mutex);
    State().model = std::move(model);
}

void SystemInfo::SetSystemMemorySize(std::optional<int> megabytes) {
    std::lock_guard lock(State().mutex);
    State().systemMemory = megabytes;
}

void SystemInfo::SetGraphicsMemorySize(int megabytes) {
    // Zero is accepted; only negative sizes are refused, and the stored value then stays.
    if (megabytes < 0) {
        Console::LogWarning(fmt::format("SystemInfo: graphics memory {} MB refused", megabytes));
        return;
    }
    std::lock_guard lock(State().mutex);
    State().graphicsMemory = megabytes;
}

bool SystemInfo::SupportsTextureFormat(CompressedTextureFormat format) {
    std::lock_guard lock(State().mutex);
    const auto& formats = State().textureFormats;
    // With an empty list, the state at start and after a reset, this is false for each format.
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

void SystemInfo::SetSupportedTextureFormats(std::vector<CompressedTextureFormat> formats) {
    std::lock_guard lock(State().mutex);
    State().textureFormats = std::move(formats);
}

// Clearing the two optionals sends the model and system memory back to the application facts.
void SystemInfo::ResetForTests() {
    std::lock_guard lock(State().mutex);
    State().textureFormats.clear();
    State().model.reset();
    State().systemMemory.reset();
    State().graphicsMemory = kDefaultGraphicsMemorySize;
}

}  // namespace engine
