// Audio sources on the dummy driver: clips by name, play/loop/stop, the end of a play
// on the engine clock at the source's pitch, mixer channels and the master volume.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/tween/Tweens.h"
#include "tests/engine/audio/WavWriter.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::AudioListener;
using engine::AudioSource;
using engine::AudioSystem;
using engine::GameObject;

class AudioTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite, so the mixer and its channels are shared by the tests. The
    // driver has to be chosen before Initialize opens the audio device; the dummy driver needs no
    // sound hardware.
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        AudioSystem::Install();
        ASSERT_TRUE(AudioSystem::Initialize());
    }

    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tivra_audio_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        engine::Resources::SetRoot(dir_);
        // The master volume is static and would otherwise carry over from a test that changed it.
        AudioListener::SetVolume(1);
    }
    void TearDown() override {
        engine::Resources::SetRoot({});
        fs::remove_all(dir_);
    }

    // A clip at the mixer's own rate, so its length is exact.
    std::shared_ptr<AudioClip> MakeClip(const std::string& name, double seconds) {
        // Half a second becomes 22050 mono samples. The file goes under Sounds, and the clip is
        // then loaded by its name relative to the root, without the extension.
        audio_test::WriteWav(dir_ / "Sounds" / (name + ".wav"), static_cast<int>(seconds * 44100), 44100, 1);
        return AudioClip::Load("Sounds/" + name);
    }
    // Accepts a null clip, which the test of sources that cannot play relies on.
    AudioSource* MakeSource(const std::string& name, std::shared_ptr<AudioClip> clip) {
        auto* source = GameObject::Create(name)->AddComponent<AudioSource>();
        source->SetClip(std::move(clip));
        return source;
    }

    testing_support::FramePump pump;
    fs::path dir_;
};

TEST_F(AudioTest, ClipsLoadByNameWithTheirLength) {
    struct Case {
        int frames, frequency, channels;
        double seconds;
    };
    // The length is frames over frequency, whatever the number of channels: 11025 stereo frames at
    // 22050 Hz last 0.5 s.
    const std::vector<Case> cases = {{44100, 44100, 1, 1.0}, {11025, 22050, 2, 0.5}, {4410, 44100, 2, 0.1}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const std::string name = "clip" + std::to_string(i);
        audio_test::WriteWav(dir_ / (name + ".wav"), c.frames, c.frequency, c.channels);
        auto clip = AudioClip::Load(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->GetName(), name);
        EXPECT_NEAR(clip->length(), c.seconds, 1e-3) << name;
    }

    testing_support::CapturingConsole console;
    EXPECT_EQ(AudioClip::Load("missing"), nullptr);
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "missing"));
}

TEST_F(AudioTest, APlayEndsAfterTheClipLengthOverThePitch) {
    struct Case {
        float pitch;
        int frames;  // 1/60 s frames until the 0.5 s clip ends
    };
    // The time is the clip length over the pitch: 0.5 s at pitch 2 takes 0.25 s, or 15 frames, and
    // at pitch 0.5 it takes 1 s, or 60 frames.
    for (const Case c : {Case{1, 30}, Case{2, 15}, Case{0.5f, 60}}) {
        AudioSource* source = MakeSource("source", MakeClip("blip", 0.5));
        source->SetPitch(c.pitch);
        source->Play();
        ASSERT_TRUE(source->isPlaying());
        ASSERT_GE(source->channel(), 0);
        EXPECT_EQ(Mix_Playing(source->channel()), 1);
        // Stops one frame short, so the two checks pin the end to a single frame.
        pump.Frames(c.frames - 1);
        EXPECT_TRUE(source->isPlaying()) << "pitch " << c.pitch;
        pump.Frame();
        EXPECT_FALSE(source->isPlaying()) << "pitch " << c.pitch;
        // The source still knows its channel after the end, and the mixer must have been halted on
        // it as well, since the end is timed by the pumped clock and not by the mixer.
        EXPECT_EQ(Mix_Playing(source->channel()), 0);
        engine::Destroy(source->gameObject());
        pump.Frame();
    }
}

TEST_F(AudioTest, APitchChangeAppliesToTheRestOfThePlay) {
    AudioSource* source = MakeSource("source", MakeClip("one", 1.0));
    source->Play();
    pump.Frames(15);  // 0.25 s at pitch 1
    source->SetPitch(0.5f);
    // The time is a position in the clip, so a new pitch must not rescale the part already played.
    EXPECT_NEAR(source->time(), 0.25, 1e-6);
    // The full 1.5 s would be 90 frames, so after 89 the source must still be playing.
    pump.Frames(89);  // the other 0.75 s of the clip take 1.5 s
    EXPECT_TRUE(source->isPlaying());
    pump.Frame();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, ALoopPlaysOnUntilStopped) {
    AudioSource* source = MakeSource("music", MakeClip("bgm", 0.5));
    source->SetLoop(true);
    source->Play();
    // Three rounds of 0.5 s and 0.1 s of a fourth, so the position below must have wrapped.
    pump.Seconds(1.6);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_LT(source->time(), 0.5);
    EXPECT_EQ(Mix_Playing(source->channel()), 1);

    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(Mix_Playing(source->channel()), 0);
    EXPECT_DOUBLE_EQ(source->time(), 0);

    source->Play();  // a stopped source starts again from the beginning
    pump.Frame();
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioTest, SourcesThatCannotPlaySayWhy) {
    testing_support::CapturingConsole console;
    AudioSource* empty = MakeSource("empty", nullptr);
    empty->Play();
    EXPECT_FALSE(empty->isPlaying());
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "no clip"));

    AudioSource* asleep = MakeSource("asleep", MakeClip("blip", 0.5));
    // Made inactive before Play, so the call is refused with a warning; the last case deactivates
    // a source that is already playing.
    asleep->gameObject()->SetActive(false);
    asleep->Play();
    EXPECT_FALSE(asleep->isPlaying());
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "disabled"));

    // Deactivating a playing source stops it.
    AudioSource* playing = MakeSource("playing", asleep->clip());
    playing->Play();
    playing->gameObject()->SetActive(false);
    EXPECT_FALSE(playing->isPlaying());
}

