/*
 * Keeps the loader's log lines out of its header template; a parse failure puts the whole resource
 * text into the message.
 */
#include "foundation/util/JsonResourceLoader.h"

#include "foundation/diagnostics/ColoredDebug.h"

namespace TivraModule::Utility::json_resource_loader {

void ReportParseFailure(const std::string& text) {
    ColoredDebug::Log(LogValue("Json 전환에 실패했습니다. " + text), DebugColor::Red);
}

void ReportSaveUnavailable() {
    ColoredDebug::Log(LogValue(std::string("에디터에서만 동작하는 기능입니다. 확인해주세요.")),
                      DebugColor::Red);
}

}  // namespace TivraModule::Utility::json_resource_loader
