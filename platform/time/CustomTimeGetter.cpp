/*
 * Gets the time over HTTP from a JSON endpoint. GetTime renews the cancel token, sends the GET
 * through CancellableGet and passes the body to ParseBody, which turns the "now" and "diff"
 * members into a TimeResult. A body without a usable "now" gives a result that is not ok instead
 * of an exception, so the caller can treat it like a network error.
 */
#include "platform/time/CustomTimeGetter.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "foundation/diagnostics/TivraException.h"
#include "platform/time/DateTimeExtension.h"
#include "platform/time/TimeRequest.h"

namespace TivraModule::TimeUtility {

namespace {

// A member that is a 64-bit signed integer (an unsigned one past its range is not).
std::optional<std::int64_t> Int64Member(const nlohmann::ordered_json& tree, const char* name) {
    auto found = tree.find(name);
    if (found == tree.end() || !found->is_number_integer()) return std::nullopt;
    // is_number_integer is true for unsigned values too, and the parser stores non-negative
    // literals as unsigned: 9223372036854775808 would come out of the signed read below as a
    // negative number.
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return found->get<std::int64_t>();
}

}  // namespace

TimeResult CustomTimeGetter::ParseBody(const std::optional<std::string>& body) {
    if (!body) return {};
    // With exceptions turned off, malformed text yields a discarded value, which the next line
    // tests.
    nlohmann::ordered_json tree = nlohmann::ordered_json::parse(*body, nullptr, false);
    if (tree.is_discarded() || !tree.is_object()) return {};
    TimeResult result;
    if (std::optional<std::int64_t> now = Int64Member(tree, "now")) {
        try {
            result.time = DateTimeExtension::ToDateTime(*now);
            result.ok = true;
        } catch (const ArgumentOutOfRangeException&) {
            // A time outside the calendar is no answer.
            return {};
        }
    }
    // Scaled in double and narrowed last: 1500 gives 1.5 seconds. It is read even when "now" is
    // missing, but ok then stays false.
    if (std::optional<std::int64_t> diff = Int64Member(tree, "diff"))
        result.jump = static_cast<float>(static_cast<double>(*diff) * 0.001);
    return result;
}

std::string CustomTimeGetter::BuildCloudFunctionUrl(const std::string& host,
                                                    const std::optional<std::string>& databaseUrl,
                                                    const std::optional<std::string>& testDBName,
                                                    const std::string& bundleId) {
    std::string url =
        "https://" + host + ":443/getTime?dbUrl=" + databaseUrl.value_or("") + "&bundleId=" + bundleId;
    if (testDBName) url += "&dbName=" + *testDBName;
    return url;
}

engine::Task<TimeResult> CustomTimeGetter::GetTime() {
    engine::CancellationToken token = RenewCancelTokenSource();
    auto request = CancellableGet(url_, kTimeRequestTimeout, token);
    Network::WebResponse<std::string> response = co_await request;
    if (response.first.isNetworkError) co_return TimeResult{};
    co_return ParseBody(response.second);
}

}  // namespace TivraModule::TimeUtility
