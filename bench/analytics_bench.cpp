// Cost of one event with positional values through the analytics hub to three recording
// senders on the main thread (consent check, name and key reduction, one named copy per
// sender), in microseconds per event, with local logging off as players run it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "analytics/AnalyticsHelper.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace {

class CountingSender final : public Analytics::IAnalyticsSender {
  public:
    explicit CountingSender(Analytics::ANALYTICS_TYPE type) : type_(type) {}
    Analytics::ANALYTICS_TYPE Type() const override { return type_; }
    std::int32_t SendLog(const std::string&, const Analytics::EventParameters& p,
                         Analytics::ANALYTICS_TYPE) override {
        sent += p.dict() ? p.dict()->Count() : 0;
        return TivraModule::TivraConstants::Success;
    }
    std::size_t sent = 0;

  private:
    Analytics::ANALYTICS_TYPE type_;
};

void BM_LogEventToThreeSenders(benchmark::State& state) {
    using Analytics::ANALYTICS_TYPE;
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    TivraModule::TivraLogger::OnRuntimeMethodLoad();
    // As players run it: local logging off (the profile turns it on for developers only).
    TivraModule::TivraLogger::SetEnableLocalLog(false);
    Analytics::AnalyticsHelper::ResetForTests();
    auto a = std::make_shared<CountingSender>(ANALYTICS_TYPE::APPSFLYER);
    auto s = std::make_shared<CountingSender>(ANALYTICS_TYPE::STRELL);
    auto f = std::make_shared<CountingSender>(ANALYTICS_TYPE::FIREBASE);
    Analytics::AnalyticsHelper::AddSender(a);
    Analytics::AnalyticsHelper::AddSender(s);
    Analytics::AnalyticsHelper::AddSender(f);
    const std::string item = "coin";
    for (auto _ : state) {
        const bool sent = Analytics::AnalyticsHelper::LogEvent(
            "Coffero_Use", ANALYTICS_TYPE::ALL,
            std::vector<Analytics::AnalyticsValue>{item, 3, 120, std::string("initial"), "store", 0.5f});
        benchmark::DoNotOptimize(sent);
    }
    if (a->sent + s->sent + f->sent != 3 * 6 * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("an event did not reach every sender");
    // The time column is microseconds per event.
    state.SetItemsProcessed(state.iterations());
    Analytics::AnalyticsHelper::ResetForTests();
    engine::PlayerPrefs::Install(nullptr);
}
BENCHMARK(BM_LogEventToThreeSenders)->Unit(benchmark::kMicrosecond);

}  // namespace
