/*
 * Keeps the data-processing calls in an in-memory list: both overloads pass through one recorder,
 * which logs the option names and appends the call under a mutex, and readers get a copy of the
 * list.
 */
#include "sdk/audiencenetwork/AdSettings.h"

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"

namespace AudienceNetwork {

namespace {
std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<AdSettings::Options>& Recorded() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("AudienceNetwork::AdSettings", &AdSettings::ResetForTests);
    static std::vector<AdSettings::Options> calls;
    return calls;
}
// The text is built before the options are moved into the list. Options "A" and "B" log as [A,B];
// country and state are not logged.
void Record(AdSettings::Options options) {
    std::string text;
    for (const auto& o : options.options) text += (text.empty() ? "" : ",") + o;
    engine::Console::Log("AudienceNetwork.AdSettings.SetDataProcessingOptions [" + text + "]");
    std::lock_guard lock(Mutex());
    Recorded().push_back(std::move(options));
}
}  // namespace

void AdSettings::SetDataProcessingOptions(std::vector<std::string> options) {
    // The empty country and state keep this overload distinct from a call that passes 0 and 0.
    Record({std::move(options), std::nullopt, std::nullopt});
}

void AdSettings::SetDataProcessingOptions(std::vector<std::string> options, int country, int state) {
    Record({std::move(options), country, state});
}

std::vector<AdSettings::Options> AdSettings::Calls() {
    std::lock_guard lock(Mutex());
    return Recorded();
}

void AdSettings::ResetForTests() {
    std::lock_guard lock(Mutex());
    Recorded().clear();
}

}  // namespace AudienceNetwork
