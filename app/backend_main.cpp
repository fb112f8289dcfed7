// The local back-end executable: a stand-in for the maker's services on 127.0.0.1, so
// local play and tests run against real HTTP.
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/ApplicationInfo.h"
#include "server/AccountServices.h"
#include "server/Backend.h"
#include "server/LogUpload.h"
#include "server/PlainServices.h"
#include "server/SheetWebApp.h"
#include "server/SolverLog.h"

#ifndef TIVRA_ASSETS_DIR
#define TIVRA_ASSETS_DIR "assets"
#endif

namespace {

// Returns 2 so that main can end with it directly; a failed settings read or server start ends
// with 1 instead.
int Usage(const std::string& problem) {
    std::cerr
        << "tivra-backend: " << problem << "\n"
        << "usage: tivra-backend [--port N] [--data FILE] [--seed FILE] [--settings FILE]... [--control]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    TivraBackend::BackendOptions options;
    std::filesystem::path assets = TIVRA_ASSETS_DIR;
    options.seedFile = assets / "backend" / "seed.json";
    std::vector<std::filesystem::path> settingsFiles;
    bool dataGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // Moves the index onto the value, so the loop's own step then skips it: with "--port 8080"
        // at 1 and 2, the next pass starts at 3. Returns null when the option is the last
        // argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (argument == "--control") {
            options.control = true;
        } else if (argument == "--port" || argument == "--data" || argument == "--seed" ||
                   argument == "--settings") {
            const char* text = value();
            if (text == nullptr) return Usage(std::string(argument) + " needs a value");
            if (argument == "--port") {
                try {
                    std::size_t used = 0;
                    int port = std::stoi(text, &used);
                    // stoi stops at the first character it can't use: "80x" gives 80 with used = 2
                    // against a length of 3, and is refused. The throw shares the catch with
                    // stoi's own exceptions.
                    if (used != std::string_view(text).size() || port < 0 || port > 65535)
                        throw std::out_of_range("");
                    options.port = port;
                } catch (const std::exception&) {
                    return Usage("--port takes a number from 0 to 65535");
                }
            } else if (argument == "--data") {
                options.dataFile = text;
                dataGiven = true;
            } else if (argument == "--seed") {
                options.seedFile = std::filesystem::path(text);
            } else {
                // This option may be repeated and its files add up in command-line order; for the
                // other options with a value, the last one wins.
                settingsFiles.emplace_back(text);
            }
        } else {
            return Usage("unknown argument " + std::string(argument));
        }
    }
    // The packaged settings are a fallback only: one --settings file is enough to leave them out.
    if (settingsFiles.empty()) settingsFiles.push_back(assets / "backend" / "settings.json");
    try {
        for (const auto& file : settingsFiles) options.settings.Read(file);
    } catch (const std::exception& failure) {
        std::cerr << "tivra-backend: " << failure.what() << "\n";
        return 1;
    }
    if (!dataGiven) {
        // The game's own data folder.
        engine::ApplicationInfo::Initialize(assets, {});
        // persistentDataPath is asked for only after Initialize, and neither runs when --data was
        // given.
        options.dataFile = engine::ApplicationInfo::persistentDataPath() / "backend.db";
    }

    // The signals are taken by this thread alone: every server thread starts with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // New threads inherit this mask, so it must be set before the backend starts any. A thread
    // with SIGTERM unblocked could take it with the default action, ending the process without
    // Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of killing
    // the process.
    signal(SIGPIPE, SIG_IGN);

    TivraBackend::Backend backend(options);
    TivraBackend::RegisterPlainServices(backend);
    TivraBackend::RegisterLogUpload(backend);
    TivraBackend::RegisterSheetWebApp(backend);
    TivraBackend::RegisterSolverLog(backend);
    TivraBackend::RegisterAccountServices(backend);
    if (!backend.Start()) return 1;
    std::printf("tivra-backend listening on http://127.0.0.1:%d\n", backend.port());
    // Output to a pipe is buffered, so without the flush a process waiting for this line might not
    // see it while the server runs.
    std::fflush(stdout);

    int received = 0;
    // sigwait hands the signal over as an ordinary return, not in a handler, so logging and
    // stopping may follow normally.
    sigwait(&stopSignals, &received);
    backend.Log(std::string("stopping on ") + (received == SIGTERM ? "SIGTERM" : "SIGINT"));
    backend.Stop();
    return 0;
}
