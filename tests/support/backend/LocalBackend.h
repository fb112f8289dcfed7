#pragma once
// The local back-end in process for client tests: the plain services on a free port of
// 127.0.0.1 with recording on, a temporary database, the request key the packaged settings
// carry; its faults, clock and recorded requests; and the deployment assets pointed at it.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/Backend.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

class LocalBackend {
  public:
    // The request cipher's key of the packaged security settings.
    static std::string PackagedRequestKey();

    LocalBackend();
    ~LocalBackend();
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    // Starts with recording on; false when it did not start.
    bool Start();
    void Stop();

    TivraBackend::Backend& backend() { return *backend_; }
    std::string Origin() const;  // "http://127.0.0.1:<port>"
    std::string Url(const std::string& path) const;

    void AddFault(TivraBackend::Fault fault) { backend_->AddFault(std::move(fault)); }
    TivraBackend::BackendClock& clock() { return backend_->clock(); }
    // Requests whose decoded path starts with the prefix, in arrival order.
    std::vector<TivraBackend::RecordedRequest> Requests(const std::string& pathPrefix = "") const;
    void ClearRequests() { backend_->ClearRequests(); }
    std::vector<std::string> LogLines() const;

    // The packaged "tivraplatform.services" asset with every local address moved to this
    // back-end, written into the folder (members given here replace or add).
    void WriteServicesAsset(const std::filesystem::path& folder,
                            const std::vector<std::pair<std::string, std::string>>& extra = {}) const;

  private:
    TempFolder folder_{"local-backend"};
    std::unique_ptr<TivraBackend::Backend> backend_;
    mutable std::mutex mutex_;
    std::vector<std::string> log_;
};

}  // namespace testing_support
