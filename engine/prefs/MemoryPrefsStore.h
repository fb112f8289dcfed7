#pragma once
// The in-memory preference store for tests: same overlay semantics as the file store, plus
// counters and a scripted save failure.
#include <string>

#include "engine/prefs/IPrefsStore.h"
#include "engine/prefs/PrefsOverlay.h"

namespace engine {

class MemoryPrefsStore final : public IPrefsStore {
  public:
    bool HasKey(const std::string& key) override;
    PrefsKind KindOf(const std::string& key) override { return overlay_.KindOf(key); }
    int GetInt(const std::string& key, int def = 0) override;
    void SetInt(const std::string& key, int value) override;
    float GetFloat(const std::string& key, float def = 0) override;
    void SetFloat(const std::string& key, float value) override;
    std::string GetString(const std::string& key, const std::string& def = "") override;
    void SetString(const std::string& key, std::string value) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    bool Save() override;

    // Every Save call, failed ones included.
    int SaveCount() const { return saveCount_; }
    // Set, DeleteKey and DeleteAll calls since the last successful Save.
    int UnsavedWrites() const { return unsavedWrites_; }

    // While on, Save logs an error, keeps the pending changes and answers false.
    void FailSaves(bool fail) { failSaves_ = fail; }
    // Drops what was not saved, as a killed process would.
    void DiscardUnsaved();

  private:
    PrefsOverlay overlay_;
    int saveCount_ = 0;
    int unsavedWrites_ = 0;
    bool failSaves_ = false;
};

}  // namespace engine
