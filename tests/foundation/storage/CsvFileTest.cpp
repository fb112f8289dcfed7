/*
 * Runs CSV text through the reader and writer, mostly over string streams so the exact bytes are
 * visible. Table cases give each line a fresh reader or writer and compare the values and, where
 * it matters, LineText. Written lines are read back to prove the round trip. Failures are expected
 * as return values and counted warnings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/storage/CsvFile.h"
#include "tests/foundation/storage/StorageTestSupport.h"

using namespace TivraModule::Core;
using TivraModule::TivraConstants;

using CsvFileTest = StorageTest;

namespace {

// Copies the values alone, so these comparisons leave LineText out.
std::vector<std::string> Values(const CsvRow& row) {
    return std::vector<std::string>(row.begin(), row.end());
}

}  // namespace

TEST_F(CsvFileTest, SplitsLinesIntoValues) {
    struct Case {
        std::string line;
        std::vector<std::string> values;
    };
    // A trailing comma adds no value, so a,b, gives two, while an empty value before or between
    // commas is kept. Text between a closing quote and the next comma is dropped. A quote inside
    // an unquoted value is ordinary text, and backslash plus n becomes a line feed with or without
    // quotes.
    const std::vector<Case> cases = {
        {"a,b,", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {R"(x,"a,b""c")", {"x", "a,b\"c"}},
        {R"("open,to the end)", {"open,to the end"}},
        {R"("q"junk,next)", {"q", "next"}},
        {R"(mid"quote,b)", {"mid\"quote", "b"}},
        {R"(one\ntwo,"three\nfour")", {"one\ntwo", "three\nfour"}},
        {"  padded  ,b", {"  padded  ", "b"}},
    };
    for (const Case& c : cases) {
        std::istringstream input(c.line + "\n");
        CsvFileReader reader(input);
        CsvRow row;
        ASSERT_TRUE(reader.ReadRow(row)) << c.line;
        EXPECT_EQ(c.values, Values(row)) << c.line;
    }
}

TEST_F(CsvFileTest, EmptyLineEndsReadingAndRowsAreReused) {
    // Mixes a byte order mark with CRLF, lone CR and LF endings; the mark must not become part of
    // the first value.
    std::istringstream input("\xEF\xBB\xBFkey,en,ko\r\nhello,Hello,안녕\rshort\n\nafter,empty\n");
    CsvFileReader reader(input);
    CsvRow row;
    ASSERT_TRUE(reader.ReadRow(row));
    EXPECT_EQ((std::vector<std::string>{"key", "en", "ko"}), Values(row));
    ASSERT_TRUE(reader.ReadRow(row));
    EXPECT_EQ((std::vector<std::string>{"hello", "Hello", "안녕"}), Values(row));
    ASSERT_TRUE(reader.ReadRow(row));
    EXPECT_EQ((std::vector<std::string>{"short"}), Values(row));
    EXPECT_EQ("short", row.LineText);

    EXPECT_FALSE(reader.ReadRow(row));
    EXPECT_EQ((std::vector<std::string>{"short"}), Values(row));  // untouched
    // Empty text marks a blank line, nullopt the end of input; this tells the two false results
    // apart.
    EXPECT_EQ("", row.LineText);

    ASSERT_TRUE(reader.ReadRow(row));  // a loop would have stopped; the reader goes on
    EXPECT_EQ((std::vector<std::string>{"after", "empty"}), Values(row));
    EXPECT_FALSE(reader.ReadRow(row));
    EXPECT_EQ(std::nullopt, row.LineText);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(CsvFileTest, LineTextHoldsTheUnescapedLine) {
    std::istringstream input("a\\nb,c\n");
    CsvFileReader reader(input);
    CsvRow row;
    ASSERT_TRUE(reader.ReadRow(row));
    EXPECT_EQ("a\nb,c", row.LineText);
}

TEST_F(CsvFileTest, WriterQuotesEscapesAndRoundTrips) {
    struct Case {
        std::vector<std::string> values;
        std::string line;
    };
    // Commas and quotes force quoting, and inner quotes are doubled. A line feed is written as
    // backslash n and needs no quotes by itself.
    const std::vector<Case> cases = {
        {{"a", "b,c", "say \"hi\""}, R"(a,"b,c","say ""hi""")"},
        {{"line\nfeed"}, R"(line\nfeed)"},
        {{"q\"\n"}, R"("q""\n")"},
        {{}, ""},
        {{""}, ""},
    };
    for (const Case& c : cases) {
        std::ostringstream output;
        CsvFileWriter writer(output);
        CsvRow row(c.values.begin(), c.values.end());
        EXPECT_EQ(TivraConstants::Success, writer.WriteRow(row));
        EXPECT_EQ(c.line + "\n", output.str());
        EXPECT_EQ(c.line, row.LineText);
        // No values and one empty value both write a blank line, which the reader answers with
        // false, so neither can be read back.
        if (c.line.empty()) continue;
        std::istringstream input(output.str());
        CsvFileReader reader(input);
        CsvRow back;
        ASSERT_TRUE(reader.ReadRow(back));
        EXPECT_EQ(c.values, Values(back)) << c.line;
    }
}

TEST_F(CsvFileTest, FilesByPathAndFailuresAreLoggedNotThrown) {
    const auto path = std::filesystem::temp_directory_path() / "tivra-csv-test.csv";
    {
        // The inner block destroys the writer before the reader opens the same path, so the row
        // has reached the file.
        CsvFileWriter writer(path);
        CsvRow row{"k", "v"};
        EXPECT_EQ(TivraConstants::Success, writer.WriteRow(row));
    }
    CsvFileReader reader(path);
    CsvRow row;
    ASSERT_TRUE(reader.ReadRow(row));
    EXPECT_EQ((std::vector<std::string>{"k", "v"}), Values(row));
    std::filesystem::remove(path);

    CsvFileReader missing(std::filesystem::path("/nonexistent/dir/file.csv"));
    EXPECT_FALSE(missing.ReadRow(row));
    CsvFileWriter unwritable(std::filesystem::path("/nonexistent/dir/file.csv"));
    EXPECT_EQ(TivraConstants::Fail, unwritable.WriteRow(row));
    EXPECT_EQ(2u, Warnings().size());
}
