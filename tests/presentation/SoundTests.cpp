// The sound facade over the packaged clips on the dummy audio driver: the stored switches
// and volumes, source reuse and caps, music changes and their fades, and vibration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/bridge/FakeJavaSide.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/Debugger.h"
#include "platform/native/AndroidRuntime.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"
#include "presentation/sound/Vibration.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::PlayerPrefs;
using TivraModule::KVSound;
using TivraModule::KVSoundHelper;
using TivraModule::Vibration;

// The sound engine, its facade, the vibration object, the preference store and the tween list are
// shared by the whole process, so this fixture resets them on both sides of a test. The pump and
// the console are members and therefore new for each test.
class SoundTest : public ::testing::Test {
  protected:
    // GoogleTest runs this once per suite, and AndroidVibrationTest inherits it, so both calls
    // below happen again when the two suites run in one process.
    static void SetUpTestSuite() {
        // SDL picks its audio driver when audio is opened, so the variable has to be set before
        // Initialize. The final 1 overwrites a value already in the environment; the dummy driver
        // needs no sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine::AudioSystem::Install();
        ASSERT_TRUE(engine::AudioSystem::Initialize());
    }

    void SetUp() override {
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        // Each test starts with an empty store held in memory. Restart leaves it in place, which
        // is how a test tells a stored setting from one that only lived in the facade.
        PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        // Several tests assert on console lines, so the level is opened fully instead of relying
        // on what an earlier test left behind.
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        Reset();
    }
    void TearDown() override {
        Reset();
        engine::Resources::SetRoot({});
    }
    static void Reset() {
        // Tweens are killed before the engine is reset, so that none still running can outlive the
        // objects it animates.
        engine::Tweens::KillAll();
        KVSound::ResetForTests();
        KVSoundHelper::ResetForTests();
        // Desktop and Android tests need different vibration behaviour, so an object made for one
        // test must not be carried into the next.
        Vibration::SetInstance(nullptr);
    }
    // A fresh start of the app over the same preference store.
    static void Restart() {
        // Only the state in memory is dropped here; the preferences stay, so the next read of a
        // switch or volume has to come from the store.
        KVSound::ResetForTests();
        KVSoundHelper::ResetForTests();
    }

    // Asks the engine directly, past the facade, so tests can look at sources that the facade
    // hides. The result is null for an unknown name, and no test keeps the pointer across Restart.
    static KVSound::ClipInfo* Info(const std::string& name) {
        return KVSound::Instance().FindClipInfoByName(name);
    }

    // Fades and clip ends advance by pumped frames, so a test decides exactly how much time has
    // passed.
    testing_support::FramePump pump_;
    // Built before SetUp runs and kept until the test ends, so a check that a line is absent
    // covers everything logged so far.
    testing_support::CapturingConsole console_;
};

TEST_F(SoundTest, PackagedSettingsHoldEveryClipTheCallersUse) {
    KVSoundHelper::EnableSFX();  // first use loads the engine
    std::vector<std::string> names = {"button",       "button_popup",  "button_start", "coin",
                                      "block_cannot", "se_outofmoves", "bgm"};
    for (int i = 1; i <= 6; ++i) names.push_back("merge0" + std::to_string(i));
    // The zero is glued on instead of padded, giving combo01 to combo09. The same rule turns a
    // tenth combo into combo010, the name tried further down.
    for (int i = 1; i <= 9; ++i) names.push_back("combo0" + std::to_string(i));
    for (const auto& name : names) {
        auto* info = Info(name);
        // Has to be an assertion that ends the test, because the next line dereferences the
        // pointer.
        ASSERT_NE(info, nullptr) << name;
        // Catches an entry whose clip exists but holds next to no sound.
        EXPECT_GT(info->clip->length(), 0.05) << name;
    }
    EXPECT_GT(Info("bgm")->clip->length(), 4.0);
    // Must stand before the deliberate miss below, since captured lines stay in the console and
    // would make this check fail.
    EXPECT_FALSE(console_.Contains("Can't_found_audio_clip"));

    // A combo past the ninth names a clip nobody packaged: logged like any miss.
    KVSoundHelper::Play("combo010");
    EXPECT_TRUE(console_.Contains("Can't_found_audio_clip_-_combo010"));
    EXPECT_FALSE(KVSoundHelper::IsPlaying("combo010"));
}

