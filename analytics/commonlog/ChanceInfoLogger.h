#pragma once
// One offer ("chance") on screen: how long it was shown, what the user went on to from it
// (a reward video, an interstitial, a purchase, a coin use), how long that took and whether it
// succeeded, sent once as a "Chanceinfo" row of ten values. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "analytics/commonlog/CommonLogEventSender.h"
#include "foundation/time/Stopwatch.h"

namespace Store {
struct PurchaseOutput;
}

namespace Analytics {

enum class Classification : std::int32_t { REWARD = 0, INTERSTITIAL = 1, IAP = 2, CHANCE = 3, USECOIN = 4 };
enum class How : std::int32_t { NONE = 0, START_EXPOSURE = 1, EVENT_EXPOSURE = 2, LACK_OF_COIN = 3, ICON_TOUCH = 4 };
enum class ChanceTimeStamp : std::int32_t { OPEN = 0, START = 1, END = 2, DONE = 3 };

class ExtString {
  public:
    // The value's name in lower case ("chance", "lack_of_coin"); empty outside the enumeration.
    static std::string ToLowerString(Classification value);
    static std::string ToLowerString(How value);
};

struct ChanceInfo {
    std::string classification, status, how, where, detailLocation, chanceTime, userCondition, holdingTime;
};

// A stopwatch that can be paused and continued.
class ChanceClock {
  public:
    bool IsTicking() const { return chanceWatch_.IsRunning(); }
    void ResetAll();
    // Starts, or continues from the elapsed time.
    void WorkOn();
    void Stop();
    double GetSeconds() const;
    // "{0:0.00}" under the device's culture ("1.50", or "1,50").
    std::string CalcTime() const;

  private:
    TivraModule::Utility::Stopwatch chanceWatch_;
};

struct IChanceInformative {
    virtual ~IChanceInformative() = default;
    ChanceTimeStamp Time = ChanceTimeStamp::OPEN;
    Classification classification = Classification::CHANCE;
};
struct OpenIn final : IChanceInformative {
    OpenIn(Classification c, Analytics::How how, std::string where) : how(how), Where(std::move(where)) {
        Time = ChanceTimeStamp::OPEN;
        classification = c;
    }
    Analytics::How how;
    std::string Where;
};
struct StartIn final : IChanceInformative {
    StartIn(Classification c, std::string detailLocation) : DetailLocation(std::move(detailLocation)) {
        Time = ChanceTimeStamp::START;
        classification = c;
    }
    std::string DetailLocation;
    std::string Where;  // nothing sets it
};
struct EndOut final : IChanceInformative {
    EndOut(Classification c, std::string userCondition) : UserCondition(std::move(userCondition)) {
        Time = ChanceTimeStamp::END;
        classification = c;
    }
    std::string UserCondition;
};

class ChanceInfoMaker {
  public:
    explicit ChanceInfoMaker(Classification type) : type(type) {}
    virtual ~ChanceInfoMaker() = default;
    // Copies the fields this maker owns into the caller's record.
    virtual void BuildUp(ChanceInfo& info) const = 0;
    virtual void StartProcess(const IChanceInformative& message) = 0;
    virtual void EndProcess(const IChanceInformative& message) = 0;
    virtual void OnPause(bool isPaused) { (void)isPaused; }

    const Classification type;
    ChanceInfo chanceInfo;
    ChanceClock clock;
};

class ChanceInfoLogger final : public ICommonLogger {
  public:
    ChanceInfoLogger(std::string where, How how, bool isRepeat);
    ~ChanceInfoLogger() override;
    ChanceInfoLogger(const ChanceInfoLogger&) = delete;
    ChanceInfoLogger& operator=(const ChanceInfoLogger&) = delete;

    // The user went on from the offer; a later call replaces the state (its clock continues).
    void ChanceClassfication(Classification classification, const std::string& detailLocation);
    // "success" marks success.
    void EndProcessWith(const std::string& userCondition);
    // "success" when ok, else the name of the store's result code.
    void EndProcessWith(const Store::PurchaseOutput& purchaseOutput);
    void OnPause(bool isPaused) override;

    Classification CurrentState() const { return currentState_; }
    ChanceTimeStamp CurrentTimeOn() const { return currentTimeOn_; }
    const std::string& where() const { return where_; }
    bool isRepeat() const { return isRepeat_; }
    // Sent as v10; none sends "NULL".
    std::optional<std::string> CustomContent = std::string();

    bool IsChanceState() const { return currentState_ == Classification::CHANCE; }
    bool IsEndTime() const { return currentTimeOn_ == ChanceTimeStamp::END; }
    bool IsDoneTime() const { return currentTimeOn_ == ChanceTimeStamp::DONE; }
    bool IsProcessing() const {
        return currentTimeOn_ == ChanceTimeStamp::OPEN || currentTimeOn_ == ChanceTimeStamp::START;
    }

  private:
    ChanceInfoMaker* MakerOf(Classification classification) const;
    void SendCheck();
    void Send();

    std::map<Classification, std::unique_ptr<ChanceInfoMaker>> makerOf_;
    bool isRepeat_;
    Classification currentState_ = Classification::CHANCE;
    std::string where_;
    ChanceTimeStamp currentTimeOn_ = ChanceTimeStamp::OPEN;
    bool registered_ = false;
};

}  // namespace Analytics
