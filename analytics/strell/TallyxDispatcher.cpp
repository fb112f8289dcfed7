/*
 * Runs a cancellable coroutine that takes records from a collection and turns each into the query
 * of a GET request. Create starts it; it waits for the platform context, clears old records once
 * and then cycles. RequestLogs picks a batch, SendAndDeleteLog has the data builder prepare each
 * record, SendLogInternal composes the URL and StartGet launches the request without waiting for
 * the answer. SendLogImmediatelyAsync joins this path after the batch step. Interval and batch
 * size are atomics read afresh each cycle, so changes reach the running loop.
 */
#include "analytics/strell/TallyxDispatcher.h"

#include <vector>

#include "analytics/hub/AnalyticsUtils.h"
#include "analytics/strell/StrellText.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/net/WebRequest.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/OperationCanceled.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/core/PlatformContext.h"
#include "platform/time/ServerTime.h"

namespace Analytics {

using TivraModule::DateTime;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

bool Reachable() {
    return engine::ApplicationInfo::internetReachability() != engine::NetworkReachability::NotReachable;
}

const char* Flag(bool value) {
    return value ? "True" : "False";
}

}  // namespace

TallyxDispatcher::TallyxDispatcher(std::string collectionName, std::string url,
                                   std::shared_ptr<IDataBase> database,
                                   std::shared_ptr<TallyxDataBuilder> dataBuilder, std::int32_t interval,
                                   std::int32_t requestCount)
    : collectionName_(std::move(collectionName)),
      strellLogUrl_(std::move(url)),
      database_(std::move(database)),
      dataBuilder_(std::move(dataBuilder)),
      interval_(interval),
      requestCountAtOnce_(requestCount) {}

std::shared_ptr<TallyxDispatcher> TallyxDispatcher::Create(std::string collectionName, std::string url,
                                                           std::shared_ptr<IDataBase> database,
                                                           std::shared_ptr<TallyxDataBuilder> dataBuilder,
                                                           std::int32_t interval, std::int32_t requestCount) {
    auto dispatcher =
        std::make_shared<TallyxDispatcher>(std::move(collectionName), std::move(url), std::move(database),
                                           std::move(dataBuilder), interval, requestCount);
    // The task is detached, so nobody awaits it or sees its exceptions; Start has to catch them
    // itself. It gets only a weak pointer, so the caller must keep the returned one or the loop
    // ends.
    engine::Forget(Start(dispatcher, dispatcher->cancelTokenSrc_.Token()));
    return dispatcher;
}

TallyxDispatcher::~TallyxDispatcher() {
    Dispose();
}

void TallyxDispatcher::Dispose() {
    if (!cancelTokenSrc_.IsCancellationRequested()) cancelTokenSrc_.Cancel();
}

