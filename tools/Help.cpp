#include "tools/Help.h"

#include <utility>

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Tools {

namespace {

struct Record {
    std::shared_ptr<IHelpable> channel;
    std::int32_t showHelpCalls = 0;
    std::int32_t showContactCalls = 0;
    std::vector<Help::MetaDataCall> metaData;
};

Record& Current() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add("Tools::Help", &Help::ResetForTests);
    static Record record;
    return record;
}

}  // namespace

std::int32_t Help::ShowHelp() {
    TivraModule::Debugger::Log("Help.ShowHelp");
    ++Current().showHelpCalls;
    // A copy: the channel may replace itself while it opens.
    std::shared_ptr<IHelpable> channel = Current().channel;
    if (channel) {
        channel->ShowHelp();
    }
    return TivraModule::TivraConstants::Success;
}

std::int32_t Help::ShowContact() {
    TivraModule::Debugger::Log("Help.ShowContact");
    ++Current().showContactCalls;
    std::shared_ptr<IHelpable> channel = Current().channel;
    if (channel) {
        channel->ShowContact();
    }
    return TivraModule::TivraConstants::Success;
}

std::int32_t Help::SetCustomMetaData(const std::string& metaKey, const std::string& metaValue) {
    TivraModule::Debugger::Log("Help.SetCustomMetaData(" + metaKey + ", " + metaValue + ")");
    Current().metaData.push_back({metaKey, metaValue});
    std::shared_ptr<IHelpable> channel = Current().channel;
    if (channel) {
        channel->SetCustomMetaData(metaKey, metaValue);
    }
    return TivraModule::TivraConstants::Success;
}

void Help::SetChannel(std::shared_ptr<IHelpable> channel) {
    Current().channel = std::move(channel);
}

std::int32_t Help::ShowHelpCalls() {
    return Current().showHelpCalls;
}

std::int32_t Help::ShowContactCalls() {
    return Current().showContactCalls;
}

const std::vector<Help::MetaDataCall>& Help::MetaDataCalls() {
    return Current().metaData;
}

std::optional<std::string> Help::MetaData(const std::string& metaKey) {
    const std::vector<MetaDataCall>& calls = Current().metaData;
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->key == metaKey) {
            return it->value;
        }
    }
    return std::nullopt;
}

void Help::ResetForTests() {
    Current() = Record{};
}

}  // namespace Tools
