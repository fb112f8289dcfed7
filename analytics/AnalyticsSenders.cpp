/*
 * Keeps the registered senders behind one mutex, both as a slot list that is searched by flag and
 * as a snapshot vector that readers copy. AddSender and RemoveSender change the list and rebuild
 * the snapshot under the same lock, so the two agree whenever the lock is free. The
 * AnalyticsHelper functions at the end only pass their arguments on. The user-property table is
 * created here as well, but that lock does not cover it.
 */
#include "analytics/AnalyticsSenders.h"

#include <mutex>
#include <utility>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Analytics {

namespace {

// Senders are changed during start-up only, but a worker's event reads the set: the lock
// keeps a late change from tearing a read.
struct SenderSet {
    std::mutex mutex;
    SlotList<std::shared_ptr<IAnalyticsSender>> list;
    std::vector<std::shared_ptr<IAnalyticsSender>> snapshot;  // rebuilt on change
};

// The set is allocated once and never deleted, so a worker thread or a static destructor that asks
// for senders during exit still finds it. The first call also registers the test reset.
SenderSet& Set() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::AnalyticsSenders", &AnalyticsSenders::ResetForTests);
    static auto* set = new SenderSet();
    return *set;
}

void Rebuild(SenderSet& set) {
    set.snapshot = set.list.Items();
}

}  // namespace

std::string AnalyticsTypeName(ANALYTICS_TYPE type) {
    switch (type) {
        case ANALYTICS_TYPE::NONE:
            return "NONE";
        case ANALYTICS_TYPE::STRELL:
            return "STRELL";
        case ANALYTICS_TYPE::FIREBASE:
            return "FIREBASE";
        case ANALYTICS_TYPE::APPSFLYER:
            return "APPSFLYER";
        case ANALYTICS_TYPE::ALL:
            return "ALL";
    }
    // A combined mask has no enumerator here: STRELL | APPSFLYER is 1 | 4 and comes out as "5".
    return std::to_string(static_cast<std::int32_t>(type));
}

EventParameters IAnalyticsSender::MakeParamsFromValues(const ParamArray& values) {
    return EventParameters::CreateDictFromValues(values);
}

StringDict& IUserPropertyHolder::UserProperty() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::AnalyticsHelper", &AnalyticsHelper::ResetForTests);
    static auto* table = new StringDict();
    return *table;
}

bool AnalyticsSenders::AddSender(std::shared_ptr<IAnalyticsSender> sender) {
    if (!sender) {
        TivraModule::Debugger::Warning("AnalyticsHelper.AddSender sender is null");
        return false;
    }
    const ANALYTICS_TYPE type = sender->AnalyticsType();
    SenderSet& set = Set();
    std::lock_guard lock(set.mutex);
    // The test is for equal flags, not overlapping bits. It calls Type() on registered senders
    // with the non-recursive mutex held, so a Type() must not call back into this set.
    if (set.list.FindIf([type](const auto& s) { return s->AnalyticsType() == type; })) {
        TivraModule::Debugger::Warning("AnalyticsHelper.AddSender already has a sender of type " +
                                       AnalyticsTypeName(type));
        return false;
    }
    set.list.Insert(std::move(sender));
    Rebuild(set);
    return true;
}

bool AnalyticsSenders::RemoveSender(const IAnalyticsSender* sender) {
    if (sender == nullptr) return false;
    const ANALYTICS_TYPE type = sender->AnalyticsType();
    SenderSet& set = Set();
    std::lock_guard lock(set.mutex);
    auto at = set.list.FindIf([type](const auto& s) { return s->AnalyticsType() == type; });
    if (!at) return false;
    set.list.EraseAt(*at);
    Rebuild(set);
    return true;
}

std::int32_t AnalyticsSenders::SenderCount() {
    SenderSet& set = Set();
    std::lock_guard lock(set.mutex);
    return static_cast<std::int32_t>(set.list.Count());
}

std::vector<std::shared_ptr<IAnalyticsSender>> AnalyticsSenders::Senders() {
    SenderSet& set = Set();
    std::lock_guard lock(set.mutex);
    // The copy is complete before the lock is released, so the caller walks it unlocked, and its
    // shared pointers keep a sender alive even if RemoveSender takes it out meanwhile.
    return set.snapshot;
}

void AnalyticsSenders::ResetForTests() {
    SenderSet& set = Set();
    std::lock_guard lock(set.mutex);
    set.list.Clear();
    set.snapshot.clear();
}

bool AnalyticsHelper::AddSender(std::shared_ptr<IAnalyticsSender> sender) {
    return AnalyticsSenders::AddSender(std::move(sender));
}

bool AnalyticsHelper::RemoveSender(const IAnalyticsSender* sender) {
    return AnalyticsSenders::RemoveSender(sender);
}

std::int32_t AnalyticsHelper::SenderCount() {
    return AnalyticsSenders::SenderCount();
}

}  // namespace Analytics
