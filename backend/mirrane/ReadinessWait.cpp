/*
 * Polls a caller's condition between one-second delays and logs how the wait ended.
 */
#include "backend/mirrane/ReadinessWait.h"

#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraPlatform::Mirrane {

engine::Task<bool> WaitRounds(std::function<bool()> ready, ReadinessLines lines, int rounds) {
    using TivraModule::TivraLogger;
    // With rounds at 15 the questions fall at about 0 to 14 seconds; zero rounds goes straight to
    // the timeout line.
    for (int round = 0; round < rounds; ++round) {
        if (ready()) {
            TivraLogger::Log(lines.complete);
            co_return true;
        }
        TivraLogger::Log(lines.wait);
        engine::Task<void> second = engine::Delay(1.0);
        co_await second;
    }
    TivraLogger::Log(lines.timeout);
    co_return false;
}

}  // namespace TivraPlatform::Mirrane
