/*
 * Gathers the facts of one stage play and sends them as one clear-info row. StartProcessWith
 * stores the start and the setters fill the main part; FinishProcessWith adds the end and sends
 * the row at once. PauseProcessWith and OnPause(true) write the unfinished play to the preferences
 * instead; a resume deletes that record, and if none comes, the next logger built sends it from
 * its constructor. The journal and the instance counter are shared by all loggers without a lock,
 * so calls must stay on one thread.
 */
#include "analytics/ClearInfoLogger.h"

#include <algorithm>
#include <deque>
#include <limits>

#include <fmt/format.h>

#include "analytics/commonlog/CofferoStage.h"
#include "analytics/commonlog/CommonLogFormat.h"
#include "analytics/commonlog/LogHelper.h"
#include "analytics/hub/AnalyticsConstants.h"
#include "analytics/recorder/Recorder.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/KorvaneDebugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/util/Guid.h"
#include "store/Wallet.h"

namespace Analytics {

using TivraModule::Debugger;

namespace {

constexpr std::size_t JournalLimit = 1000;

struct State {
    std::deque<std::string> journal;
    std::int32_t created = 0;
};
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::ClearInfoLogger", &ClearInfoLogger::ResetForTests);
    static State state;
    return state;
}

std::string Missions(const std::vector<ClearMissionInfo>& infos) {
    std::string text = "[";
    for (std::size_t i = 0; i < infos.size(); ++i) {
        if (i > 0) text += ", ";
        text += fmt::format("{}={}", infos[i].Name, infos[i].Count);
    }
    return text + "]";
}

// Both playStart and playEnd are read from this clock and stored, so a record sent in a later run
// still gives the right play time: that run's clock is not consulted.
float GameClock() {
    return static_cast<float>(engine::Time::time());
}

// --- the saved record ---

class ClearInfoDataSerializer {
  public:
    static bool HasSaved() { return recorder().HasKey(ClearInfoLogger::SaveKey); }

    // The start and end parts are written only when present, and Load takes a missing key as a
    // missing part. The main part is always written, which is why HasSaved looks at its key alone.
    static void Save(const ClearInfoData& data) {
        PrefsRecorder& r = recorder();
        r.Set<std::string>(ClearInfoLogger::SaveKey, nlohmann::ordered_json(data.Main).dump());
        if (data.OnStart)
            r.Set<std::string>(ClearInfoLogger::SaveStartLogKey, nlohmann::ordered_json(*data.OnStart).dump());
        if (data.OnFinish)
            r.Set<std::string>(ClearInfoLogger::SaveEndLogKey, nlohmann::ordered_json(*data.OnFinish).dump());
        r.SaveAll();
    }

    // None (after the error line) when any part does not read.
    static std::optional<ClearInfoData> Load() {
        PrefsRecorder& r = recorder();
        // One part that does not parse rejects the whole record, since a row mixed from read and
        // unread parts would look like a real play. An empty main text also ends here, as the
        // parser throws on it.
        try {
            ClearInfoData data;
            const std::string main = r.Get<std::string>(ClearInfoLogger::SaveKey, "");
            Debugger::Verbose("LoadSavedLog: mainString: " + main);
            data.Main = nlohmann::ordered_json::parse(main).get<ClearInfoDataMain>();
            if (r.HasKey(ClearInfoLogger::SaveStartLogKey)) {
                const std::string start = r.Get<std::string>(ClearInfoLogger::SaveStartLogKey, "");
                Debugger::Verbose("LoadSavedLog: startString: " + start);
                data.OnStart = nlohmann::ordered_json::parse(start).get<ClearInfoDataOnStart>();
            }
            if (r.HasKey(ClearInfoLogger::SaveEndLogKey)) {
                const std::string end = r.Get<std::string>(ClearInfoLogger::SaveEndLogKey, "");
                Debugger::Verbose("LoadSavedLog: endString: " + end);
                data.OnFinish = nlohmann::ordered_json::parse(end).get<ClearInfoDataOnFinish>();
            }
            return data;
        } catch (const std::exception& failure) {
            TivraModule::TivraLogger::LogError(fmt::format("LoadSavedLog: Exception: {}", failure.what()));
            return std::nullopt;
        }
    }

    // All three keys go together; a start or end part left behind would otherwise be read as part
    // of the next record saved.
    static void Delete() {
        PrefsRecorder& r = recorder();
        r.DeleteKey(ClearInfoLogger::SaveKey);
        r.DeleteKey(ClearInfoLogger::SaveStartLogKey);
        r.DeleteKey(ClearInfoLogger::SaveEndLogKey);
        r.SaveAll();
    }

