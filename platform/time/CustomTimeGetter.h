#pragma once
// A JSON time API at a given URL, answering {"now": Unix ms, "diff": jump ms}; also the
// cloud-function time API, with a built URL.
#include <optional>
#include <string>

#include "platform/time/BaseTimeGetter.h"

namespace TivraModule::TimeUtility {

class CustomTimeGetter final : public BaseTimeGetter {
  public:
    explicit CustomTimeGetter(std::string url) : url_(std::move(url)) {}

    // Each call cancels the one before; a network error is (false, zero date, 0).
    engine::Task<TimeResult> GetTime() override;

    // ok when "now" is an integer whose date exists; jump = "diff" / 1000 (0 when absent).
    // A body that is not a JSON object is a failed answer too.
    static TimeResult ParseBody(const std::optional<std::string>& body);

    // https://<host>:443/getTime?dbUrl=<databaseUrl>&bundleId=<bundleId>[&dbName=<testDBName>],
    // the values appended as given.
    static std::string BuildCloudFunctionUrl(const std::string& host,
                                             const std::optional<std::string>& databaseUrl,
                                             const std::optional<std::string>& testDBName,
                                             const std::string& bundleId);

    const std::string& url() const { return url_; }

  private:
    std::string url_;
};

}  // namespace TivraModule::TimeUtility
