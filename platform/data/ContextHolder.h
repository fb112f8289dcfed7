#pragma once
// A saved record held as compact JSON text in the context store under the holder's key.
// The record is loaded on its first read and written back only by SaveContext. Holder and
// pool operations are unguarded: an unreadable text reaches the caller, and the record stays
// unheld, so a later save cannot overwrite the player's data with a fresh one.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/storage/JsonMapping.h"
#include "platform/data/ContextPool.h"
#include "platform/data/DataNames.h"
#include "platform/data/JsonFileSystem.h"

namespace TivraPlatform {

template <typename TRecord>
class ContextHolder : public IContextHolder {
  public:
    std::string key;

    ContextHolder() { ContextPool::Add(this); }
    ContextHolder(const ContextHolder& other) : key(other.key), record_(other.record_) {
        ContextPool::Add(this);
    }
    ContextHolder& operator=(const ContextHolder& other) {
        key = other.key;
        record_ = other.record_;
        return *this;
    }
    ~ContextHolder() override { ContextPool::Remove(this); }

    // The held record, loaded on first read.
    const std::shared_ptr<TRecord>& record() {
        if (!record_) LoadContext();
        return record_;
    }
    void SetRecord(std::shared_ptr<TRecord> record) { record_ = std::move(record); }
    bool HasRecord() const { return record_ != nullptr; }

    virtual std::string GetKey() const { return key; }

    bool LoadContext() override {
        std::string name = GetKey();
        if (name.empty()) {
            TivraModule::TivraLogger::LogWarning("ContextHolder key is null for Type : " +
                                                 FullTypeName<TRecord>());
            record_ = std::make_shared<TRecord>();
            return true;
        }
        std::string text = JsonFileSystem::LoadContext(name);
        if (text.empty()) {
            record_ = std::make_shared<TRecord>();
            return false;
        }
        auto json = nlohmann::ordered_json::parse(text);
        record_ = std::make_shared<TRecord>(json.template get<TRecord>());
        return true;
    }

    // Nothing without a record; a record without a key is not saved (no place for it).
    void SaveContext() override {
        if (!record_) return;
        std::string name = GetKey();
        if (name.empty()) {
            TivraModule::TivraLogger::LogWarning("ContextHolder key is null for Type : " +
                                                 FullTypeName<TRecord>());
            return;
        }
        nlohmann::ordered_json json = *record_;
        JsonFileSystem::SaveContext(name, TivraModule::JsonMapping::DumpOutsideText(json));
    }

  private:
    std::shared_ptr<TRecord> record_;
};

}  // namespace TivraPlatform
