/*
 * Times an offer and what the user does after it, then merges the results into one row. The
 * constructor registers the logger for pause events and starts the offer's maker. A classification
 * stops that maker's clock and starts the chosen follow-up's. An end call closes the maker of the
 * current state, sends the row unless it is an unanswered repeat, and marks the logger done. Each
 * maker keeps its own partial record and clock until the row is built. Later classifications and
 * end calls are ignored.
 */
#include "analytics/commonlog/ChanceInfoLogger.h"

#include "analytics/commonlog/CofferoStage.h"
#include "analytics/commonlog/CommonLogFormat.h"
#include "analytics/commonlog/LogHelper.h"
#include "analytics/hub/AnalyticsConstants.h"
#include "foundation/diagnostics/KorvaneDebugger.h"
#include "store/Coffero.h"

namespace Analytics {

namespace {

// Serves both as the status text in the row and as the user condition that
// FollowUpMaker::EndProcess compares against.
constexpr const char* Success = "success";
constexpr const char* Fail = "fail";

const char* ReasonName(Store::Reason reason) {
    switch (reason) {
        case Store::Reason::None: return "None";
        case Store::Reason::AgeRestricted: return "AgeRestricted";
        case Store::Reason::NetworkNotReachable: return "NetworkNotReachable";
        case Store::Reason::AlreadyOnProcess: return "AlreadyOnProcess";
        case Store::Reason::InvalidProductId: return "InvalidProductId";
        case Store::Reason::InvalidId: return "InvalidId";
        case Store::Reason::NullProduct: return "NullProduct";
        case Store::Reason::FailRestoreTransactions: return "FailRestoreTransactions";
        case Store::Reason::Unknown: return "Unknown";
        case Store::Reason::Uninitialized: return "Uninitialized";
        case Store::Reason::AlreadyInitialized: return "AlreadyInitialized";
        case Store::Reason::PurchasingUnavailable: return "PurchasingUnavailable";
        case Store::Reason::NoProductsAvailable: return "NoProductsAvailable";
        case Store::Reason::AppNotKnown: return "AppNotKnown";
        case Store::Reason::ExistingPurchasePending: return "ExistingPurchasePending";
        case Store::Reason::ProductUnavailable: return "ProductUnavailable";
        case Store::Reason::UserCancelled: return "UserCancelled";
        case Store::Reason::PaymentDeclined: return "PaymentDeclined";
        case Store::Reason::DuplicateTransaction: return "DuplicateTransaction";
        case Store::Reason::UnsupportedStoreType: return "UnsupportedStoreType";
    }
    // Reached only by a value outside the cases above. With no default label, a compiler can still
    // warn about an unhandled reason.
    return "";
}

// The offer itself: its clock stops while the app is in the background.
class ChanceMaker final : public ChanceInfoMaker {
  public:
    ChanceMaker() : ChanceInfoMaker(Classification::CHANCE) {}
    void BuildUp(ChanceInfo& info) const override {
        info.classification = chanceInfo.classification;
        info.status = chanceInfo.status;
        info.how = chanceInfo.how;
        info.where = chanceInfo.where;
        info.chanceTime = chanceInfo.chanceTime;
    }
    void StartProcess(const IChanceInformative& message) override {
        // Each maker picks out the message kinds it handles by cast, so a StartIn or EndOut passed
        // here changes nothing.
        const auto* open = dynamic_cast<const OpenIn*>(&message);
        if (open == nullptr) return;
        clock.WorkOn();
        chanceInfo.classification = ExtString::ToLowerString(Classification::CHANCE);
        // The offer's own status stays at fail: EndProcess below ignores the user condition, so
        // only a follow-up can turn the row into a success.
        chanceInfo.status = Fail;
        chanceInfo.how = ExtString::ToLowerString(open->how);
        chanceInfo.where = open->Where;
    }
    void EndProcess(const IChanceInformative& message) override {
        if (dynamic_cast<const EndOut*>(&message) == nullptr) return;
        // Stopped before it is read, so the text matches the final elapsed time.
        clock.Stop();
        chanceInfo.chanceTime = clock.CalcTime();
    }
    // With 3 seconds on screen, 10 in the background and 2 more on screen, the offer's time is
    // 5.00.
    void OnPause(bool isPaused) override {
        if (isPaused)
            clock.Stop();
        else
            clock.WorkOn();
    }
};

// What the user went on to; its clock runs through a pause (a full-screen video or a purchase
// sends the app to the background).
class FollowUpMaker final : public ChanceInfoMaker {
  public:
    explicit FollowUpMaker(Classification type) : ChanceInfoMaker(type) {}
    void BuildUp(ChanceInfo& info) const override {
        info.classification = chanceInfo.classification;
        info.status = chanceInfo.status;
        // Send leaves the offer's maker out for an interstitial, so how and where come from this
        // record. The other types keep the offer's values and add only their detail location.
        if (type == Classification::INTERSTITIAL) {
            info.how = chanceInfo.how;
            info.where = chanceInfo.where;
        } else {
            info.detailLocation = chanceInfo.detailLocation;
        }
        // A reward or a coin use leaves this column empty, so its outcome shows only in the
        // status.
        if (type == Classification::IAP || type == Classification::INTERSTITIAL)
            info.userCondition = chanceInfo.userCondition;
        info.holdingTime = chanceInfo.holdingTime;
    }
    void StartProcess(const IChanceInformative& message) override {
        const auto* start = dynamic_cast<const StartIn*>(&message);
        if (start == nullptr) return;
        clock.WorkOn();
        chanceInfo.classification = ExtString::ToLowerString(type);
        // Starts out as a failure, and only a matching end message changes it. Choosing the same
        // type again also sets it back.
        chanceInfo.status = Fail;
        if (type != Classification::IAP) chanceInfo.where = start->Where;
        if (type == Classification::INTERSTITIAL) {
            chanceInfo.chanceTime.clear();
            chanceInfo.detailLocation.clear();
        } else {
            chanceInfo.detailLocation = start->DetailLocation;
        }
    }
    void EndProcess(const IChanceInformative& message) override {
        const auto* end = dynamic_cast<const EndOut*>(&message);
        if (end == nullptr) return;
        clock.Stop();
        chanceInfo.holdingTime = clock.CalcTime();
        chanceInfo.userCondition = end->UserCondition;
        // The match is exact and case-sensitive. Any other text, such as "UserCancelled", leaves
        // the status at "fail" and is kept as the condition.
        if (end->UserCondition == Success) chanceInfo.status = Success;
    }
};

}  // namespace

std::string ExtString::ToLowerString(Classification value) {
    switch (value) {
        case Classification::REWARD: return "reward";
        case Classification::INTERSTITIAL: return "interstitial";
        case Classification::IAP: return "iap";
        case Classification::CHANCE: return "chance";
        case Classification::USECOIN: return "usecoin";
    }
    return "";
}

std::string ExtString::ToLowerString(How value) {
    switch (value) {
        case How::NONE: return "none";
        case How::START_EXPOSURE: return "start_exposure";
        case How::EVENT_EXPOSURE: return "event_exposure";
        case How::LACK_OF_COIN: return "lack_of_coin";
        case How::ICON_TOUCH: return "icon_touch";
    }
    return "";
}

// --- clock ---

void ChanceClock::ResetAll() {
    chanceWatch_.Reset();
}

void ChanceClock::WorkOn() {
    // Start is called only on a stopped watch, so a repeated resume or a second classification
    // leaves a running count alone.
    if (!chanceWatch_.IsRunning()) chanceWatch_.Start();
}

void ChanceClock::Stop() {
    chanceWatch_.Stop();
}

double ChanceClock::GetSeconds() const {
    return chanceWatch_.ElapsedSeconds();
}

// Only reads the watch, so callers stop it first. 1.5 seconds gives "1.50" where the separator is
// a point.
std::string ChanceClock::CalcTime() const {
    return CommonLogFormat::CultureFixed2(GetSeconds());
}

// --- logger ---

ChanceInfoLogger::ChanceInfoLogger(std::string where, How how, bool isRepeat)
    : isRepeat_(isRepeat), where_(std::move(where)) {
    // False after the quit notification. The logger then still measures and sends, but hears no
    // pauses.
    registered_ = CommonLogEventSender::Register(this);
    makerOf_.emplace(Classification::CHANCE, std::make_unique<ChanceMaker>());
    // Together with the offer's maker this covers every Classification value, so MakerOf returns
    // null only for a value outside the enumeration.
    for (Classification c : {Classification::REWARD, Classification::INTERSTITIAL, Classification::IAP,
                             Classification::USECOIN})
        makerOf_.emplace(c, std::make_unique<FollowUpMaker>(c));
    ChanceInfoMaker* chance = MakerOf(Classification::CHANCE);
    if (chance == nullptr) {
        Korvane::Diagnostics::Debugger::Warning("chanceinfo maker is null, DoOpenProcessWith will not progress");
        return;
    }
    chance->StartProcess(OpenIn(Classification::CHANCE, how, where_));
}

ChanceInfoLogger::~ChanceInfoLogger() {
    // A logger dropped before its end must not stay in the broadcaster's list.
    if (registered_) CommonLogEventSender::Unregister(this);
}

ChanceInfoMaker* ChanceInfoLogger::MakerOf(Classification classification) const {
    auto it = makerOf_.find(classification);
    return it == makerOf_.end() ? nullptr : it->second.get();
}

void ChanceInfoLogger::ChanceClassfication(Classification classification, const std::string& detailLocation) {
    // The row has already been dealt with, so a late choice must not reopen the logger.
    if (currentTimeOn_ == ChanceTimeStamp::DONE) return;
    currentState_ = classification;
    currentTimeOn_ = ChanceTimeStamp::START;
    ChanceInfoMaker* chance = MakerOf(Classification::CHANCE);
    ChanceInfoMaker* next = MakerOf(classification);
    if (chance == nullptr || next == nullptr) {
        Korvane::Diagnostics::Debugger::Warning("chanceinfo maker is null, DoStartProcessWith will not progress");
        return;
    }
    // Fixes the offer's time at the moment the user moves on; the follow-up's time is counted
    // separately from here.
    chance->EndProcess(EndOut(Classification::CHANCE, ""));
    next->StartProcess(StartIn(classification, detailLocation));
}

void ChanceInfoLogger::EndProcessWith(const std::string& userCondition) {
    if (currentTimeOn_ == ChanceTimeStamp::DONE) return;
    // Without an earlier classification the state is still CHANCE, so the offer's own maker is
    // closed and the row reports an offer nobody took up.
    ChanceInfoMaker* maker = MakerOf(currentState_);
    if (maker == nullptr) {
        Korvane::Diagnostics::Debugger::Warning("chanceinfo maker is null, DoEndProcessWith will not progress");
        return;
    }
    maker->EndProcess(EndOut(currentState_, userCondition));
    SendCheck();
}

void ChanceInfoLogger::EndProcessWith(const Store::PurchaseOutput& purchaseOutput) {
    // Reduces the store's result to text and reuses the other overload. A cancelled purchase ends
    // as "UserCancelled" with status "fail", a completed one as "success" for both.
    EndProcessWith(purchaseOutput.ok ? std::string(Success) : std::string(ReasonName(purchaseOutput.reason)));
}

void ChanceInfoLogger::SendCheck() {
    const bool processing = IsProcessing();
    // A repeated offer is dropped only if the user did nothing with it. The same offer followed by
    // a purchase is still sent.
    if (processing && !(currentState_ == Classification::CHANCE && isRepeat_)) Send();
    // Set even when nothing was sent, so a second end call cannot produce another row.
    currentTimeOn_ = ChanceTimeStamp::DONE;
    if (registered_) CommonLogEventSender::Unregister(this);
    // Keeps the destructor from unregistering a second time.
    registered_ = false;
}

void ChanceInfoLogger::Send() {
    ChanceInfo info;
    // The order matters: the follow-up's record is written over the offer's. For a successful
    // reward, "chance" and "fail" become "reward" and "success", while how, where and the offer's
    // time remain. EndProcessWith has already checked that the current state has a maker.
    if (currentState_ != Classification::INTERSTITIAL) MakerOf(Classification::CHANCE)->BuildUp(info);
    if (currentState_ != Classification::CHANCE) MakerOf(currentState_)->BuildUp(info);
    // The values are named by position, so the order here is the row's layout: classification is
    // v1 and the stage name v9. The stage name is read at sending, not when the offer opened.
    LogHelper::Log(Constants::ChanceInfoEventName,
                   {info.classification, info.status, info.how, info.where, info.detailLocation, info.chanceTime,
                    info.userCondition, info.holdingTime, CofferoStage::StageName(),
                    CustomContent ? *CustomContent : std::string("NULL")});
}

void ChanceInfoLogger::OnPause(bool isPaused) {
    // Only the current state's maker is told, so once the user has gone on to a follow-up, a
    // resume does not restart the offer's clock.
    if (ChanceInfoMaker* maker = MakerOf(currentState_)) maker->OnPause(isPaused);
}

}  // namespace Analytics
