// The log service's upload route: what is stored, and what is refused.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "server/Backend.h"
#include "server/LogUpload.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string Gzip(const std::string& text) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // shorter ones.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // compressBound reckons with zlib's own wrapper, and the 32 bytes more make room for gzip's.
    // The buffer thus holds the whole result, and a single deflate with Z_FINISH is enough.
    std::string out(compressBound(static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // The spare room is cut off, since trailing zeros would not belong to the gzip data.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LogUploadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TivraBackend::BackendOptions options;
        options.dataFile = folder.root() / "db" / "backend.db";
        options.settings.requestKey = "62q48qxdthxv7nr3";
        // A low cap lets a body of 5000 bytes stand for an upload that is too large.
        options.settings.all["logUploadMaxBytes"] = 4096;
        // The back-end may log from its serving threads while a test reads the lines, so both
        // sides take the mutex.
        options.log = [this](const std::string& line) {
            std::lock_guard lock(mutex);
            log.push_back(line);
        };
        backend = std::make_unique<TivraBackend::Backend>(options);
        // The route is added before the back-end starts to serve, so no request can come in ahead
        // of it.
        TivraBackend::RegisterLogUpload(*backend);
        ASSERT_TRUE(backend->Start());
    }
    // The log and its mutex are declared after the back-end and so are destroyed before it.
    // Stopping here keeps the callback from using them afterwards.
    void TearDown() override { backend->Stop(); }

    httplib::Result Post(const httplib::MultipartFormDataItems& items) {
        httplib::Client client("127.0.0.1", backend->port());
        return client.Post(TivraBackend::LogUploadPath, items);
    }
    std::vector<TivraBackend::SqlRow> Rows() {
        // The tests read these columns by position, 0 to 3, so a new one belongs at the end.
        // Sorting by id gives the order of the uploads.
        return backend->store().Query("SELECT stored_name, client_name, username, size FROM log_uploads ORDER BY id");
    }
    std::vector<std::string> FolderEntries(const fs::path& dir) {
        std::vector<std::string> names;
        // With the error code a folder that does not exist yields an empty list instead of an
        // exception.
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        return names;
    }

    // Declared first and so destroyed last, after the back-end that keeps its files in it.
    testing_support::TempFolder folder{"logupload"};
    std::unique_ptr<TivraBackend::Backend> backend;
    std::mutex mutex;
    std::vector<std::string> log;
};

TEST_F(LogUploadTest, StoredFileEqualsTheOneSentAndItsRecordIsKept) {
    const std::string bytes = Gzip("first line\nsecond line");
    auto result = Post({{"file", bytes, "zentra_user7_20260304130506+09.zip", "application/zip"},
                        {"username", "user7", "", ""}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(nlohmann::json::parse(result->body)["result"], "success");
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(TivraBackend::Store::Text(rows[0][1]), "zentra_user7_20260304130506+09.zip");
    EXPECT_EQ(TivraBackend::Store::Text(rows[0][2]), "user7");
    EXPECT_EQ(TivraBackend::Store::Integer(rows[0][3]), static_cast<std::int64_t>(bytes.size()));
    // The file is looked up under the stored name from the record, not under the name the client
    // sent.
    EXPECT_EQ(ReadBytes(TivraBackend::LogUploadFolder(*backend) / TivraBackend::Store::Text(rows[0][0])), bytes);
    // The log has the method, path and status, never a field's value.
    std::lock_guard lock(mutex);
    bool logged = false;
    for (const auto& line : log) {
        // "user7" is in both the user name and the file name, so this one search covers both
        // fields.
        EXPECT_EQ(line.find("user7"), std::string::npos) << line;
        if (line.find("POST /log/zentra/v1/files/upload 200") != std::string::npos) logged = true;
    }
    EXPECT_TRUE(logged);
}

TEST_F(LogUploadTest, ClientFileNameWithParentStepsChangesNothingOutsideTheFolder) {
    const fs::path upload = TivraBackend::LogUploadFolder(*backend);
    auto result = Post({{"file", Gzip("x"), "../../escaped.zip", "application/zip"}, {"username", "u", "", ""}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_FALSE(fs::exists(folder.root() / "escaped.zip"));
    EXPECT_FALSE(fs::exists(folder.root() / "db" / "escaped.zip"));
    EXPECT_FALSE(fs::exists(upload.parent_path() / "escaped.zip"));
    auto entries = FolderEntries(upload);
    ASSERT_EQ(entries.size(), 1u);
    // The single file bears the name in the record, while the client's path is kept as plain text
    // in its own column and takes no part in where the file goes.
    EXPECT_EQ(entries[0], TivraBackend::Store::Text(Rows()[0][0]));
    EXPECT_EQ(TivraBackend::Store::Text(Rows()[0][1]), "../../escaped.zip");
}

TEST_F(LogUploadTest, RefusalsAnswerFourHundredsAndStoreNothing) {
    struct Case {
        const char* name;
        httplib::MultipartFormDataItems items;
        int status;
    };
    // In the cut case the first 20 bytes still hold gzip's 10-byte header, so a look at the start
    // alone would let it pass. The 5000 bytes of 'z' are over the cap and not gzip either; the 413
    // shows that the size is judged first.
    const std::vector<Case> cases = {
        {"not gzip", {{"file", "plain text", "a_b_c.zip", "application/zip"}, {"username", "b", "", ""}}, 415},
        {"gzip cut short",
         {{"file", Gzip("some longer text to cut").substr(0, 20), "a_b_c.zip", "application/zip"},
          {"username", "b", "", ""}},
         415},
        {"no file", {{"username", "b", "", ""}}, 400},
        {"no user name", {{"file", Gzip("x"), "a_b_c.zip", "application/zip"}}, 400},
        {"over the cap", {{"file", std::string(5000, 'z'), "a_b_c.zip", "application/zip"}, {"username", "b", "", ""}}, 413},
    };
    for (const Case& c : cases) {
        auto result = Post(c.items);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, c.status) << c.name;
    }
    // Checked after all the cases: a refusal must leave neither a row nor a partly written file.
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(FolderEntries(TivraBackend::LogUploadFolder(*backend)).empty());
}

}  // namespace
