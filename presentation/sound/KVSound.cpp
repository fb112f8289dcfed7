/*
 * Plays clips by name and music by channel, on audio sources that are made on demand and reused.
 * Instance reads the settings once, and Initialize then has to load the clips before a name can be
 * found. Effects go through FindClipInfoByName to ClipInfo::Play, which picks an idle source or
 * adds one. Music uses the same ClipInfo objects, with clipsForBGM holding a raw pointer per
 * channel into clipDic_, which owns them. Fades are tween sequences with an id per channel, so a
 * new request can complete the previous one first.
 */
#include "presentation/sound/KVSound.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/KorvaneDebugger.h"
#include "platform/native/NativeInterface.h"

namespace TivraModule {

using engine::AudioSource;
using engine::Tweens;
using KorvaneDebugger = Korvane::Diagnostics::Debugger;

namespace {

// The function-local static registers the reset once, on first use. StoredParent registers the
// same one, so it is in place whichever store is touched first.
std::unique_ptr<KVSound>& StoredEngine() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::KVSound", &KVSound::ResetForTests);
    static std::unique_ptr<KVSound> engine;
    return engine;
}

engine::Ref<engine::GameObject>& StoredParent() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::KVSound", &KVSound::ResetForTests);
    static engine::Ref<engine::GameObject> parent;
    return parent;
}

// One id per channel lets a fade be completed without touching the other channels.
std::string FadeId(std::int32_t channel) {
    return "BGM_Fade_" + std::to_string(channel);
}

// Reads the settings text; false leaves the engine empty.
bool ReadSettings(KVSound& sound, const std::string& text) {
    // With exceptions turned off, malformed text comes back as a discarded value instead of
    // throwing.
    auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return false;
    // A missing key or a value of the wrong type keeps the member's default.
    if (auto it = json.find("warnOnSkip"); it != json.end() && it->is_boolean())
        sound.warnOnSkip = it->get<bool>();
    if (auto it = json.find("clipFolder"); it != json.end() && it->is_string()) {
        sound.clipFolder = it->get<std::string>();
    }
    auto clips = json.find("audioClips");
    // A settings object without the array still counts as read; it just registers no clips.
    if (clips == json.end() || !clips->is_array()) return true;
    // An entry that is not a string becomes an empty name, which keeps the positions of the array;
    // Initialize skips it.
    for (const auto& entry : *clips)
        sound.audioClips.push_back(entry.is_string() ? entry.get<std::string>() : "");
    return true;
}

}  // namespace

// ---- ClipInfo

KVSound::ClipInfo::ClipInfo(std::string name, std::shared_ptr<engine::AudioClip> audioClip)
    : clip(std::move(audioClip)), name_(std::move(name)) {}

// A source that runs at volume 0 counts as silent here, and PlayBGM relies on this to decide
// whether there is anything to fade out.
bool KVSound::ClipInfo::IsPlaying() const {
    for (const auto& source : sources) {
        if (source && source->volume() > 0 && source->isPlaying()) return true;
    }
    return false;
}

// Creates the sources up front: with one present and a max of 3 it adds those with suffixes _1 and
// _2. Lowering the max leaves the extra sources in use, since Play looks at the cap only when none
// is idle.
void KVSound::ClipInfo::SetMaxChannel(std::int32_t max) {
    maxCnt = max;
    if (max < 1) return;
    while (sources.size() < static_cast<std::size_t>(max)) CreateAudioSource(NextSourceName());
}

// The loop ends even if creation fails, because CreateAudioSource appends an entry either way; the
// result can therefore be null.
AudioSource* KVSound::ClipInfo::GetPlayer(std::int32_t idx) {
    if (idx < 0) return nullptr;
    while (sources.size() <= static_cast<std::size_t>(idx)) CreateAudioSource(NextSourceName());
    return sources[static_cast<std::size_t>(idx)].Get();
}

void KVSound::ClipInfo::SetVolume(float vol) {
    for (const auto& source : sources) {
        if (source) source->SetVolume(vol);
    }
}

// A reused source still carries the settings of its last use, so all of them are set again before
// it starts.
void KVSound::ClipInfo::PlayClip(AudioSource* source, float vol, bool loop, float pitch) {
    if (source == nullptr) return;
    source->SetClip(clip);
    source->SetLoop(loop);
    source->SetVolume(vol);
    source->SetPitch(pitch);
    source->Play();
}