  private:
    static PrefsRecorder& recorder() {
        static PrefsRecorder prefs;
        return prefs;
    }
};

// --- the row ---

std::string StageNameOf(const ClearInfoData& d) {
    // A saved record carries its own stage name, because by the time it is sent the current stage
    // may be another one.
    return d.Main.stageName ? *d.Main.stageName : CofferoStage::StageName();
}

// Missions are paired by position, not by name, and the name is taken from the start list: "red"
// with 10 at the start and 4 at the end gives "red_10_4". Lists that are absent or differ in
// length give an empty text.
std::string MakeMissionInfo(const MissionInfos& previous, const MissionInfos& current) {
    if (!previous || !current || previous->size() != current->size()) return "";
    std::string text;
    for (std::size_t i = 0; i < previous->size(); ++i) {
        if (i > 0) text += "/";
        text += fmt::format("{}_{}_{}", (*previous)[i].Name, (*previous)[i].Count, (*current)[i].Count);
    }
    return text;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "/" : "") + parts[i];
    return text;
}

// Pieces of at most `size` characters (code points), the last one shorter.
std::vector<std::string> Pieces(const std::string& text, std::size_t size) {
    std::vector<std::string> pieces;
    std::size_t begin = 0, count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx. Skipping them means a cut can only fall
        // on the first byte of a character, so no piece ends in half a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
        // The cut waits for the character after a full piece, so a text that divides evenly gets
        // no empty last piece: with size 2, "abcd" gives "ab" and "cd", and "abcde" adds "e".
        if (count == size) {
            pieces.push_back(text.substr(begin, i - begin));
            begin = i;
            count = 0;
        }
        ++count;
    }
    if (begin < text.size()) pieces.push_back(text.substr(begin));
    return pieces;
}

// Counts the way Pieces does, by first bytes, so the split decision and the cutting agree on
// length; a two-byte letter counts as one.
std::size_t Characters(const std::string& text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

std::string Cut(const std::string& text, std::size_t size) {
    std::vector<std::string> pieces = Pieces(text, size);
    return pieces.empty() ? std::string() : pieces.front();
}

void SendClearInfo(const ClearInfoData& d) {
    const auto& start = d.OnStart;
    const auto& finish = d.OnFinish;
    const std::string stage = StageNameOf(d);
    // Play time needs both ends: 12.5 at the start and 100.25 at the end give 87.75, and a missing
    // part gives 0.
    const double playTime = start && finish ? static_cast<double>(finish->playEnd) - start->playStart : 0.0;
    const std::int32_t previousStar = !start || start->IsLastLv ? -1 : start->previousStar;
    const std::int32_t currentStar = finish ? finish->currentStar : -1;
    std::string moveInfo = "0_0_0_0";
    if (start && finish) {
        const std::int64_t given = start->givenMove, earned = d.Main.earnMoveCount, left = finish->leftMove;
        // Given, earned, used and left moves: 20 given, 5 earned and 3 left make "20_5_22_3". The
        // 64-bit values keep the sum of two 32-bit counts from overflowing.
        moveInfo = fmt::format("{}_{}_{}_{}", given, earned, given + earned - left, left);
    }
    // The text "NULL" means that the start or the end is missing, while an empty text means that
    // both exist but their mission lists could not be paired.
    const std::string missions =
        start && finish ? MakeMissionInfo(start->startMissionInfo, finish->finishMissionInfos) : std::string("NULL");
    std::vector<std::string> counts;
    // The record holds only item ids; the counts come from the wallet at the moment of sending,
    // also when the row is for a saved play.
    for (const std::string& id : d.Main.inventoryItems)
        counts.push_back(fmt::format("{}_{}", id, Store::Wallet::GetItemCount(id)));
    std::string used = Joined(d.Main.usedItems);
    std::string inventory = Joined(counts);
    // One text over the limit is enough to move both out of the row: each column then reads "next"
    // and each text follows in its own event.
    const bool split = Characters(used) > ClearInfoData::LogMaxLength || Characters(inventory) > ClearInfoData::LogMaxLength;

    // The values are positional, so an absent one is still sent as a filler (-1, 0 or an empty
    // text); leaving it out would shift those after it.
    LogHelper::Log(Constants::ClearInfoEventName,
                   {fmt::format("{}", finish ? static_cast<std::int32_t>(finish->winInfo) : -1),
                    CommonLogFormat::InvariantFixed2(playTime), stage,
                    fmt::format("{}_{}", previousStar, currentStar), d.Main.narrowness.value_or(""), moveInfo,
                    Cut(missions, ClearInfoData::LogMaxLength), fmt::format("{}", d.Main.continueCount),
                    d.Main.failReason.value_or(""), fmt::format("{}", finish ? finish->endScore : 0),
                    d.Main.assetBundleVersion.value_or(""), d.Main.dynamicDifficulty.value_or(""),
                    split ? "next" : used, split ? "next" : inventory, d.Main.customData});
    if (!split) return;
    for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"Clearinfo_usedItems", used},
                                     std::pair<const char*, const std::string&>{"Clearinfo_inventoryItems", inventory}}) {
        // The stage name leads so that the pieces can be matched to their row. An empty text still
        // sends its event, with the stage name alone.
        std::vector<std::string> values = {stage};
        for (std::string& piece : Pieces(text, ClearInfoData::LogMaxLength)) values.push_back(std::move(piece));
        LogHelper::Log(name, values);
    }
}

