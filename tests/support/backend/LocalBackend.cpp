/*
 * Runs the back-end inside the test process over a temporary database and gives the client assets
 * that point at it. The constructor builds the back-end and registers its services, Start opens
 * it, and Origin then supplies the address that WriteServicesAsset puts into a copy of the
 * packaged services file. Log lines arrive through a callback and are guarded by a mutex.
 */
#include "tests/support/backend/LocalBackend.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "server/LogUpload.h"
#include "server/PlainServices.h"
#include "server/SheetWebApp.h"
#include "server/SolverLog.h"

namespace testing_support {

namespace {

// Throws when the asset is missing or is not valid JSON. The ordered type keeps the members in
// file order when they are written out again.
nlohmann::ordered_json ReadPackaged(const std::string& name) {
    std::ifstream in(std::filesystem::path(TIVRA_ASSETS_DIR) / name);
    if (!in) throw std::runtime_error("packaged asset missing: " + name);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::ordered_json::parse(text.str());
}

constexpr const char* kPackagedOrigin = "http://127.0.0.1:47315";

}  // namespace

std::string LocalBackend::PackagedRequestKey() {
    return ReadPackaged("security.settings.json").at("requestKey").get<std::string>();
}

LocalBackend::LocalBackend() {
    TivraBackend::BackendOptions options;
    options.dataFile = folder_.root() / "backend.db";
    options.settings.requestKey = PackagedRequestKey();
    options.settings.country = "ZZ";
    options.control = true;  // recording is on only with the control routes
    options.log = [this](const std::string& line) {
        std::lock_guard lock(mutex_);
        log_.push_back(line);
    };
    backend_ = std::make_unique<TivraBackend::Backend>(options);
    TivraBackend::RegisterPlainServices(*backend_);
    TivraBackend::RegisterLogUpload(*backend_);
    TivraBackend::RegisterSheetWebApp(*backend_);
    TivraBackend::RegisterSolverLog(*backend_);
}

// log_ and mutex_ are declared after backend_ and so are destroyed before it. Stopping first keeps
// the log callback from reaching them once they are gone.
LocalBackend::~LocalBackend() {
    Stop();
}

bool LocalBackend::Start() {
    return backend_->Start();
}

void LocalBackend::Stop() {
    if (backend_) backend_->Stop();
}

std::string LocalBackend::Origin() const {
    return "http://127.0.0.1:" + std::to_string(backend_->port());
}

std::string LocalBackend::Url(const std::string& path) const {
    return backend_->Url(path);
}

std::vector<TivraBackend::RecordedRequest> LocalBackend::Requests(const std::string& pathPrefix) const {
    std::vector<TivraBackend::RecordedRequest> out;
    // rfind from position 0 matches only at the start, so an empty prefix keeps all requests.
    for (auto& request : backend_->Requests())
        if (request.path.rfind(pathPrefix, 0) == 0) out.push_back(std::move(request));
    return out;
}

std::vector<std::string> LocalBackend::LogLines() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void LocalBackend::WriteServicesAsset(const std::filesystem::path& folder,
                                      const std::vector<std::pair<std::string, std::string>>& extra) const {
    nlohmann::ordered_json services = ReadPackaged("tivraplatform.services.json");
    const std::string origin = Origin();
    // Only top-level strings that begin with the packaged origin change, and what follows it is
    // kept: origin plus "/log" becomes this back-end's origin plus "/log".
    for (auto& [key, value] : services.items()) {
        if (!value.is_string()) continue;
        std::string text = value.get<std::string>();
        if (text.rfind(kPackagedOrigin, 0) == 0)
            value = origin + text.substr(std::string(kPackagedOrigin).size());
    }
    // Applied last, so these values win over the rewritten ones and are written as given.
    for (const auto& [key, value] : extra) services[key] = value;
    std::ofstream out(folder / "tivraplatform.services.json");
    out << services.dump(4);
}

}  // namespace testing_support