// Takes the first idle source in index order, so a clip that is not sounding starts on source 0.
// The music fades act on GetPlayer(0) and depend on this.
bool KVSound::ClipInfo::Play(float volume, bool loop, float pitch) {
    AudioSource* idle = nullptr;
    for (const auto& source : sources) {
        if (source && !source->isPlaying()) {
            idle = source.Get();
            break;
        }
    }
    if (idle == nullptr) {
        // With a cap of 2 and both sources busy the request is dropped; with a cap of 0 a third
        // source is added instead.
        if (maxCnt > 0) {
            const KVSound& sound = Instance();
            if (sound.warnOnSkip) {
                engine::Console::LogWarning("KVSoundHelper : ChannelCount(" + std::to_string(maxCnt) +
                                            ") for clip[" + name_ + "] exceeded. skipping..");
            }
            return false;
        }
        idle = CreateAudioSource(NextSourceName());
    }
    PlayClip(idle, volume, loop, pitch);
    return true;
}

void KVSound::ClipInfo::Stop() {
    for (const auto& source : sources) {
        if (source && source->isPlaying()) {
            // Leaves a stopped source at volume 0, the same state in which CreateAudioSource hands
            // out a new one.
            source->SetVolume(0);
            source->Stop();
        }
    }
}

void KVSound::ClipInfo::SetPitch(float amount) {
    for (const auto& source : sources) {
        if (source) source->SetPitch(amount);
    }
}

AudioSource* KVSound::ClipInfo::CreateAudioSource(const std::string& name) {
    engine::GameObject* parent = SoundParent();
    engine::GameObject* go =
        engine::GameObject::Create(name, parent != nullptr ? parent->transform() : nullptr);
    AudioSource* source = go != nullptr ? go->AddComponent<AudioSource>() : nullptr;
    if (source != nullptr) source->SetVolume(0);
    // A failed creation still takes its index, so the names of later sources stay in step.
    sources.emplace_back(source);
    return source;
}

// ---- KVSound

KVSound& KVSound::Instance() {
    auto& stored = StoredEngine();
    if (!stored) {
        engine::AudioSystem::Install();
        // Stored before the settings are read, so a missing or unreadable asset leaves an empty
        // but usable engine and the read is not repeated on each call.
        stored = std::make_unique<KVSound>();
        // A missing file is accepted without a message here; the failure log below is for an asset
        // that loads but does not parse.
        if (engine::Resources::FindFile(typeid(engine::TextAsset), themeSettingsAssetName)) {
            auto asset = engine::Resources::Load<engine::TextAsset>(themeSettingsAssetName);
            if (asset && ReadSettings(*stored, asset->text())) {
                stored->loaded_ = true;
                stored->hasClipArray_ = true;
            } else if (asset) {
                engine::Console::LogDataFailure(fmt::format(
                    "KVSound: '{}' is not a JSON object of sound settings; no clips are registered",
                    asset->file().empty() ? std::string(themeSettingsAssetName) : asset->file().string()));
            }
        }
    }
    return *stored;
}

engine::GameObject* KVSound::SoundParent() {
    auto& parent = StoredParent();
    // A holder that is already on its way out is replaced too, or new sources would be attached to
    // an object about to vanish.
    if (!parent || parent->IsBeingDestroyed()) {
        engine::GameObject* go = engine::GameObject::Create(soundParentName);
        if (go != nullptr) engine::DontDestroyOnLoad(go);
        parent = go;
    }
    return parent.Get();
}

// Destroys the engine as well, so references and ClipInfo pointers obtained earlier are invalid
// afterwards; the next Instance call builds a new one.
void KVSound::ResetForTests() {
    auto& parent = StoredParent();
    if (parent) engine::DestroyImmediate(parent.Get());
    parent.Reset();
    StoredEngine().reset();
}

void KVSound::Initialize() {
    // Repeated calls do nothing once a clip is held. If no clip could be loaded, the next call
    // tries again.
    if (!hasClipArray_ || !clipDic_.empty()) return;
    SoundParent();
    for (const std::string& name : audioClips) {
        if (name.empty()) continue;
        // A clip that cannot be loaded is an empty entry of the asset.
        auto clip = engine::AudioClip::Load(clipFolder.empty() ? name : clipFolder + "/" + name);
        if (!clip) continue;
        // Names are unique; a repeated one keeps its first clip.
        if (clipDic_.count(name) > 0) {
            KorvaneDebugger::LogError("KVSound : duplicate audio clip - " + name);
            continue;
        }
        // The key is the bare name: with the folder "Sounds", an entry "click" is loaded from
        // "Sounds/click" but looked up as "click".
        clipDic_.emplace(name, std::make_unique<ClipInfo>(name, std::move(clip)));
    }
}