// Pairs a preference key with the facade getter that reads it, so one loop can cover the three
// switches.
struct SwitchCase {
    const char* key;
    bool (*read)();
};

TEST_F(SoundTest, SwitchesAreOnOnlyForAStoredOne) {
    const SwitchCase switches[] = {{KVSoundHelper::EnableSFXKey, &KVSoundHelper::EnableSFX},
                                   {KVSoundHelper::EnableBGMKey, &KVSoundHelper::EnableBGM},
                                   {KVSoundHelper::EnableHapticKey, &KVSoundHelper::EnableHaptic}};
    // Only a missing value or exactly 1 means on. The rows 2 and -3 rule out a plain test for
    // nonzero. As -1 marks "nothing stored" here, a stored -1 cannot be a row.
    const struct {
        int stored;  // -1: nothing stored
        bool on;
    } values[] = {{-1, true}, {1, true}, {0, false}, {2, false}, {-3, false}};
    for (const auto& s : switches) {
        for (const auto& v : values) {
            // Clears the value of the previous round; for the -1 row this is what leaves the key
            // missing.
            PlayerPrefs::DeleteAll();
            if (v.stored != -1) PlayerPrefs::SetInt(s.key, v.stored);
            // Without a restart the getter could answer with the value it loaded in the round
            // before.
            Restart();
            EXPECT_EQ(s.read(), v.on) << s.key << " stored " << v.stored;
        }
    }
}

TEST_F(SoundTest, VolumesDefaultToFullAndSurviveARestart) {
    EXPECT_FLOAT_EQ(KVSoundHelper::VolumeMaster(), 1.0f);
    EXPECT_FLOAT_EQ(KVSoundHelper::VolumeSFX(), 1.0f);
    EXPECT_FLOAT_EQ(KVSoundHelper::VolumeBGM(), 1.0f);

    // The three volumes differ, so a value saved or loaded under the wrong key would show after
    // the restart.
    KVSoundHelper::SetVolumeBGM(0.4f);
    KVSoundHelper::SetVolumeSFX(0.3f);
    KVSoundHelper::SetVolumeMaster(0.6f);
    KVSoundHelper::SetEnableHaptic(false);
    // The master volume goes to the listener and not into each source, which matters for the
    // product checked at the end of this test.
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.6f);
    Restart();
    EXPECT_FLOAT_EQ(KVSoundHelper::VolumeBGM(), 0.4f);
    EXPECT_FLOAT_EQ(KVSoundHelper::VolumeSFX(), 0.3f);
    EXPECT_FLOAT_EQ(KVSoundHelper::VolumeMaster(), 0.6f);
    EXPECT_FALSE(KVSoundHelper::EnableHaptic());
    // The fallback of -1 separates a stored 0 from a key that was never written.
    EXPECT_EQ(PlayerPrefs::GetInt(KVSoundHelper::EnableHapticKey, -1), 0);

    // New effect plays take the current effects volume, scaled by the caller's.
    KVSoundHelper::Play("coin", 0.5f);
    // 0.5 from the caller times the effects volume 0.3 gives 0.15. The master volume 0.6 is left
    // out; with it the source would show 0.09.
    EXPECT_FLOAT_EQ(Info("coin")->GetPlayer(0)->volume(), 0.15f);
}

TEST_F(SoundTest, EffectsOffSilencesPlaysButNotStops) {
    KVSoundHelper::Play("coin", true);
    ASSERT_TRUE(KVSoundHelper::IsPlaying("coin"));
    KVSoundHelper::SetEnableSFX(false);
    EXPECT_EQ(PlayerPrefs::GetInt(KVSoundHelper::EnableSFXKey, -1), 0);

    // Play and PlayOnce are separate ways in, and both have to respect the switch.
    KVSoundHelper::Play("button");
    KVSoundHelper::PlayOnce("button_popup");
    EXPECT_FALSE(KVSoundHelper::IsPlaying("button"));
    EXPECT_FALSE(KVSoundHelper::IsPlaying("button_popup"));
    // Turning effects off leaves a running copy alone, so Stop must keep working while the switch
    // is off, or nothing could end that sound.
    EXPECT_TRUE(KVSoundHelper::IsPlaying("coin"));
    KVSoundHelper::Stop("coin");
    EXPECT_FALSE(KVSoundHelper::IsPlaying("coin"));
}

