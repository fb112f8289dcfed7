/*
 * Starts a local back-end for each test, points the sheet client at it and runs the client's tasks
 * to their end. The client's settings are static, so a test can redirect every manager at once,
 * and TearDown has to clear them. A test calls Run, which pumps frames until the task is done and
 * hands back its result or rethrows its exception. What was sent is then read from the server's
 * request record through Forms.
 */
#pragma once
// The QA spreadsheet's tests: the local back-end with its sheet web app, the client pointed at
// it, and tasks run to their end on the frame pump while real time passes for the requests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/tasks/Task.h"
#include "server/SheetWebApp.h"
#include "tests/support/FramePump.h"
#include "tests/support/backend/LocalBackend.h"
#include "tools/sheets/GoogleSheetManager.h"

namespace sheet_testing {

using TivraModule::GoogleSpreadSheet::GoogleSheetManager;

inline const std::string kDeployment = std::string(72, 'D');

inline std::string WebAppPath() {
    return std::string(TivraBackend::SheetWebAppPrefix) + kDeployment + "/exec";
}

class SheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        PointAt(server.Url(WebAppPath()));
    }
    void TearDown() override {
        // Comes before Stop, so that no held-back request is left waiting while the server shuts
        // down.
        server.backend().ReleaseStalled();
        server.Stop();
        GoogleSheetManager::SetSettingsForTests(std::nullopt);
    }
    static void PointAt(const std::string& url, int timeoutSeconds = 5) {
        GoogleSheetManager::SetSettingsForTests(GoogleSheetManager::Settings{url, timeoutSeconds});
    }
    // Runs frames until the task ends (or 20 s pass).
    template <typename TaskT>
    void Finish(const TaskT& task) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
            // Tasks move on only when a frame is pumped, and the sleep gives the network real time
            // between frames.
            pump.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(task.IsCompleted());
    }
    template <typename T>
    T Run(engine::Task<T> task) {
        Finish(task);
        // Lets a test use EXPECT_THROW on a call that fails inside its task.
        if (task.IsFaulted()) std::rethrow_exception(task.Exception());
        return task.Result();
    }
    void Run(engine::Task<void> task) {
        Finish(task);
        if (task.IsFaulted()) std::rethrow_exception(task.Exception());
    }
    // The decoded form fields of each web-app request, in arrival order.
    std::vector<std::vector<std::pair<std::string, std::string>>> Forms() {
        std::vector<std::vector<std::pair<std::string, std::string>>> forms;
        for (const auto& request : server.Requests(TivraBackend::SheetWebAppPrefix)) {
            std::vector<std::pair<std::string, std::string>> fields;
            std::string body = request.body;
            std::size_t at = 0;
            while (at < body.size()) {
                // Splits before decoding, so an escaped ampersand inside a value does not end the
                // field. The last field has no separator and runs to the end of the body.
                std::size_t end = body.find('&', at);
                if (end == std::string::npos) end = body.size();
                std::string piece = body.substr(at, end - at);
                // A piece without an equals sign becomes a name with an empty value.
                std::size_t equals = piece.find('=');
                fields.emplace_back(Decode(piece.substr(0, equals)),
                                    equals == std::string::npos ? "" : Decode(piece.substr(equals + 1)));
                at = end + 1;
            }
            forms.push_back(std::move(fields));
        }
        return forms;
    }
    static std::string Decode(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') {
                // Form encoding writes a space as a plus; a real plus arrives as %2b. Each escape
                // gives one byte, so %c3%a9 becomes the two bytes of one UTF-8 letter. A percent
                // sign without two characters after it is copied as it is.
                out.push_back(' ');
            } else if (text[i] == '%' && i + 2 < text.size()) {
                out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(text[i]);
            }
        }
        return out;
    }

    testing_support::FramePump pump;
    testing_support::LocalBackend server;
};

}  // namespace sheet_testing