// Compares by pointer with the clip last assigned to each channel. Stopping does not clear a slot,
// so a stopped clip still counts as music until another one takes its channel.
bool KVSound::IsMusicEntry(const ClipInfo* info) const {
    for (const ClipInfo* entry : clipsForBGM) {
        if (entry != nullptr && entry == info) return true;
    }
    return false;
}

void KVSound::SetVolumeSFX(float volume) {
    for (auto& [name, info] : clipDic_) {
        if (!IsMusicEntry(info.get())) info->SetVolume(volume);
    }
}

void KVSound::SetVolumeBGM(float volume) {
    for (ClipInfo* entry : clipsForBGM) {
        if (entry == nullptr) continue;
        // Only source 0 is adjusted, the one the channel fades drive; GetPlayer creates it if the
        // clip has none yet.
        if (AudioSource* first = entry->GetPlayer(0)) first->SetVolume(volume);
    }
}

// Assigns the clip to the channel first, then switches over at once or by a fade sequence. While
// the native side reports music playing, the call returns with the channel unchanged.
void KVSound::PlayBGM(const std::string& clipName, float volume, std::int32_t channel, bool loop,
                      bool useFade) {
    if (TivraPlatform::NativeInterface::IsMusicPlaying()) return;
    if (channel < 0) {
        KorvaneDebugger::Assert(false, "");
        return;
    }
    while (clipsForBGM.size() <= static_cast<std::size_t>(channel)) clipsForBGM.push_back(nullptr);
    // Null when the slot has just been added: asking for channel 2 on an empty list makes three
    // slots, and 0 and 1 stay null.
    ClipInfo* prev = clipsForBGM[static_cast<std::size_t>(channel)];
    ClipInfo* cur = FindClipInfoByName(clipName);
    // An unknown name leaves the slot as it was, so the music already on the channel goes on.
    if (cur == nullptr) {
        KorvaneDebugger::LogError("KVSound.PlayBGM fail : clip not found " + clipName);
        return;
    }
    clipsForBGM[static_cast<std::size_t>(channel)] = cur;
    const std::string id = FadeId(channel);
    // A pending fade is completed before a new one is built, so that two of them do not pull at
    // the same volume.
    Tweens::Complete(id);

    if (!useFade) {
        if (prev != nullptr) prev->Stop();
        cur->Play(volume, loop, 1.0f);
        return;
    }
    // The clip already sounding on this channel keeps playing; restarting it would cut it
    // off mid-phrase, so only its volume follows.
    if (prev == cur && cur->IsPlaying()) {
        if (AudioSource* first = cur->GetPlayer(0)) Tweens::Volume(first, volume, kFadeSeconds).SetId(id);
        return;
    }
    // If prev is cur at this point, the clip is silent, so this is false and the closing callback
    // cannot stop the music just started. With a fade-out, the old clip fades for 0.5 s, a gap of
    // 0.3 s follows, the new clip starts at 0.8 s and reaches its volume at 1.3 s. Without one it
    // starts at once.
    const bool fadePrev = prev != nullptr && prev->IsPlaying();
    engine::Sequence sequence = Tweens::CreateSequence();
    sequence.SetId(id);
    if (fadePrev) {
        if (AudioSource* old = prev->GetPlayer(0)) sequence.Append(Tweens::Volume(old, 0.0f, kFadeSeconds));
        sequence.AppendInterval(kFadeGapSeconds);
    }
    // Starting inside a callback holds the new clip back until the steps before it have run. The
    // captured pointers stay valid as long as the engine keeps its clips.
    sequence.AppendCallback([cur, volume, loop] { cur->Play(volume, loop, 1.0f); });
    // Ramps in from silence to the volume the play just set.
    if (AudioSource* first = cur->GetPlayer(0)) {
        sequence.Append(Tweens::Volume(first, 0.0f, kFadeSeconds).From());
    }
    if (fadePrev) sequence.AppendCallback([prev] { prev->Stop(); });
    sequence.Play();
}