TEST_F(AudioTest, EverySourceGetsItsOwnChannelAndTheMixerGrows) {
    auto clip = MakeClip("blip", 0.5);
    // Read at run time because the mixer is shared by the suite and earlier tests may have made it
    // grow.
    const int before = AudioSystem::channelCount();
    std::vector<AudioSource*> sources;
    std::set<int> channels;
    // Four more sources than there are channels, all playing at once, force the mixer to add some.
    for (int i = 0; i < before + 4; ++i) {
        sources.push_back(MakeSource("s" + std::to_string(i), clip));
        sources.back()->Play();
        channels.insert(sources.back()->channel());
    }
    // The set drops duplicates, so equal sizes mean that no two sources share a channel. The next
    // check rules out -1, the value of a source without one.
    EXPECT_EQ(channels.size(), sources.size());
    EXPECT_FALSE(channels.count(-1));
    EXPECT_GE(AudioSystem::channelCount(), before + 4);
    for (AudioSource* s : sources) EXPECT_EQ(Mix_Playing(s->channel()), 1);

    // A destroyed source's channel goes to the next new source.
    const int freed = sources[2]->channel();
    engine::Destroy(sources[2]->gameObject());
    // The channel is free only once the destroy has gone through, so a frame has to pass before
    // the next source plays.
    pump.Frame();
    AudioSource* next = MakeSource("next", clip);
    next->Play();
    EXPECT_EQ(next->channel(), freed);
}

TEST_F(AudioTest, TheMasterVolumeScalesEveryChannel) {
    auto clip = MakeClip("blip", 0.5);
    AudioSource* a = MakeSource("a", clip);
    AudioSource* b = MakeSource("b", clip);
    a->SetVolume(0.5f);
    a->Play();
    b->Play();
    // A volume of -1 asks the mixer for the current value without changing it.
    EXPECT_EQ(Mix_Volume(a->channel(), -1), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(Mix_Volume(b->channel(), -1), MIX_MAX_VOLUME);

    // Must reach channels that are already playing. The two volumes multiply: 0.5 times 0.5 leaves
    // a quarter of the maximum for the first source.
    AudioListener::SetVolume(0.5f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
    EXPECT_EQ(Mix_Volume(a->channel(), -1), MIX_MAX_VOLUME / 4);
    EXPECT_EQ(Mix_Volume(b->channel(), -1), MIX_MAX_VOLUME / 2);

    AudioListener::SetVolume(7);  // clamped
    EXPECT_EQ(Mix_Volume(b->channel(), -1), MIX_MAX_VOLUME);
    // Clamped at the lower end too. Passed on as it is, a negative volume would be taken by the
    // mixer as a query and change nothing.
    a->SetVolume(-1);
    EXPECT_EQ(a->volume(), 0);
    EXPECT_EQ(Mix_Volume(a->channel(), -1), 0);
}

TEST_F(AudioTest, AVolumeTweenFadesASource) {
    AudioSource* music = MakeSource("music", MakeClip("bgm", 2.0));
    music->Play();
    // Fades to 0 over 0.5 s, which is 30 frames. With linear easing the volume is half gone after
    // 15.
    engine::Tweens::Volume(music, 0, 0.5f).SetEase(engine::Ease::Linear);
    pump.Frames(15);
    EXPECT_NEAR(music->volume(), 0.5f, 0.02f);
    // The mixer holds volumes as whole numbers, so the comparison leaves a few steps of room.
    EXPECT_NEAR(Mix_Volume(music->channel(), -1), MIX_MAX_VOLUME / 2, 3);
    pump.Frames(15);
    EXPECT_EQ(music->volume(), 0);
    EXPECT_TRUE(music->isPlaying());  // silent, still playing
}

TEST_F(AudioTest, ATemplateSourceLoadsItsClipByNameAndCanPlayOnAwake) {
    // Called only for the file it writes; the template below finds the clip through its name.
    MakeClip("bgm", 1.0);
    auto holder = engine::TemplateRegistry::RegisterTemplate("Music", R"({
        "name": "Music",
        "components": [{"type": "AudioSource",
                        "properties": {"clip": "Sounds/bgm", "loop": true, "volume": 0.25, "playOnAwake": true}}]
    })");
    ASSERT_NE(holder, nullptr);
    GameObject* copy = engine::Instantiate(*holder);
    ASSERT_NE(copy, nullptr);
    auto* source = copy->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->clip(), nullptr);
    EXPECT_EQ(source->clip()->GetName(), "bgm");
    EXPECT_TRUE(source->loop());
    // No Play call and no frame came before this, so the play must have started while the template
    // was being instantiated.
    EXPECT_TRUE(source->isPlaying());
    // A quarter of the maximum holds only at a master volume of 1, which SetUp restores before
    // each test.
    EXPECT_EQ(Mix_Volume(source->channel(), -1), MIX_MAX_VOLUME / 4);
}

}  // namespace