TEST_F(SoundTest, SourcesGrowUnderTheHolderUnlessCapped) {
    // No time passes between these plays, so no copy can have ended and each one needs a source of
    // its own.
    for (int i = 0; i < 4; ++i) KVSoundHelper::Play("coin");
    auto* coin = Info("coin");
    ASSERT_EQ(coin->sources.size(), 4u);
    engine::GameObject* holder = engine::GameObject::Find("+KVSound");
    ASSERT_NE(holder, nullptr);
    // Source objects are named after the clip with an index from zero, so the fourth is coin_3.
    EXPECT_EQ(coin->sources[3]->gameObject()->GetName(), "coin_3");
    EXPECT_EQ(coin->sources[3]->transform()->parent(), holder->transform());

    KVSoundHelper::SetMaxChannelForClip("merge01", 3);
    auto* merge = Info("merge01");
    // Setting a cap creates the sources at once: three exist before the clip has played at all.
    EXPECT_EQ(merge->sources.size(), 3u);
    for (int i = 0; i < 3; ++i) KVSoundHelper::Play("merge01");
    // All three sources are busy, so this fourth play is dropped with a warning and the list does
    // not grow.
    KVSoundHelper::Play("merge01");
    EXPECT_EQ(merge->sources.size(), 3u);
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning,
                                  "KVSoundHelper : ChannelCount(3) for clip[merge01] exceeded. skipping.."));

    // Once a copy has ended its source is taken again.
    pump_.Seconds(merge->clip->length() + 0.1);
    EXPECT_FALSE(KVSoundHelper::IsPlaying("merge01"));
    KVSoundHelper::Play("merge01");
    EXPECT_EQ(merge->sources.size(), 3u);
    EXPECT_TRUE(KVSoundHelper::IsPlaying("merge01"));
}

TEST_F(SoundTest, ACopyAtVolumeZeroIsSilentButKeepsItsSource) {
    KVSoundHelper::Play("button", 0.0f);
    auto* button = Info("button");
    ASSERT_EQ(button->sources.size(), 1u);
    // The source and the facade disagree on purpose: the source only has to be running, while the
    // facade's IsPlaying also wants it to be audible.
    EXPECT_TRUE(button->sources[0]->isPlaying());
    EXPECT_FALSE(KVSoundHelper::IsPlaying("button"));
    // PlayOnce sees nothing audible and therefore plays. The silent copy still occupies the first
    // source, so the count goes from one to two.
    KVSoundHelper::PlayOnce("button");
    EXPECT_EQ(button->sources.size(), 2u);
    EXPECT_TRUE(KVSoundHelper::IsPlaying("button"));
    KVSoundHelper::PlayOnce("button");  // audible now: nothing
    EXPECT_EQ(button->sources.size(), 2u);
}

// Volume of a clip's first source, or -1 when it does not play.
float Sounding(KVSound::ClipInfo* info) {
    auto* first = info->GetPlayer(0);
    // The value -1 cannot be a volume, so a stopped source stays distinct from one that runs at
    // volume zero. The fade test depends on that difference.
    return first->isPlaying() ? first->volume() : -1.0f;
}

TEST_F(SoundTest, MusicChangeFadesOutPausesThenRampsIn) {
    // A level below full shows that fades start from and return to the music volume and not to 1.
    KVSoundHelper::SetVolumeBGM(0.8f);
    // With the last argument false the clip stands at full music volume immediately, before a
    // single frame is pumped.
    KVSoundHelper::PlayBGM("bgm", 0, true, false);
    auto* bgm = Info("bgm");
    auto* next = Info("merge02");
    ASSERT_FLOAT_EQ(Sounding(bgm), 0.8f);

    // Uses the default arguments, which choose channel 0 and a faded change, so this replaces the
    // clip started above.
    KVSoundHelper::PlayBGM("merge02");
    const double dt = 1.0 / 100.0;
    pump_.Seconds(0.25, dt);
    EXPECT_GT(Sounding(bgm), 0.0f);
    EXPECT_LT(Sounding(bgm), 0.8f);
    pump_.Seconds(0.27, dt);  // past 0.5 s: faded out, in the pause
    // Near zero, and not -1, means the old source is silent but still running at 0.52 s.
    EXPECT_NEAR(Sounding(bgm), 0.0f, 1e-4);
    EXPECT_FALSE(next->GetPlayer(0)->isPlaying());
    pump_.Seconds(0.2, dt);  // 0.72 s: still the pause
    EXPECT_FALSE(next->GetPlayer(0)->isPlaying());
    pump_.Seconds(0.2, dt);  // 0.92 s: the new clip ramps in
    EXPECT_GT(Sounding(next), 0.0f);
    EXPECT_LT(Sounding(next), 0.8f);
    // The old clip keeps running silently under the ramp and is stopped only when the whole change
    // ends.
    EXPECT_TRUE(bgm->GetPlayer(0)->isPlaying());
    pump_.Seconds(0.45, dt);  // 1.37 s: done, the old clip stopped
    EXPECT_FLOAT_EQ(Sounding(next), 0.8f);
    EXPECT_FALSE(bgm->GetPlayer(0)->isPlaying());
    EXPECT_TRUE(KVSound::Instance().IsPlayingBGM(0));
}

