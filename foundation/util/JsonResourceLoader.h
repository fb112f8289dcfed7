#pragma once
// Loads one object of type T from a packaged JSON text resource with the JSON reader's
// defaults (SimpleJsonConverter); the default instance stands in when the resource is
// missing or does not parse. Saving is not possible on the device.
#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/storage/SimpleJsonConverter.h"

namespace TivraModule::Utility {

namespace json_resource_loader {
// Writes the "conversion failed" line (red) with the resource text.
void ReportParseFailure(const std::string& text);
// Writes the editor-only line (red) of Save.
void ReportSaveUnavailable();
}  // namespace json_resource_loader

template <typename T>
class JsonResourceLoader {
  public:
    JsonResourceLoader(std::string path, T defaultInstance)
        : path_(std::move(path)), defaultInstance_(std::move(defaultInstance)) {}

    const std::string& path() const { return path_; }
    const T& defaultInstance() const { return defaultInstance_; }

    // The slot holds the default unless the resource was found and parsed.
    bool TryLoad(T& instance) const {
        return GuardRun(GuardStyle::Utility, "TryLoad", false, [&] {
            instance = defaultInstance_;
            if (!engine::Resources::FindFile(typeid(engine::TextAsset), path_)) return false;
            auto asset = engine::Resources::Load<engine::TextAsset>(path_);
            if (!asset) return false;
            try {
                T parsed = SimpleJsonBase::SimpleJsonConverter::Deserialize<T>(asset->text());
                instance = std::move(parsed);
                return true;
            } catch (const std::exception&) {
                json_resource_loader::ReportParseFailure(asset->text());
                return false;
            }
        });
    }

    std::int32_t Save(const T&) const {
        return GuardRun(GuardStyle::Utility, "Save", TivraConstants::Fail, [&] {
            json_resource_loader::ReportSaveUnavailable();
            return TivraConstants::Success;
        });
    }

  private:
    std::string path_;
    T defaultInstance_;
};

}  // namespace TivraModule::Utility
