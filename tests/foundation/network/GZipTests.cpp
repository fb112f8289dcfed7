// gzip of the helper: round trips, the stock gzip tools on either side, bad input.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/network/GZipCompressor.h"
#include "tests/foundation/network/HelperTestFixture.h"
#include "tests/support/http/RawSocketServer.h"

namespace helper_tests {
namespace {

using TivraModule::Network::GZipCompressor;
using TivraModule::Network::InvalidDataException;

// Runs a shell command on the given input file and returns its standard output.
std::string RunTool(const std::string& command, const std::string& input) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/tivra-gzip-XXXXXX";
    int fd = mkstemp(path);
    // The failures return text in angle brackets instead of throwing, so a broken tool shows up in
    // the caller's comparison with the reason readable.
    if (fd < 0) return "<mkstemp failed>";
    if (write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        close(fd);
        return "<write failed>";
    }
    close(fd);
    std::string output;
    // The input comes from a file because popen opens a pipe in one direction only, and here that
    // is the tool's output.
    FILE* pipe = popen((command + " < " + path).c_str(), "r");
    if (pipe != nullptr) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        // pclose gives the exit status. Output collected before a failure is thrown away, so a
        // tool that printed the right text and then reported a bad checksum does not pass.
        if (pclose(pipe) != 0) output = "<" + command + " failed>";
    }
    unlink(path);
    return output;
}

// Built from iterators, so NUL bytes inside the compressed data are kept.
std::string AsString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes AsBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(GZipCompressor, RoundTripsAndTheStockGunzipReadsItsOutput) {
    std::string repeated;
    for (int i = 0; i < 2000; ++i) repeated += "line " + std::to_string(i) + "\n";
    // The last text gives its length of 10 explicitly; built from the bare literal it would stop
    // at the NUL and hold only "nul".
    const std::string texts[] = {"",
                                 "a",
                                 "user=1&score=300",
                                 "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
                                 repeated,
                                 std::string("nul\0inside", 10)};
    for (const auto& text : texts) {
        Bytes compressed = GZipCompressor::Compress(text);
        // A gzip member has a 10-byte header and an 8-byte trailer.
        ASSERT_GE(compressed.size(), 18u);  // header and trailer even for no text
        EXPECT_EQ(compressed[0], 0x1F);
        EXPECT_EQ(compressed[1], 0x8B);
        EXPECT_EQ(compressed[2], 0x08);  // deflate
        EXPECT_EQ(GZipCompressor::Decompress(compressed), text);
        EXPECT_EQ(RunTool("gunzip -c", AsString(compressed)), text);
    }
    // Guards against output that is valid gzip but merely stored, which the round trips above
    // would accept.
    EXPECT_LT(GZipCompressor::Compress(repeated).size(), repeated.size() / 4);
}

TEST(GZipCompressor, ReadsTheStockGzipAndEveryMemberOfAStream) {
    std::string fromTool = RunTool("gzip -c -9", "made by gzip");
    EXPECT_EQ(GZipCompressor::Decompress(AsBytes(fromTool)), "made by gzip");
    // A gzip stream may hold several members end to end. A reader that stopped at the first
    // trailer would return only "first,".
    Bytes two = GZipCompressor::Compress("first,");
    Bytes second = GZipCompressor::Compress("second");
    two.insert(two.end(), second.begin(), second.end());
    EXPECT_EQ(GZipCompressor::Decompress(two), "first,second");
    // No bytes at all count as empty text, whereas the two magic bytes alone are refused in the
    // next test.
    EXPECT_EQ(GZipCompressor::Decompress({}), "");
}