TEST_F(SoundTest, AnotherChangeCompletesTheRunningFade) {
    KVSoundHelper::PlayBGM("bgm", 0, true, false);
    KVSoundHelper::PlayBGM("merge02");
    // 0.1 s lies well inside the fade-out of the old clip, so the next call meets a change in
    // progress.
    pump_.Seconds(0.1);
    KVSoundHelper::PlayBGM("merge03", 0, true, false);  // the running fade jumps to its end first
    // No frame is pumped after the call, so these results come from the call itself: the old clip
    // has been stopped as at a normal end, and the clip that was coming in has given way to
    // merge03.
    EXPECT_FALSE(Info("bgm")->GetPlayer(0)->isPlaying());
    EXPECT_FALSE(KVSoundHelper::IsPlaying("merge02"));
    EXPECT_TRUE(KVSoundHelper::IsPlaying("merge03"));
}

TEST_F(SoundTest, SwitchingMusicOffFadesEveryChannelAndBlocksNewMusic) {
    KVSoundHelper::PlayBGM("bgm", 0, true, false);
    // Channels 0 and 2 are filled and 1 is left empty, which shows that a gap does not keep later
    // channels from fading.
    KVSoundHelper::PlayBGM("merge04", 2, true, false);
    KVSoundHelper::SetEnableBGM(false);  // channel 1 is empty: an assertion, then channel 2
    EXPECT_EQ(PlayerPrefs::GetInt(KVSoundHelper::EnableBGMKey, -1), 0);
    pump_.Seconds(0.25);
    // A quarter second in, the music is still audible, so the switch fades it and does not cut it.
    // The next check stands at 0.6 s, after the fade.
    EXPECT_TRUE(KVSoundHelper::IsPlaying("bgm"));
    pump_.Seconds(0.35);
    EXPECT_FALSE(KVSoundHelper::IsPlaying("bgm"));
    EXPECT_FALSE(KVSoundHelper::IsPlaying("merge04"));
    // The facade would also say "not playing" for a source at volume zero, so the source itself is
    // asked whether it really stopped.
    EXPECT_FALSE(Info("bgm")->GetPlayer(0)->isPlaying());

    KVSoundHelper::PlayBGM("bgm");
    // Longer than the full change timed above, which was done by 1.37 s, so a merely delayed start
    // would be noticed.
    pump_.Seconds(1.5);
    EXPECT_FALSE(KVSoundHelper::IsPlaying("bgm"));

    // On again starts nothing by itself; the caller restarts the music.
    KVSoundHelper::SetEnableBGM(true);
    EXPECT_FALSE(KVSoundHelper::IsPlaying("bgm"));
    KVSoundHelper::StopAll();
    KVSoundHelper::PlayBGM("bgm");
    // With no old clip to fade out, the new one is audible by 0.6 s; in a change it has not even
    // started at 0.72 s.
    pump_.Seconds(0.6);
    EXPECT_TRUE(KVSoundHelper::IsPlaying("bgm"));
}

TEST_F(SoundTest, MissingMusicClipLogsAndKeepsTheChannel) {
    KVSoundHelper::PlayBGM("bgm", 0, true, false);
    KVSoundHelper::PlayBGM("nope");
    EXPECT_TRUE(console_.Contains("Can't_found_audio_clip_-_nope"));
    // Two lines are expected for one miss: the general one from the clip lookup and this one from
    // PlayBGM.
    EXPECT_TRUE(console_.Contains("KVSound.PlayBGM fail : clip not found nope"));
    // A failed lookup must leave the channel untouched, so the music that was playing goes on.
    EXPECT_TRUE(KVSound::Instance().IsPlayingBGM(0));
}

