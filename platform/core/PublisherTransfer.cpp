/*
 * Compares the configured publisher id with the one kept in PlayerPrefs and resets consent when
 * they differ. Init drives it at start-up: GetTransferState only reads and classifies, then Init
 * writes the new id and, for two of the four states, calls DeleteConsent. The read has to come
 * before the write, since writing first would make the two ids equal. Each of these steps runs
 * under its own guard.
 */
#include "platform/core/PublisherTransfer.h"

#include <algorithm>
#include <cctype>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"

namespace TivraPlatform {
namespace {

using engine::PlayerPrefs;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An empty text is blank too, since all_of holds for an empty range.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

std::string PublisherTransferStateName(PublisherTransferState state) {
    switch (state) {
        case PublisherTransferState::NotInitialized:
            return "NotInitialized";
        case PublisherTransferState::NotInitializedQuastel:
            return "NotInitializedQuastel";
        case PublisherTransferState::PublisherMatched:
            return "PublisherMatched";
        case PublisherTransferState::PublisherNotMatched:
            return "PublisherNotMatched";
    }
    // Reached only by a value outside the enum, which is shown as its number: 7 gives "7".
    return std::to_string(static_cast<std::int32_t>(state));
}

PublisherTransferState PublisherTransfer::GetTransferState(std::string& currentPublisher) {
    // Cleared before the guard and filled last, so a throw in between cannot hand back the
    // caller's old text.
    currentPublisher.clear();
    return GuardRun(
        GuardStyle::ProfiledPlatform, "GetTransferState", PublisherTransferState::NotInitialized, [&] {
            auto table = PlatformContext::ConfigurationTable();
            if (!table)
                throw TivraModule::NullReferenceException("PlatformContext.ConfigurationTable is null");
            if (!table->pubid) throw TivraModule::NullReferenceException("ConfigurationTable.pubid is null");
            const std::string configured = *table->pubid;
            const bool former = Lower(configured) == FormerPublisher;
            const std::string saved = PlayerPrefs::GetString(BeforePublisherKey, "");
            // The former publisher matters only while nothing is saved: blank with "Quastel"
            // configured gives NotInitializedQuastel, but saved "acme" against "Acme" gives
            // PublisherNotMatched.
            PublisherTransferState state = PublisherTransferState::PublisherNotMatched;
            if (IsBlank(saved))
                state = former ? PublisherTransferState::NotInitializedQuastel
                               : PublisherTransferState::NotInitialized;
            else if (saved == configured)
                state = PublisherTransferState::PublisherMatched;
            currentPublisher = configured;
            return state;
        });
}

// Saved "acme" with "beta" configured resets consent and saves "beta"; the next launch then finds
// PublisherMatched and writes nothing.
std::int32_t PublisherTransfer::Init() {
    return GuardRun(GuardStyle::ProfiledPlatform, "Init", TivraConstants::Fail, [] {
        std::string current;
        const PublisherTransferState state = GetTransferState(current);
        TivraModule::TivraLogger::Log("PublisherTransfer. state:" + PublisherTransferStateName(state));
        switch (state) {
            case PublisherTransferState::NotInitialized:
                PlayerPrefs::SetString(BeforePublisherKey, current);
                PlayerPrefs::Save();
                break;
            case PublisherTransferState::PublisherMatched:
                break;
            case PublisherTransferState::NotInitializedQuastel:
            case PublisherTransferState::PublisherNotMatched:
                PlayerPrefs::SetString(BeforePublisherKey, current);
                DeleteConsent();
                // Saving last covers the keys DeleteConsent removed as well as the new id.
                PlayerPrefs::Save();
                break;
        }
        return TivraConstants::Success;
    });
}

std::int32_t PublisherTransfer::DeleteConsent() {
    return GuardRun(GuardStyle::ProfiledPlatform, "DeleteConsent", TivraConstants::Fail, [] {
        TivraModule::TivraLogger::Log("PublisherTransfer.DeleteConsent");
        for (CONSENT_DEPRECATED legacy :
             {CONSENT_DEPRECATED::GDPR_Agreed, CONSENT_DEPRECATED::KV_TermsAgree}) {
            const std::string key = ConsentKey(legacy);
            if (PlayerPrefs::HasKey(key)) PlayerPrefs::DeleteKey(key);
        }
        // The current answers are set to false through Platform, while the legacy ones above lose
        // their keys altogether.
        Platform::SetConsentAgree(CONSENT::TOS_Agreed, false);
        Platform::SetConsentAgree(CONSENT::Targeting_Ads_Agreed, false);
        return TivraConstants::Success;
    });
}

}  // namespace TivraPlatform