TEST(GZipCompressor, BadInputThrowsInvalidData) {
    Bytes good = GZipCompressor::Compress("some text that is long enough to matter");
    // Drops 6 of the 8 trailer bytes. The deflate data is whole, so only the missing trailer gives
    // it away.
    Bytes truncated(good.begin(), good.end() - 6);
    Bytes badCrc = good;
    // The trailer is four bytes of CRC followed by four of length, so the sixth byte from the end
    // is the third byte of the CRC.
    badCrc[badCrc.size() - 6] ^= 0xFF;
    Bytes trailingGarbage = good;
    // One byte after a complete member; it is neither ignored nor taken as the start of another
    // member.
    trailingGarbage.push_back('x');
    const Bytes cases[] = {AsBytes("not gzip at all"), truncated, badCrc, trailingGarbage, Bytes{0x1F, 0x8B}};
    for (const auto& bytes : cases) {
        EXPECT_THROW(GZipCompressor::Decompress(bytes), InvalidDataException);
    }
}

TEST(GZipCompressor, InflatingPastTheCapThrowsInsteadOfGrowingWithoutBound) {
    // 1,048,576 equal bytes shrink to a few kilobytes at most, so the compressed size gives no
    // warning of the inflated one.
    std::string big(1 << 20, 'a');
    Bytes bomb = GZipCompressor::Compress(big);
    EXPECT_LT(bomb.size(), 5000u);
    EXPECT_THROW(GZipCompressor::Decompress(bomb, 1000), InvalidDataException);
    // The cap is inclusive: output of exactly that many bytes is still returned.
    EXPECT_EQ(GZipCompressor::Decompress(bomb, big.size()), big);
}

TEST(GZipCompressor, DecodedTextIsUtf8WithBadBytesReplaced) {
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xFF escape. The lone FF comes back as EF BF BD, the UTF-8 form of U+FFFD.
    EXPECT_EQ(GZipCompressor::Decompress(GZipCompressor::Compress("a\xFF"
                                                                  "b")),
              "a\xEF\xBF\xBD"
              "b");
    // A leading byte order mark is dropped, not returned as part of the text.
    EXPECT_EQ(GZipCompressor::Decompress(GZipCompressor::Compress("\xEF\xBB\xBFtext")), "text");
}

TEST_F(HelperTest, PostForGzipSendsOneGzipMemberWithTheCallersHeadersUnchanged) {
    testing_support::RawSocketServer raw(
        testing_support::RawSocketServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nsave"));
    // Mixes upper-case and lower-case escapes, so decoding and encoding the form again on the way
    // would show as a difference.
    const std::string form = "uid=7&data=%7B%22coins%22%3A10%7D&name=%ed%95%9c";
    WebHeaders headers{{"Content-Type", "application/x-www-form-urlencoded"}, {"Content-Encoding", "gzip"}};
    auto awaited = WebRequestHelper::PostForGzip(raw.Url("/save"), form, 5.0f, headers);
    ASSERT_TRUE(FramesUntil([&] { return awaited.IsCompleted(); }));
    EXPECT_EQ(awaited.Result().second, "save");
    ASSERT_EQ(raw.Requests().size(), 1u);
    const std::string sent = raw.Requests()[0];
    auto headEnd = sent.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    // Keeps the line break that ends the last header, so the searches for "\r\nName: value\r\n"
    // also match a header in last place.
    std::string head = sent.substr(0, headEnd + 2);
    EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nContent-Encoding: gzip\r\n"), std::string::npos) << head;
    // The caller's Content-Type must replace a default type, not be sent beside one.
    EXPECT_EQ(head.find("text/plain"), std::string::npos) << head;
    EXPECT_EQ(RunTool("gunzip -c", sent.substr(headEnd + 4)), form);
}

TEST_F(HelperTest, AGzipBodyIsReadBackByAServerThatHonoursContentEncoding) {
    // Echoes the body as the server library hands it over, already inflated because of the
    // Content-Encoding header. Getting the plain form back therefore shows that header and body
    // agree.
    server.Route("POST", "/save", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.body, "application/octet-stream");
    });
    server.Start();
    auto awaited = WebRequestHelper::PostForGzip(server.Url("/save"), std::string("a=1&b=2"), 5.0f,
                                                 WebHeaders{{"Content-Encoding", "gzip"}});
    ASSERT_TRUE(FramesUntil([&] { return awaited.IsCompleted(); }));
    EXPECT_EQ(awaited.Result().second, "a=1&b=2");
}

}  // namespace
}  // namespace helper_tests
