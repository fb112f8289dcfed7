/*
 * Keeps the stage name in the player preferences and the play's session in memory only, joining
 * them on each read.
 */
#include "analytics/commonlog/CofferoStage.h"

#include "engine/prefs/PlayerPrefs.h"

namespace Analytics {

namespace {
std::string& SessionText() {
    static std::string session;
    return session;
}
}  // namespace

std::string CofferoStage::StageName() {
    std::string name = engine::PlayerPrefs::GetString(COFFERO_STAGE_NAME_KEY);
    // A stored "S3" with session "ab" gives "S3&ab"; the stored name itself is not changed.
    if (!SessionText().empty()) name += "&" + SessionText();
    return name;
}

void CofferoStage::SetStageName(const std::string& stageName) {
    engine::PlayerPrefs::SetString(COFFERO_STAGE_NAME_KEY, stageName);
    engine::PlayerPrefs::Save();
}

const std::string& CofferoStage::Session() {
    return SessionText();
}

void CofferoStage::SetSession(std::string session) {
    SessionText() = std::move(session);
}

}  // namespace Analytics
