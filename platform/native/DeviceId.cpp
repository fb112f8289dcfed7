/*
 * Keeps one device id in the preference store and turns text into an MD5 hex string. The id is
 * read, made if needed and saved under one lock, so callers racing on the first request get the
 * same value.
 */
#include "platform/native/DeviceId.h"

#include <openssl/evp.h>

#include <memory>
#include <mutex>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/TivraException.h"
#include "platform/util/Guid.h"

namespace TivraPlatform {

bool DeviceId::IsValidAdvertisingId(const std::string& id) {
    return !id.empty() && id != "empty" && id != ZeroId;
}

std::string DeviceId::StaticAdvertiserIdentifier(const std::function<std::string()>& advertiserId) {
    // One id per device even when two threads ask first at once.
    static std::mutex mutex;
    // Held while advertiserId runs, so that function must not ask for the device id itself.
    std::lock_guard lock(mutex);
    std::string stored = engine::PlayerPrefs::GetString(PrefsKey, "");
    if (IsValidAdvertisingId(stored)) return stored;
    std::string id = advertiserId ? advertiserId() : std::string("empty");
    // The suffixed GUID counts as valid, so the next call returns it from the store without asking
    // again.
    if (!IsValidAdvertisingId(id)) id = Guid::NewGuidText() + "_GUID";
    engine::PlayerPrefs::SetString(PrefsKey, id);
    engine::PlayerPrefs::Save();
    return id;
}

std::string DeviceId::Md5Hex(const std::string& text) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        throw TivraModule::TivraException("DeviceId.Md5Hex: digest failed");
    }
    static const char* const hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half of the byte first: 0x3c gives "3" and then "c".
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0xF]);
    }
    return out;
}

}  // namespace TivraPlatform