void SendSavedLog() {
    if (!ClearInfoDataSerializer::HasSaved()) return;
    Debugger::Verbose("SendSavedLog Start");
    std::optional<ClearInfoData> saved = ClearInfoDataSerializer::Load();
    if (saved)
        SendClearInfo(*saved);
    else
        Korvane::Diagnostics::Debugger::Warning("SendSavedLog: Cannot Load!!!");
    // Deleted whether or not it could be read: a sent record must not go out twice, and an
    // unreadable one would fail again at each new logger.
    ClearInfoDataSerializer::Delete();
}

}  // namespace

const char* ToString(WinInfo info) {
    switch (info) {
        case WinInfo::WIN:
            return "WIN";
        case WinInfo::FAIL:
            return "FAIL";
        case WinInfo::CANCEL:
            return "CANCEL";
    }
    return "UNKNOWN";
}

// Numbers start at 1 and mark this logger's journal lines. The saved record is sent here, before
// this play can write its own over the same keys.
ClearInfoLogger::ClearInfoLogger() : number_(++S().created) {
    Record("ClearInfoLogger()");
    SendSavedLog();
}

ClearInfoLogger::~ClearInfoLogger() {
    // A play dropped before its end must not stay in the broadcaster's list.
    if (registered_) CommonLogEventSender::Unregister(this);
}

void ClearInfoLogger::StartProcessWith(std::int32_t previousStar, bool isFirstTryLevel, std::int32_t givenMove,
                                       const std::vector<ClearMissionInfo>& startMissionInfos) {
    Record(fmt::format("StartProcessWith({}, {}, {}, {})", previousStar, isFirstTryLevel, givenMove,
                       Missions(startMissionInfos)));
    phase_ = ClearTimeStamp::PLAYING;
    CofferoStage::SetSession(TivraPlatform::Guid::NewGuidText());
    // A second start replaces the start part and its clock reading, but leaves what the setters,
    // item lists and counters have gathered in the main part.
    data_.OnStart = ClearInfoDataOnStart{previousStar, isFirstTryLevel, givenMove, startMissionInfos, GameClock()};
    // The flag prevents a second registration on a repeated start, and tells FinishProcessWith and
    // the destructor whether there is one to undo.
    if (!registered_) registered_ = CommonLogEventSender::Register(this);
}

// The first argument is ignored; the stage name in the row comes from CofferoStage.
void ClearInfoLogger::StartProcessWith(const std::string&, std::int32_t previousStar, bool isFirstTryLevel,
                                       std::int32_t givenMove, const std::vector<ClearMissionInfo>& startMissionInfos) {
    StartProcessWith(previousStar, isFirstTryLevel, givenMove, startMissionInfos);
}

void ClearInfoLogger::SetFailReason(const std::string& text) {
    Record("SetFailReason(" + text + ")");
    data_.Main.failReason = text;
}

void ClearInfoLogger::SetDynamicDifficulty(const std::string& text) {
    Record("SetDynamicDifficulty(" + text + ")");
    data_.Main.dynamicDifficulty = text;
}

void ClearInfoLogger::SetAssetBundleVersion(const std::string& text) {
    Record("SetAssetBundleVersion(" + text + ")");
    data_.Main.assetBundleVersion = text;
}

void ClearInfoLogger::SetCustom(const std::string& text) {
    Record("SetCustom(" + text + ")");
    data_.Main.customData = text;
}

void ClearInfoLogger::SetNarrowness(float value) {
    // Formatted before the journal entry, so the journal shows exactly the text the row will
    // carry.
    data_.Main.narrowness = CommonLogFormat::InvariantFixed2(value);
    Record("SetNarrowness(" + *data_.Main.narrowness + ")");
}

const std::string& ClearInfoLogger::narrowness() const {
    static const std::string none;
    return data_.Main.narrowness ? *data_.Main.narrowness : none;
}

// Repeats are kept, so an item used twice appears twice in the row, as in "bomb/bomb".
void ClearInfoLogger::AddUsedItem(const std::string& itemId) {
    Record("AddUsedItem(" + itemId + ")");
    data_.Main.usedItems.push_back(itemId);
}

