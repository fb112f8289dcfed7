// The start-up wipe after an account deletion, in a game process of its own: a start that
// finds "ACCOUNT_DELETED" finds no preference at its first scene, and the next start keeps
// what was saved since.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/SpawnedHelper.h"

namespace {

std::string Start(const char* mode) {
    testing_support::SpawnedHelper probe(TIVRA_ACCOUNT_DELETION_PROBE, mode);
    std::string out = probe.WaitForReady();
    return out.substr(0, out.find("ready"));
}

TEST(AccountDeletionStartTest, AStartAfterADeletionFindsAnEmptyStoreOnlyOnce) {
    struct Step {
        const char* mode;
        const char* seen;  // what the first scene finds
    };
    const Step steps[] = {
        {"seed",
         "ACCOUNT_DELETED=kept\nSound.enableBGM=kept\nIsFirstTutorial=kept\nCOFFERO_STAGE_NAME_KEY=kept\n"},
        {"run",
         "ACCOUNT_DELETED=gone\nSound.enableBGM=gone\nIsFirstTutorial=gone\nCOFFERO_STAGE_NAME_KEY=gone\n"},
        {"seed-kept",
         "ACCOUNT_DELETED=gone\nSound.enableBGM=kept\nIsFirstTutorial=kept\nCOFFERO_STAGE_NAME_KEY=kept\n"},
        {"run",
         "ACCOUNT_DELETED=gone\nSound.enableBGM=kept\nIsFirstTutorial=kept\nCOFFERO_STAGE_NAME_KEY=kept\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        const std::string out = Start(step.mode);
        // Only the key lines: the runtime may say more on its own.
        std::string keys;
        for (std::size_t at = 0; at < out.size();) {
            std::size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            const std::string line = out.substr(at, end - at);
            if (line.find("=kept") != std::string::npos || line.find("=gone") != std::string::npos)
                keys += line + "\n";
            at = end + 1;
        }
        EXPECT_EQ(keys, step.seen);
    }
}

}  // namespace
