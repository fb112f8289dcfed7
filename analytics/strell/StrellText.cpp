/*
 * Turns values into text for the log's query fields and masks URLs. The methods keep no state;
 * some also read the platform or the culture at the time of the call. DateText returns escaped
 * text, while the float, flag and platform texts come back plain and are left to the caller to
 * escape. Escaping must happen once, since a second pass turns each % into %25.
 */
#include "analytics/strell/StrellText.h"

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Culture.h"
#include "engine/net/UrlEscape.h"
#include "foundation/diagnostics/LogValue.h"
#include "platform/util/SafeConvertUtil.h"

namespace Analytics {

std::string StrellText::Escape(std::string_view text) {
    return engine::EscapeUrl(text, engine::HexCase::Upper, false);
}

std::string StrellText::DateText(const TivraModule::DateTime& utc) {
    // The zone is added before escaping, so its space is encoded too: 2024-03-05 07:08:09 becomes
    // 2024-03-05%2007%3A08%3A09%20GMT.
    return Escape(TivraPlatform::SafeConvertUtil::DateTimeToString(utc, DateFormat) + " GMT");
}

std::string StrellText::FloatText(float value) {
    std::string text = TivraModule::FloatText(value);
    const char separator = engine::Culture::DecimalSeparator();
    // With a comma as separator 1.5 becomes 1,5, which Escape then turns into 1%2C5.
    if (separator != '.') {
        for (char& c : text)
            if (c == '.') c = separator;
    }
    return text;
}

std::string StrellText::RuntimePlatformName() {
    return engine::RuntimePlatformName(engine::ApplicationInfo::platform());
}

std::string StrellText::PlatformName() {
    switch (engine::ApplicationInfo::platform()) {
        case engine::RuntimePlatform::IPhonePlayer:
        case engine::RuntimePlatform::OSXPlayer:
            return "IOS";
        case engine::RuntimePlatform::Android:
            return "ANDROID";
        default:
            return RuntimePlatformName();
    }
}

std::string StrellText::LastSegment(const std::string& identifier) {
    const std::size_t dot = identifier.rfind('.');
    return dot == std::string::npos ? identifier : identifier.substr(dot + 1);
}

bool StrellText::IsMaskedEvent(std::string_view eventName) {
    return eventName == "devicetoken" || eventName == "account_deletion";
}

std::string StrellText::MaskedUrl(const std::string& url, std::string_view eventName) {
    if (!IsMaskedEvent(eventName)) return url;
    // The event's own values are "v1", "v2", ...: the push token and the deletion reason.
    const std::size_t question = url.find('?');
    if (question == std::string::npos) return url;
    std::string out = url.substr(0, question + 1);
    std::size_t start = question + 1;
    // The start may equal the length: that last pass handles the empty piece after a closing &,
    // which keeps the & in the output.
    while (start <= url.size()) {
        std::size_t end = url.find('&', start);
        if (end == std::string::npos) end = url.size();
        const std::string piece = url.substr(start, end - start);
        const std::size_t eq = piece.find('=');
        const std::string key = piece.substr(0, eq);
        // Only a v followed by nothing but digits counts, so v and vid keep their values:
        // u?v=2&vid=7&v1=abc becomes u?v=2&vid=7&v1=***.
        bool positional =
            key.size() > 1 && key[0] == 'v' && key.find_first_not_of("0123456789", 1) == std::string::npos;
        if (start > question + 1) out += '&';
        out += positional && eq != std::string::npos ? key + "=***" : piece;
        start = end + 1;
    }
    return out;
}

}  // namespace Analytics