void ClearInfoLogger::AddInventoryItem(const std::string& itemId) {
    Record("AddInventoryItem(" + itemId + ")");
    auto& items = data_.Main.inventoryItems;
    // An id is listed once, in the order first added; its amount is looked up on sending, so a
    // repeat would only duplicate the entry.
    if (std::find(items.begin(), items.end(), itemId) == items.end()) items.push_back(itemId);
}

void ClearInfoLogger::OnEarnMoveCount(std::int32_t moveCount) {
    Record(fmt::format("OnEarnMoveCount({})", moveCount));
    // Summed in 64 bits and then clamped: 2147483647 plus 5 stays 2147483647 instead of
    // overflowing.
    const std::int64_t sum = static_cast<std::int64_t>(data_.Main.earnMoveCount) + moveCount;
    data_.Main.earnMoveCount = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void ClearInfoLogger::OnContinue() {
    Record("OnContinue()");
    if (data_.Main.continueCount < std::numeric_limits<std::int32_t>::max()) ++data_.Main.continueCount;
}

// Sends its own event at once and also keeps the value for the clear-info row; the play itself
// stays open.
void ClearInfoLogger::SendNarrowness(WinInfo winInfo, float narrowness) {
    Record(fmt::format("SendNarrowness({}, {})", ToString(winInfo), narrowness));
    data_.Main.narrowness = CommonLogFormat::InvariantFixed2(narrowness);
    LogHelper::Log(Constants::ClearInfoNarrownessEventName,
                   {fmt::format("{}", static_cast<std::int32_t>(winInfo)), fmt::format("{}", data_.Main.continueCount),
                    StageNameOf(data_), *data_.Main.narrowness});
}

void ClearInfoLogger::FreezeStageName() {
    data_.Main.stageName = CofferoStage::StageName();
}

void ClearInfoLogger::Save() {
    ClearInfoDataSerializer::Save(data_);
}

void ClearInfoLogger::PauseProcessWith(std::int32_t currentStar, std::int32_t leftMove,
                                       const std::vector<ClearMissionInfo>& currentMissionInfos, std::int64_t endScore) {
    Record(fmt::format("PauseProcessWith({}, {}, {}, {})", currentStar, leftMove, Missions(currentMissionInfos),
                       endScore));
    FreezeStageName();
    // A pause has no result of its own, so the moves decide: 3 left counts as CANCEL, 0 as FAIL. A
    // later FinishProcessWith replaces this end.
    data_.OnFinish = ClearInfoDataOnFinish{leftMove > 0 ? WinInfo::CANCEL : WinInfo::FAIL, currentStar, leftMove,
                                           currentMissionInfos, endScore, GameClock()};
    Save();
}

void ClearInfoLogger::FinishProcessWith(WinInfo winInfo, std::int32_t currentStar, std::int32_t leftMove,
                                        const std::vector<ClearMissionInfo>& finishMissionInfos, std::int64_t endScore) {
    Record(fmt::format("FinishProcessWith({}, {}, {}, {}, {})", ToString(winInfo), currentStar, leftMove,
                       Missions(finishMissionInfos), endScore));
    phase_ = ClearTimeStamp::FINISHING;
    data_.OnFinish = ClearInfoDataOnFinish{winInfo, currentStar, leftMove, finishMissionInfos, endScore, GameClock()};
    // The row goes out while the play's session is still set; SetSession("") comes only
    // afterwards.
    SendClearInfo(data_);
    phase_ = ClearTimeStamp::DONE;
    CofferoStage::SetSession("");
    if (registered_) CommonLogEventSender::Unregister(this);
    registered_ = false;
}

void ClearInfoLogger::OnPause(bool isPaused) {
    if (!isPaused) {
        // The play goes on and will send its own row, so the record written for a quit is dropped.
        ClearInfoDataSerializer::Delete();
        return;
    }
    FreezeStageName();
    // An end stored earlier, as by PauseProcessWith, is kept because it has real stars, moves and
    // missions; otherwise a CANCEL with zeros and no missions fills in.
    if (!data_.OnFinish) data_.OnFinish = ClearInfoDataOnFinish{WinInfo::CANCEL, 0, 0, std::nullopt, 0, GameClock()};
    Save();
}

void ClearInfoLogger::Record(const std::string& call) {
    auto& journal = S().journal;
    journal.push_back(fmt::format("#{} {}", number_, call));
    // At most JournalLimit entries remain, the oldest going first. An entry reads like "#2
    // OnContinue()".
    if (journal.size() > JournalLimit) journal.pop_front();
}

std::vector<std::string> ClearInfoLogger::Journal() {
    return {S().journal.begin(), S().journal.end()};
}

void ClearInfoLogger::ResetForTests() {
    // Empties the journal and restarts the numbering, so the next logger is number 1 again.
    S() = State{};
    CofferoStage::SetSession("");
}

}  // namespace Analytics
