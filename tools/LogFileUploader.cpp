#include "tools/LogFileUploader.h"

#include "foundation/diagnostics/TivraConstants.h"

namespace Tools {

namespace {

std::int32_t& Calls() {
    static std::int32_t calls = 0;
    return calls;
}

}  // namespace

std::int32_t LogFileUploader::Initialize() {
    ++Calls();
    return TivraModule::TivraConstants::Success;
}

std::int32_t LogFileUploader::InitializeCalls() {
    return Calls();
}

void LogFileUploader::ResetForTests() {
    Calls() = 0;
}

}  // namespace Tools
