// The saved record and the block data written straight to text give, byte for byte, the
// JSON library's compact dump of the same values, and read back to the same values.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "foundation/storage/JsonMapping.h"
#include "puzzle/data/GameData.h"
#include "puzzle/data/SaveData.h"
#include "puzzle/data/SaveText.h"

namespace {

using Puzzle::GameData;
using Puzzle::SaveData;

template <typename T>
std::string LibraryText(const T& value) {
    nlohmann::ordered_json json = value;
    return TivraModule::JsonMapping::DumpOutsideText(json);
}

template <typename T>
std::string DirectText(const T& value) {
    Puzzle::SaveTextWriter writer;
    writer.Value(value);
    return writer.Take();
}

struct RecordCase {
    const char* name;
    std::function<void(SaveData&)> fill;
};

class SaveTextTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SaveTextTest, TheRecordIsWrittenAsTheLibraryWritesIt) {
    SaveData record;
    GetParam().fill(record);
    const std::string text = DirectText(record);
    EXPECT_EQ(text, LibraryText(record));
    SaveData back = nlohmann::ordered_json::parse(text).get<SaveData>();
    EXPECT_EQ(DirectText(back), text);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SaveTextTest,
    ::testing::Values(RecordCase{"Fresh", [](SaveData&) {}},
                      RecordCase{"Played",
                                 [](SaveData& r) {
                                     r.rated = true;
                                     r.isReceiveNotification = false;
                                     r.bestScore = INT_MAX;
                                     r.currentScore = INT_MIN;
                                     r.currentDifficulty = -1;
                                     r.currentBlock = std::vector<std::int32_t>{1, -2, 0, 7};
                                     r.makeCount.reset();
                                     r.savedBoard = std::vector<std::int32_t>{};
                                     r.ticketPeriod = {std::nullopt, INT64_MIN, INT64_MAX};
                                     r.ticketPeriodKind = {0, 1, -1};
                                     GameData::BlockData block;
                                     block.savedBoard = std::vector<std::int32_t>(61, 3);
                                     block.currentBlockBomb = std::vector<std::int32_t>{-1, 5, 9};
                                     r.BlockBombMode = GameData::ToJsonText(block);
                                     r.Block3Mode = GameData::ToJsonText(GameData::BlockData{});
                                 }},
                      RecordCase{"ControlCharactersAndQuotes",
                                 [](SaveData& r) {
                                     r.BlockNormalMode = std::string("a\"b\\c/\b\f\n\r\t") + '\x01' + '\x1f' +
                                                         '\x7f' + std::string(1, '\0') + "end";
                                 }},
                      RecordCase{"Utf8", [](SaveData& r) { r.BlockNormalMode = "점수 \xE2\x82\xAC \"x\""; }},
                      RecordCase{"InvalidUtf8Replaced", [](SaveData& r) { r.Block3Mode = "ok\xFF\xC3"; }}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(SaveTextBlockTest, BlockDataIsWrittenAsTheLibraryWritesIt) {
    GameData::BlockData block;
    EXPECT_EQ(GameData::ToJsonText(block), LibraryText(block));
    block.bestScore = 123456;
    block.currentDifficulty = -7;
    block.savedBoard = std::vector<std::int32_t>(37, -1);
    block.prevBlockRot = std::vector<std::int32_t>{0, 1, 2, 3, 4, 5};
    block.makeCount.reset();
    block.undoNextBlock = std::vector<std::int32_t>{};
    const std::string text = GameData::ToJsonText(block);
    EXPECT_EQ(text, LibraryText(block));
    EXPECT_EQ(GameData::ToJsonText(GameData::FromJsonText(text)), text);
}

TEST(SaveTextBlockTest, IntegerArraysOfEveryWidthGiveTheLibrarysText) {
    // Arrays are written in place: every digit count and sign, the extremes, arrays longer
    // than the room made so far, and an empty one, each after text already written.
    std::vector<std::int32_t> widths{0,       9,       10,          -1,         -2,         -9,
                                     -10,     99,      100,         -100,       12345,      -99999,
                                     INT_MAX, INT_MIN, INT_MIN + 1, 1000000000, -1000000000};
    GameData::BlockData block;
    block.savedBoard = widths;
    block.prevBoard = std::vector<std::int32_t>(500, INT_MIN);
    block.currentBlock = std::vector<std::int32_t>{};
    std::vector<std::int32_t> counting;
    for (std::int32_t v = -1200; v <= 1200; v += 7) counting.push_back(v);
    block.undoNextBlock = counting;
    EXPECT_EQ(DirectText(block), LibraryText(block));
    // A writer grows from nothing; one already sized is written over.
    Puzzle::SaveTextWriter tiny;
    tiny.Value(widths);
    tiny.Value(std::vector<std::int32_t>(3, 7));
    EXPECT_EQ(tiny.Take(), LibraryText(widths) + "[7,7,7]");
    Puzzle::SaveTextWriter sized;
    sized.Reserve(100000);
    sized.Value(block);
    EXPECT_EQ(sized.Take(), LibraryText(block));
}

TEST(SaveTextKeptTest, EachCharacterThatNeedsEscapingIsFoundAtEveryPlace) {
    // Texts are scanned eight bytes at a time: each kind of character at each place of a
    // text of quotes and digits (words and the tail), short and long ones alike.
    const std::string kinds[] = {"\"", "\\", "\n", "\x1f", std::string(1, '\0'), "\x7f", "\xC3\xA9", "\xFF"};
    for (std::size_t length : {std::size_t{29}, std::size_t{300}}) {
        std::string base;
        while (base.size() < length) base += "\"a\":[12,-3],";
        base.resize(length);
        for (const std::string& kind : kinds) {
            for (std::size_t at = 0; at < 24; ++at) {
                std::string text = base;
                text.replace(at, kind.size(), kind);
                SaveData record;
                record.BlockNormalMode = text;
                EXPECT_EQ(DirectText(record), LibraryText(record)) << "length " << length << " at " << at;
            }
        }
    }
}

TEST(SaveTextKeptTest, LongTextsWrittenAgainOrChangedGiveTheLibrarysText) {
    // Long texts are kept escaped between saves: one written again, one changed by a byte,
    // more of them than are kept, and a long multi-byte one, each as the library writes it.
    std::string quoted;
    for (int i = 0; i < 40; ++i) quoted += "\"savedBoard\":[1,2,3],";
    std::vector<std::string> texts{quoted, quoted + "\n", "x" + quoted, quoted};
    texts.push_back(std::string(300, 'a') + "\x01");
    texts.push_back("\xE2\x82\xAC" + quoted);
    std::string changed = quoted;
    changed[7] = '\\';
    texts.push_back(changed);
    for (int round = 0; round < 3; ++round) {
        for (const std::string& text : texts) {
            SaveData record;
            record.BlockNormalMode = text;
            record.Block3Mode = quoted;
            record.BlockBombMode = texts[static_cast<std::size_t>(round)];
            EXPECT_EQ(DirectText(record), LibraryText(record))
                << "round " << round << " text of " << text.size();
        }
    }
}

}  // namespace
