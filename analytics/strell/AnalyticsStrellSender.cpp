/*
 * Turns an event into a stored record and hands the store to a send loop. SendLog checks its
 * arguments and flattens the parameters; DispatchLog has the builder make the record, saves it,
 * then makes the dispatcher if there is none. Store and builder are shared with that dispatcher,
 * so records saved while offline are there for it once it exists. Saving comes before any sending,
 * and an exception inside DispatchLog is logged and becomes Fail.
 */
#include "analytics/strell/AnalyticsStrellSender.h"

#include "analytics/hub/AnalyticsConstants.h"
#include "analytics/strell/StrellText.h"
#include "engine/core/ApplicationInfo.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/util/SafeConvertUtil.h"

namespace Analytics {

using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {
bool Asserted(bool condition, const char* message) {
    return Assertion::Check(condition, message) == TivraConstants::Success;
}
}  // namespace

// CreateDatabase runs before the other members are set, so it must not use them. It may give null;
// the sender then still exists, but each save answers Fail.
AnalyticsStrellSender::AnalyticsStrellSender()
    : database_(CreateDatabase()),
      dataBuilder_(std::make_shared<TallyxDataBuilder>(IUserPropertyHolder::UserProperty())) {}

// Kept for a dispatcher not made yet and passed on at once to one that exists; without the stored
// copy, a value set before the first online event would be lost.
void AnalyticsStrellSender::SetInterval(std::int32_t milliseconds) {
    interval_ = milliseconds;
    if (dispatcher_) dispatcher_->SetInterval(milliseconds);
}

void AnalyticsStrellSender::SetRequestCountAtOnce(std::int32_t count) {
    requestCountAtOnce_ = count;
    if (dispatcher_) dispatcher_->SetRequestCountAtOnce(count);
}

std::int32_t AnalyticsStrellSender::SendLog(const std::string& eventName,
                                            const EventParameters& eventParameters, ANALYTICS_TYPE) {
    return SendLog(eventName, &eventParameters);
}

std::int32_t AnalyticsStrellSender::SendLog(const std::string& eventName,
                                            const EventParameters* eventParameters) {
    // Both checks are evaluated before the test, so a call with an empty name and null parameters
    // reports both.
    const bool named =
        Asserted(!eventName.empty(), "AnalyticsStrellSender.SendLog eventName is null or empty");
    const bool present =
        Asserted(eventParameters != nullptr, "AnalyticsStrellSender.SendLog eventParameters is null");
    if (!named || !present) return TivraConstants::Fail;
    const StringDict parameters = eventParameters->ToStringDictionary();
    return DispatchLog(eventName, &parameters);
}

std::int32_t AnalyticsStrellSender::DispatchLog(const std::string& eventName, const StringDict* parameters) {
    try {
        const bool named =
            Asserted(!eventName.empty(), "AnalyticsStrellSender.QueueLog eventName is null or empty");
        const bool present = Asserted(parameters != nullptr, "AnalyticsStrellSender.QueueLog ps is null");
        if (!named || !present) return TivraConstants::Fail;
        std::shared_ptr<LogSchema> record;
        // No record means nothing to store, and the answer is still Success: that code does not
        // prove that a record was kept.
        if (!dataBuilder_->TryCreateStrellLogSavingData(eventName, parameters, record) || !record)
            return TivraConstants::Success;
        if (SaveToDatabase(record) != TivraConstants::Success) return TivraConstants::Fail;
        TivraLogger::Log(
            "AnalyticsStrellSender.QueueLog::LogData -" + eventName + " [" +
            TivraPlatform::SafeConvertUtil::DateTimeToString(record->TimeStamp, StrellText::DateFormat) +
            "] " + record->LogSchemaId + "| " + std::to_string(record->Log.Count()) + " params");
        // Reachability is asked only until the dispatcher exists. Two events built offline are
        // stored and answer Success; a third, online, is stored too, and the new dispatcher gets a
        // store of three records.
        if (!dispatcher_ &&
            engine::ApplicationInfo::internetReachability() != engine::NetworkReachability::NotReachable) {
            TivraLogger::Log("AnalyticsStrellSender.QueueLog::dispatcher initialized - start to dispatching");
            dispatcher_ = TallyxDispatcher::Create(DatabaseCollectionName, Constants::TallyxUrl(), database_,
                                                   dataBuilder_, interval_, requestCountAtOnce_);
        }
        if (!dispatcher_) return TivraConstants::Success;
        // Tested after the dispatcher is made, so a session event can be the one that creates it.
        // The result is ignored, as the record is stored already.
        if (eventName == Constants::SESSION_EVENT) DispatchEndSessionLogWithoutSave(record);
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return TivraConstants::Fail;
    }
}

std::int32_t AnalyticsStrellSender::SaveToDatabase(const std::shared_ptr<LogSchema>& record) {
    try {
        if (!database_) return TivraConstants::Fail;
        return database_->GetCollection(DatabaseCollectionName)->Insert(record);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return TivraConstants::Fail;
    }
}

std::int32_t AnalyticsStrellSender::DispatchEndSessionLogWithoutSave(
    const std::shared_ptr<LogSchema>& record) {
    if (!dispatcher_) return TivraConstants::Fail;
    return dispatcher_->SendLogImmediatelyAsync(record);
}

std::shared_ptr<IDataBase> AnalyticsStrellSender::CreateDatabase() {
    // Called from the constructor, so a failure becomes null here instead of leaving the sender
    // unbuilt.
    try {
        auto database = std::make_shared<MemoryDataBase>();
        database->SetUtcDate(true);
        auto collection = database->GetCollection(DatabaseCollectionName);
        // MemoryList keeps no index: these calls only answer Success.
        collection->EnsureIndex("TimeStamp");
        collection->EnsureIndex("State");
        collection->EnsureIndex("TryCount");
        return database;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return nullptr;
    }
}

std::size_t AnalyticsStrellSender::StoredCount() const {
    return database_ ? database_->GetCollection(DatabaseCollectionName)->Count() : 0;
}

}  // namespace Analytics
