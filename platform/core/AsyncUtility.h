#pragma once
// The frame-budgeted step runner of the start-up: steps run strictly one after another;
// before each, once more than `longTaskTime` seconds have passed since the runner started or
// last yielded, it logs "overtime" and waits for the next frame. A failure escaping a step is
// logged, ends the run and yields Fail.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/tasks/Task.h"

namespace TivraPlatform {

class AsyncUtility {
  public:
    using Callback = std::function<engine::Task<void>(int index)>;
    static constexpr float DefaultLongTaskTime = 0.1f;

    // Lines through TivraLogger.Log: "RunActions: {name}: START {i}", "RunActions: {name}: END
    // {i}: Elapsed: {step}, Total: {total}", "RunActions: {name}: {i}: overtime: {frame}" and
    // "RunActions: {name}: END ALL : {total}". Total leaves out the frames waited.
    static engine::Task<std::int32_t> RunActions(std::string logName, int count, Callback callback,
                                                 float longTaskTime = DefaultLongTaskTime);

    // A duration as hours:minutes:seconds, a seven-digit fraction when not whole and a
    // "d." prefix past a day ("00:00:00.3000000").
    static std::string TimeSpanText(double seconds);
};

}  // namespace TivraPlatform
