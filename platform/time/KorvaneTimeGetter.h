#pragma once
// The maker's time service: a GET answered by the UTC time as "yyyyMMddHHmmss". The source
// the server clock uses.
#include <optional>
#include <string>

#include "platform/time/BaseTimeGetter.h"

namespace TivraModule::TimeUtility {

class KorvaneTimeGetter final : public BaseTimeGetter {
  public:
    static constexpr const char* BodyPattern = "yyyyMMddHHmmss";

    // The time-service URL from the platform-services asset.
    KorvaneTimeGetter();
    explicit KorvaneTimeGetter(std::string url) : url_(std::move(url)) {}

    // Each call cancels the one before; a network error, or a body not of the exact form,
    // is (false, zero date, 0).
    engine::Task<TimeResult> GetTime() override;

    // The answer to a body (absent: none came).
    static TimeResult ParseBody(const std::optional<std::string>& body);

    const std::string& url() const { return url_; }

  private:
    std::string url_;
};

}  // namespace TivraModule::TimeUtility