TEST_F(SoundTest, MissingSettingsAssetLeavesAnEmptyEngine) {
    // The engine loads its settings on first use, so the root has to move before any sound call in
    // this test.
    engine::Resources::SetRoot(::testing::TempDir());
    KVSoundHelper::Play("button");
    EXPECT_EQ(KVSound::Instance().ClipCount(), 0u);
    EXPECT_FALSE(KVSound::Instance().loaded());
    EXPECT_FALSE(KVSoundHelper::IsPlaying("button"));
}

TEST_F(SoundTest, DesktopVibrationIsSupportedAndOnlyLogs) {
    KVSoundHelper::Vibrate(40, Vibration::IOSVibrationType::LIGHT);
    // On the desktop "supported" does not promise a motor: it is true even though the logged line
    // reports no haptics.
    EXPECT_TRUE(Vibration::Instance().IsHapticSupported());
    EXPECT_TRUE(console_.Contains("Vibrate : no haptics on this device (40 ms"));
}

// Runs the same facade on the Android path, with a fake Java side that records calls and returns
// scripted objects.
class AndroidVibrationTest : public SoundTest {
  protected:
    void SetUp() override {
        // The base goes first because it clears the vibration object; the one made afterwards then
        // meets the fake bridge and the Android flag.
        SoundTest::SetUp();
        side_ = std::make_shared<engine::FakeJavaSide>();
        vibrator_ = side_->NewObject("android.os.Vibrator");
        // Whatever service is asked for, the activity hands out this vibrator, so the test has to
        // check the requested name itself.
        side_->Script(engine::FakeJavaSide::kActivityClass, "getSystemService", engine::JavaValue(vibrator_));
        engine::JavaBridge::Install(side_);
        TivraPlatform::AndroidRuntime::SetRunningOnAndroid(true);
    }
    void TearDown() override {
        // The flag is shared by the process; left on, it would send later desktop tests down the
        // Android path.
        TivraPlatform::AndroidRuntime::SetRunningOnAndroid(false);
        engine::JavaBridge::Install(nullptr);
        SoundTest::TearDown();
    }
    std::shared_ptr<engine::FakeJavaSide> side_;
    engine::JavaHandle vibrator_;
};

TEST_F(AndroidVibrationTest, VibratesThroughTheVibratorServiceWhileHapticsAreOn) {
    KVSoundHelper::Vibrate(25, Vibration::IOSVibrationType::HEAVY);
    auto asked = side_->CallsTo(engine::FakeJavaSide::kActivityClass, "getSystemService");
    ASSERT_EQ(asked.size(), 1u);
    // The string is the value of Android's Context.VIBRATOR_SERVICE.
    EXPECT_EQ(asked[0].args.at(0), engine::JavaValue("vibrator"));
    auto calls = side_->CallsTo("android.os.Vibrator", "vibrate");
    ASSERT_EQ(calls.size(), 1u);
    // Android's vibrate takes its milliseconds as a Java long, so the argument has to arrive as a
    // 64-bit integer.
    EXPECT_EQ(calls[0].args.at(0), engine::JavaValue(std::int64_t{25}));

    KVSoundHelper::SetEnableHaptic(false);
    KVSoundHelper::Vibrate(25, Vibration::IOSVibrationType::HEAVY);
    // The count covers the whole test, so staying at one means the second request never reached
    // Java.
    EXPECT_EQ(side_->CountCalls("android.os.Vibrator", "vibrate"), 1u);
}

TEST_F(AndroidVibrationTest, NoVibratorMeansNoHaptics) {
    // Replaces the answer scripted in SetUp before the facade first asks for the service, as on a
    // device without a vibrator.
    side_->Script(engine::FakeJavaSide::kActivityClass, "getSystemService", engine::JavaValue(nullptr));
    KVSoundHelper::Vibrate(25, Vibration::IOSVibrationType::NONE);
    EXPECT_FALSE(Vibration::Instance().IsHapticSupported());
    EXPECT_EQ(side_->CountCalls("android.os.Vibrator", "vibrate"), 0u);
}

}  // namespace