// The loop holds its dispatcher only between waits, so a dropped dispatcher ends it.
engine::Task<void> TallyxDispatcher::Start(std::weak_ptr<TallyxDispatcher> weak,
                                           engine::CancellationToken token) {
    try {
        for (;;) {
            {
                // The strong pointer lives only in this inner scope. Held across the co_await
                // below, it would stay in the coroutine frame and keep the dispatcher alive, and
                // the destructor that cancels the loop would not run.
                auto self = weak.lock();
                if (!self) co_return;
                if (TivraPlatform::PlatformContext::Instance() != nullptr && self->database_) break;
            }
            co_await engine::NextFrame(token);
        }
        std::shared_ptr<IDataCollection<LogSchema>> collection;
        {
            auto self = weak.lock();
            if (!self) co_return;
            TivraLogger::Log(std::string("AnalyticsStrellSender.Condition:: ") +
                             Flag(TivraPlatform::PlatformContext::Instance() != nullptr) + " " +
                             Flag(self->database_->CollectionExists(self->collectionName_)));
            collection = self->database_->GetCollection(self->collectionName_);
            self->ClearExpiredData(*collection);
            // The loop waits for a valid server clock: it makes the clock, which starts fetching.
            TivraModule::TimeUtility::ServerTime::Instance();
        }
        for (;;) {
            std::int32_t waitMilliseconds = 0;
            {
                auto self = weak.lock();
                if (!self) co_return;
                // With 30000 ms set, a collection over its limit waits 10000 ms. The division is
                // whole, so an interval of 1 or 2 then becomes 0 and the loop waits one frame, as
                // it does for a zero or negative interval.
                const std::int32_t interval = self->Interval();
                if (interval > 0) waitMilliseconds = collection->IsExceedMaxCount() ? interval / 3 : interval;
            }
            // One of the two waits runs in each cycle, so the loop still yields when the offline
            // check below sends it back with continue.
            if (waitMilliseconds <= 0) {
                co_await engine::NextFrame(token);
            } else {
                co_await engine::Delay(waitMilliseconds / 1000.0, token);
            }
            for (;;) {
                {
                    auto self = weak.lock();
                    if (!self) co_return;
                    if (self->dataBuilder_->IsValidServerTime()) break;
                }
                co_await engine::NextFrame(token);
            }
            // While offline the records stay in the collection, and the next try comes after
            // another full wait.
            if (!Reachable()) continue;
            // This pointer may span the whole call because RequestLogs does not suspend; it is
            // released at the end of the iteration, before the next wait.
            auto self = weak.lock();
            if (!self || !self->database_) co_return;
            self->RequestLogs(*collection, self->RequestCountAtOnce());
        }
    } catch (const engine::OperationCanceled& cancelled) {
        TivraLogger::LogWarning(
            std::string("AnalyticsStrellSender.TallyxDispatcher:: Stopped due to cancellation :") +
            cancelled.what());
        TivraLogger::LogError(cancelled);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
}

std::int32_t TallyxDispatcher::ClearExpiredData(IDataCollection<LogSchema>& collection) {
    if (collection.Count() == 0) return TivraConstants::Success;
    // A record goes only when strictly older than the limit: at noon on the 10th the limit is noon
    // on the 7th, so one stamped 11:59 that day is deleted and one stamped 12:00 stays.
    const DateTime limit = DateTime::UtcNow() - TimeSpan::FromDays(ExpiryDays);
    const std::int32_t deleted =
        collection.DeleteMany([&](const LogSchema& record) { return limit > record.TimeStamp; });
    if (deleted > 0)
        TivraLogger::Log("AnalyticsStrellSender.ClearExpiredData:: Deleted Log Count " +
                         std::to_string(deleted));
    return TivraConstants::Success;
}

std::int32_t TallyxDispatcher::RequestLogs(IDataCollection<LogSchema>& collection,
                                           std::int32_t maxRequestCount) {
    // Records are collected first and sent afterwards, because SendAndDeleteLog removes them from
    // the collection that the query result comes from.
    std::vector<std::shared_ptr<LogSchema>> batch;
    for (const auto& record : collection.Query()) {
        // The size is cast to signed so that a limit of zero or less takes nothing; compared as
        // unsigned, -1 would be a huge limit. Records in SENDING are passed over without using up
        // the limit.
        if (static_cast<std::int32_t>(batch.size()) >= maxRequestCount) break;
        if (record->State != LogState::SENDING) batch.push_back(record);
    }
    for (const auto& record : batch) SendAndDeleteLog(collection, record);
    return TivraConstants::Success;
}

std::int32_t TallyxDispatcher::SendAndDeleteLog(IDataCollection<LogSchema>& collection,
                                                const std::shared_ptr<LogSchema>& record) {
    StringDict* fields = nullptr;
    if (!dataBuilder_->TryCreateStrellLogLoadingData(record, fields) || fields == nullptr) {
        TivraLogger::LogWarning("AnalyticsStrellSender.CreateStrellLogData:: Error - parsing logdata");
        return TivraConstants::Success;
    }
    SendLogInternal(*fields);
    if (!database_) return TivraConstants::Fail;
    collection.Remove(record);
    return TivraConstants::Success;
}

bool TallyxDispatcher::StartGet(const std::string& url, const std::string& eventName,
                                const std::string& logPrefix) {
    TivraLogger::Log(logPrefix + StrellText::MaskedUrl(url, eventName));
    auto request = engine::WebRequest::Create(url, engine::WebRequest::kGet);
    request->SetTimeout(RequestTimeoutSeconds);
    auto operation = request->SendWebRequest();
    // The callback captures nothing of the dispatcher, so it can still release the request after
    // the dispatcher is gone.
    operation->OnCompleted([](engine::AsyncOperation& done) {
        static_cast<engine::WebRequestAsyncOperation&>(done).webRequest()->Dispose();
    });
    return true;
}

void TallyxDispatcher::SendLogInternal(const StringDict& fields) {
    try {
        auto url = AnalyticsUtils::AddDict2Uri(strellLogUrl_, fields);
        if (!url) throw std::runtime_error("the URL could not be composed");
        const std::string* event = fields.Get("event");
        StartGet(*url, event ? *event : std::string(), "AnalyticsStrellSender.SendLog::url: ");
    } catch (const std::exception& failure) {
        // Writing the log may itself throw. That is caught too, since an exception leaving this
        // method would pass through RequestLogs into Start and end the loop for good.
        try {
            TivraLogger::Log(std::string("AnalyticsStrellSender.SendLog:: Exception: ") + failure.what());
        } catch (const std::exception& inner) {
            TivraLogger::LogError(std::string("AnalyticsStrellSender.SendLog:: Exception ") + inner.what());
            TivraLogger::LogWarning(inner.what());
        }
    }
}

// Runs synchronously despite its name and returns once the request has been started, not when it
// is answered.
std::int32_t TallyxDispatcher::SendLogImmediatelyAsync(const std::shared_ptr<LogSchema>& record) {
    StringDict* fields = nullptr;
    if (!dataBuilder_->TryCreateStrellLogLoadingData(record, fields) || fields == nullptr) {
        TivraLogger::LogWarning("AnalyticsStrellSender.SendLogImmediatelyAsync:: Error - parsing logdata");
        return TivraConstants::Success;
    }
    SendLogInternal(*fields);
    return TivraConstants::Success;
}

}  // namespace Analytics
