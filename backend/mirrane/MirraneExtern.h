#pragma once
// The cloud-save module's outside facade: whole data sets to and from the service on the
// caller's schedule (this device's id, replace or update the server's data, download it,
// read or overwrite the device's data), and an event mirroring every upload of the engine.
// Its requests store no stamp. Cancellation while waiting ends the wait as cancelled; the
// request itself runs to its end. Main thread.
#include <optional>
#include <string>

#include "backend/mirrane/MirraneRecords.h"
#include "engine/core/Event.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"

namespace TivraPlatform::Mirrane::Extern {

class MirraneExtern {
  public:
    static engine::Event<WireMap>& OnUploadClientData();

    static engine::Task<bool> SendMyDeviceIdToServerAsync(engine::CancellationToken token);
    // True for "success" and "No Need for Data Sync".
    static engine::Task<bool> ReplaceDataIfNotEqualAsync(std::optional<WireMap> gameData,
                                                         engine::CancellationToken token);
    static engine::Task<bool> UpdateDataAsync(std::optional<WireMap> updatedData,
                                              engine::CancellationToken token);
    // Signed with the given token; the server's data on "success", else nothing.
    static engine::Task<std::optional<WireMap>> DownloadServerGameDataAsync(
        std::optional<std::string> session, engine::CancellationToken token);
    static std::optional<WireMap> GetAllClientGameData();
    // Writes the map and raises OnSuccessDataSync and OnCompleteDataSync(Success, SelectServer);
    // false, with no event, when the engine is not ready or the map cannot be written whole
    // (an empty one among them).
    static bool ReplaceCurrentGameDataWithRequestedData(const std::optional<WireMap>& requestedData);

    // The device's local time as "MM/dd/yyyy HH:mm:ss".
    static std::string DateTimeNow();

    static void ResetForTests();
};

}  // namespace TivraPlatform::Mirrane::Extern
