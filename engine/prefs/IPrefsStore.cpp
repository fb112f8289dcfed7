#include "engine/prefs/IPrefsStore.h"

#include <cstring>

namespace engine {

PrefsKind IPrefsStore::KindOf(const std::string& key) {
    if (FindUnreadable(key)) return PrefsKind::Unreadable;
    if (!HasKey(key)) return PrefsKind::Absent;
    // A read of another type answers its default: two different defaults tell the kinds apart.
    if (GetInt(key, 0) == GetInt(key, 1)) return PrefsKind::Int;
    const float zero = GetFloat(key, 0.0f);
    const float one = GetFloat(key, 1.0f);
    if (std::memcmp(&zero, &one, sizeof zero) == 0) return PrefsKind::Float;
    return PrefsKind::String;
}

}  // namespace engine
