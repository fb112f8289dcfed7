#pragma once
// Recorders that know their own keys and a version, so they can be written out and read back
// as one JSON object (DocumentJsonSerializer).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/recorder/Recorder.h"

namespace Analytics {

class IDocument {
  public:
    virtual ~IDocument() = default;
    virtual std::int32_t Version() = 0;
    virtual std::vector<std::string> GetKeys() = 0;
};

// Its version is a record of its own map, so it is one of its keys once saved.
class MemoryDocument : public MemoryRecorder, public IDocument {
  public:
    static constexpr const char* versionKey = "MemoryDocument_Version";

    std::int32_t Version() override { return Get<std::int32_t>(versionKey, 0); }
    // Advances the version.
    void SaveAll() override { Set<std::int32_t>(versionKey, Version() + 1); }
    std::vector<std::string> GetKeys() override { return Keys(); }
};

// Keys written through it are kept under prefix + "PrefsDocument_Keys" (a JSON array), the
// version under prefix + "PrefsDocument_Version".
class PrefsDocument : public PrefsRecorder, public IDocument {
  public:
    static constexpr const char* keysKeySuffix = "PrefsDocument_Keys";
    static constexpr const char* versionKeySuffix = "PrefsDocument_Version";

    explicit PrefsDocument(std::string prefix)
        : keysKey_(prefix + keysKeySuffix), versionKey_(std::move(prefix) + versionKeySuffix) {}

    const std::string& keysKey() const { return keysKey_; }
    const std::string& versionKey() const { return versionKey_; }

    std::int32_t Version() override { return Get<std::int32_t>(versionKey_, 0); }
    std::vector<std::string> GetKeys() override { return Keys(); }
    // Advances the version, writes the key list and flushes.
    void SaveAll() override;
    // Deletes its own keys, the version and the key list, and flushes; the keys stay known.
    void DeleteAll() override;

  protected:
    bool Write(const std::string& key, RecordValue value, const std::string& typeName) override;

  private:
    std::vector<std::string>& Keys();

    std::string keysKey_;
    std::string versionKey_;
    std::optional<std::vector<std::string>> keys_;
};

class DocumentJsonSerializer {
  public:
    // One member per key, in key order.
    template <typename Document>
    static std::string Serialize(Document& document) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (const std::string& key : document.GetKeys())
            object[key] = document.template Get<nlohmann::ordered_json>(key, nullptr);
        return object.dump();
    }
    // A new document holding every member, in member order; none unless the text is an object.
    template <typename Document>
    static std::unique_ptr<Document> Deserialize(const std::string& json) {
        nlohmann::ordered_json object = nlohmann::ordered_json::parse(json, nullptr, false);
        if (!object.is_object()) return nullptr;
        auto document = std::make_unique<Document>();
        for (const auto& [key, value] : object.items()) SetMember(*document, key, value);
        return document;
    }

  private:
    static void SetMember(IRecorder& document, const std::string& key, const nlohmann::ordered_json& value);
};

}  // namespace Analytics