// A channel beyond the list was never used and is ignored quietly, while an empty slot inside the
// list raises an assertion.
void KVSound::StopBGM(std::int32_t channel, bool useFade, float fadeTime) {
    if (channel < 0 || static_cast<std::size_t>(channel) >= clipsForBGM.size()) return;
    ClipInfo* entry = clipsForBGM[static_cast<std::size_t>(channel)];
    if (entry == nullptr) {
        KorvaneDebugger::Assert(false, "");
        return;
    }
    if (!entry->IsPlaying()) return;
    const std::string id = FadeId(channel);
    Tweens::Complete(id);
    if (!useFade) {
        entry->Stop();
        return;
    }
    engine::Sequence sequence = Tweens::CreateSequence();
    sequence.SetId(id);
    if (AudioSource* first = entry->GetPlayer(0)) sequence.Append(Tweens::Volume(first, 0.0f, fadeTime));
    // The fade only lowers the volume of source 0; without this stop the source would keep running
    // silently and not be idle for the next Play.
    sequence.AppendCallback([entry] { entry->Stop(); });
    sequence.Play();
}

void KVSound::StopBGMAll(bool useFade) {
    for (std::size_t channel = 0; channel < clipsForBGM.size(); ++channel) {
        StopBGM(static_cast<std::int32_t>(channel), useFade, kFadeSeconds);
    }
}

// The result of ClipInfo::Play is dropped, so the caller does not learn that the cap caused a
// skip.
void KVSound::Play(const std::string& clipName, float volume, bool loop, float pitch) {
    if (ClipInfo* info = FindClipInfoByName(clipName)) info->Play(volume, loop, pitch);
}

void KVSound::Stop(const std::string& clipName) {
    if (ClipInfo* info = FindClipInfoByName(clipName)) info->Stop();
}

void KVSound::StopAll() {
    // Stops music as well, at once and without a fade, because music clips live in the same map.
    for (auto& [name, info] : clipDic_) info->Stop();
}

bool KVSound::IsPlayingBGM(std::int32_t channel) const {
    if (channel < 0 || static_cast<std::size_t>(channel) >= clipsForBGM.size()) return false;
    const ClipInfo* entry = clipsForBGM[static_cast<std::size_t>(channel)];
    return entry != nullptr && entry->IsPlaying();
}

bool KVSound::IsPlaying(const std::string& clipName) const {
    const ClipInfo* info = FindClipInfoByName(clipName);
    return info != nullptr && info->IsPlaying();
}

void KVSound::SetMaxChannelForClip(const std::string& clipName, std::int32_t maxChn) {
    if (ClipInfo* info = FindClipInfoByName(clipName)) info->SetMaxChannel(maxChn);
}

// Without a fade all sources of the clip change; with one, only source 0 is tweened. PlayClip sets
// the pitch anew, so the change lasts until a source is played again.
void KVSound::SetPitch(const std::string& clipName, float amount, bool useFade) {
    ClipInfo* info = FindClipInfoByName(clipName);
    if (info == nullptr) return;
    const std::string id = "SetPitch_" + clipName;
    Tweens::Complete(id);
    if (!useFade) {
        info->SetPitch(amount);
        return;
    }
    engine::Sequence sequence = Tweens::CreateSequence();
    sequence.SetId(id);
    if (AudioSource* first = info->GetPlayer(0)) sequence.Append(Tweens::Pitch(first, amount, kFadeSeconds));
    sequence.Play();
}

// Reads the live volume of source 0 on channel 0, so during a fade it returns the value of that
// moment, not the target.
float KVSound::VolumeOfBGM() const {
    if (clipsForBGM.empty() || clipsForBGM[0] == nullptr) return 0.0f;
    AudioSource* first = clipsForBGM[0]->GetPlayer(0);
    return first != nullptr ? first->volume() : 0.0f;
}

void KVSound::SetVolumeOfBGM(float volume) {
    SetVolumeBGM(volume);
}

// The pointer stays valid until the engine is destroyed: the map owns the object through a
// unique_ptr, and entries are not removed before then.
KVSound::ClipInfo* KVSound::FindClipInfoByName(const std::string& clipName) const {
    auto found = clipDic_.find(clipName);
    if (found == clipDic_.end()) {
        KorvaneDebugger::Assert(false, "Can't found audio clip - " + clipName);
        return nullptr;
    }
    return found->second.get();
}

}  // namespace TivraModule
