#pragma once
// The sound engine: the clips of the "KVSoundSettings" asset by name, each played on a
// small growing set of its own audio sources under the kept holder "+KVSound", with an
// optional cap on copies sounding at once; music on numbered channels, faded by tweens.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace TivraModule {

class KVSound {
  public:
    static constexpr const char* themeSettingsAssetName = "KVSoundSettings";
    static constexpr const char* soundParentName = "+KVSound";
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr float kFadeGapSeconds = 0.3f;

    class ClipInfo {
      public:
        ClipInfo(std::string name, std::shared_ptr<engine::AudioClip> clip);

        const std::string& name() const { return name_; }
        // At least one source sounds: playing at a volume above 0.
        bool IsPlaying() const;
        // Creates sources up to max (never removes any); max <= 0 lifts the cap.
        void SetMaxChannel(std::int32_t max);
        // Creates sources until idx exists; null for a negative index.
        engine::AudioSource* GetPlayer(std::int32_t idx = 0);
        void SetVolume(float vol);
        void PlayClip(engine::AudioSource* source, float vol, bool loop, float pitch = 1.0f);
        // False when every source is busy and the cap is reached.
        bool Play(float volume, bool loop, float pitch = 1.0f);
        void Stop();
        void SetPitch(float amount);
        engine::AudioSource* CreateAudioSource(const std::string& name = "");

        std::int32_t maxCnt = 0;
        std::vector<engine::Ref<engine::AudioSource>> sources;
        std::shared_ptr<engine::AudioClip> clip;

      private:
        std::string NextSourceName() const { return name_ + "_" + std::to_string(sources.size()); }
        std::string name_;
    };

    // The loaded asset, or an empty engine when it is missing.
    static KVSound& Instance();
    // The holder of every source; created once and kept across scene loads.
    static engine::GameObject* SoundParent();
    // Forgets the engine and its holder (tests).
    static void ResetForTests();

    void Initialize();
    void SetVolumeSFX(float volume);
    void SetVolumeBGM(float volume);
    void PlayBGM(const std::string& clipName, float volume = 1.0f, std::int32_t channel = 0, bool loop = true,
                 bool useFade = true);
    void StopBGM(std::int32_t channel = 0, bool useFade = true, float fadeTime = kFadeSeconds);
    void StopBGMAll(bool useFade = true);
    void Play(const std::string& clipName, float volume = 1.0f, bool loop = false, float pitch = 1.0f);
    void Stop(const std::string& clipName);
    void StopAll();
    bool IsPlayingBGM(std::int32_t channel = 0) const;
    bool IsPlaying(const std::string& clipName) const;
    void SetMaxChannelForClip(const std::string& clipName, std::int32_t maxChn);
    void SetPitch(const std::string& clipName, float amount, bool useFade = true);
    float VolumeOfBGM() const;
    void SetVolumeOfBGM(float volume);
    // Null, with an assertion naming the clip, for a name the engine does not hold.
    ClipInfo* FindClipInfoByName(const std::string& clipName) const;

    bool warnOnSkip = true;
    std::vector<std::string> audioClips;
    // Where the clips are found under the packaged resources.
    std::string clipFolder = "Sounds";
    std::vector<ClipInfo*> clipsForBGM;

    bool loaded() const { return loaded_; }
    std::size_t ClipCount() const { return clipDic_.size(); }

  private:
    bool IsMusicEntry(const ClipInfo* info) const;

    std::map<std::string, std::unique_ptr<ClipInfo>> clipDic_;
    bool loaded_ = false;
    bool hasClipArray_ = false;
};

}  // namespace TivraModule
