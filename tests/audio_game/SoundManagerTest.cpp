// The sound manager: playing by name with its no-overlap and restart rules,
// the wall and interval gates, fades, the "sfx" gate, unknown names, the
// repeating zap, and the one vibration rule.
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "core/Manager.h"
#include "platform/audio/AudioSource.h"
#include "platform/services/Haptics.h"
#include "platform/services/Preferences.h"
#include "support/TestWorld.h"

namespace {

using game::AudioManager;

// Builds a fresh world from the sounds fixture for every test. SetUp loads the scene and runs one
// frame before it takes AudioManager::instance, and the ASSERT there keeps a test body from
// running with a null audio pointer. The tests then call the manager directly, step time through
// w, and judge the result from the source's state or from the records in w.trace.
class SoundManager : public ::testing::Test {
 protected:
  void SetUp() override {
    w.LoadScene("scene.json");
    w.Frames(1);
    audio = AudioManager::instance.get();
    ASSERT_TRUE(audio);
  }
  // Dereferences the look-up unchecked, so pass only names that exist in the fixture scene. For a
  // repeated name it gives the source of the first entry.
  sd::AudioSource& Source(const char* name) { return *audio->Find(name)->source; }
  // Counts the trace records of one sound that carry the given op, meaning the manager call that
  // started it. A refused call adds no record, so the count tells played from ignored. It is a
  // running total since the world began, not since the last check.
  int Played(std::string_view op, std::string_view name) const {
    int n = 0;
    for (const auto* r : w.trace.Of("sound", "name", name))
      if (std::get<std::string>(*r->Find("op")) == op) ++n;
    return n;
  }
  int Haptics(std::string_view type) const { return static_cast<int>(w.trace.Of("haptic", "type", type).size()); }

  sd::test::TestWorld w{sd::test::Fixture("audio_game/fixtures/sounds")};
  AudioManager* audio = nullptr;
};

TEST_F(SoundManager, EachSoundHasItsOwnSourceAndASecondManagerRemovesItself) {
  EXPECT_FALSE(w.scene().Find("SecondAudioManager"));
  // One source per entry, not per name: entries that share a name still need a source each for the
  // sizes to match.
  EXPECT_EQ(audio->gameObject().GetComponents<sd::AudioSource>().size(), audio->sounds.size());
  EXPECT_FLOAT_EQ(Source("Hum").volume, 0.6f);
  // Look-ups take the first entry of a name.
  EXPECT_EQ(audio->Find("Beep"), &audio->sounds[0]);
}

TEST_F(SoundManager, PlayNeverRestartsButPlayDelayDoes) {
  audio->Play("Beep");
  w.Seconds(0.2);
  audio->Play("Beep");
  w.Frames(1);
  // About 0.23 s have played by now. A restart at the second Play would leave only about one
  // frame, 0.03 s.
  EXPECT_GT(Source("Beep").time(), 0.2f) << "a second Play leaves the sound running";
  EXPECT_EQ(Played("Play", "Beep"), 1);

  // Code between frames belongs to the frame to come; a delay of 0 plays on
  // the frame after that one.
  audio->PlayDelay("Beep", 0);
  w.Frames(1);
  EXPECT_EQ(Played("PlayDelay", "Beep"), 0);
  w.Frames(1);
  EXPECT_EQ(Played("PlayDelay", "Beep"), 1);
  // Without a restart the position would be near 0.3 s, so the small bound proves that the sound
  // began again.
  EXPECT_LT(Source("Beep").time(), 0.05f) << "PlayDelay restarts it";
}

TEST_F(SoundManager, PlayDelayWaitsAndSwitchesLoopingOff) {
  audio->PlayLoop("Hum");
  EXPECT_TRUE(Source("Hum").loop);
  // Taken before the call, so the record's time can be compared with the moment of asking rather
  // than with the start of the world.
  const double t0 = w.time();
  audio->PlayDelay("Hum", 0.5f);
  w.Seconds(1.0);
  const auto* r = w.trace.First("sound", "op", "PlayDelay");
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->t - t0, 0.5, 1e-6);
  EXPECT_FALSE(Source("Hum").loop);
  w.Seconds(0.5);
  EXPECT_FALSE(Source("Hum").isPlaying()) << "it ends once, no longer looping";

  // The third argument keeps looping on, in contrast to the default that was just seen to switch
  // it off.
  audio->PlayDelay("Hum", 0, true);
  audio->PlayLoopDelay("Beep", 0.1f);
  w.Seconds(0.2);
  EXPECT_TRUE(Source("Hum").loop);
  EXPECT_TRUE(Source("Beep").loop);
}

TEST_F(SoundManager, WallSoundRearmsTwoTenthsAfterEachCall) {
  // Calls at frames 0, 3 (0.1 s), 8 (0.27 s) and 10 (0.33 s): the first arms
  // again at 0.2 s, the second at 0.3 s.
  const int callFrames[] = {0, 3, 8, 10};
  int frame = 0;
  for (int at : callFrames) {
    w.Frames(at - frame);
    frame = at;
    audio->PlayWall("Thud");
  }
  // The call at 0 s plays and closes the gate, and the one at 0.1 s is refused but still schedules
  // its own re-arm. The call at 0.27 s plays after the first re-arm, and the one at 0.33 s plays
  // thanks to the re-arm at 0.3 s, though only 0.07 s have passed since the last play. If refused
  // calls scheduled nothing, the count would be 2.
  EXPECT_EQ(Played("PlayWall", "Thud"), 3);
  w.Seconds(0.3);
  EXPECT_TRUE(audio->allowWall);
}

// Slots are independent: the second Beep is refused because slot 1 is busy, while Hum plays at
// once in slot 2. No frame passes between the calls, so a slot must be marked busy within the call
// itself. Waiting 0.6 s outlasts the 0.5 s delay and frees slot 1.
TEST_F(SoundManager, IntervalSlotsAreBusyForTheirDelay) {
  audio->PlayInterval("Beep", 0.5f, 1);
  audio->PlayInterval("Beep", 0.5f, 1);
  audio->PlayInterval("Hum", 0.5f, 2);
  EXPECT_EQ(Played("PlayInterval", "Beep"), 1);
  EXPECT_EQ(Played("PlayInterval", "Hum"), 1);
  w.Seconds(0.6);
  audio->PlayInterval("Beep", 0.5f, 1);
  EXPECT_EQ(Played("PlayInterval", "Beep"), 2);
  // A slot outside the five is refused, not indexed.
  audio->PlayInterval("Beep", 0.5f, 5);
  audio->PlayInterval("Beep", 0.5f, -1);
  EXPECT_EQ(Played("PlayInterval", "Beep"), 2);
}

TEST_F(SoundManager, StopFadeSilencesAndFadeInTakesAHundredFrames) {
  audio->PlayLoop("Hum");
  // StopFade mutes but does not stop, which is why FadeInSound can bring the sound back without a
  // new play.
  audio->StopFade("Hum");
  EXPECT_TRUE(Source("Hum").isPlaying());
  EXPECT_EQ(Source("Hum").volume, 0.0f);
  audio->FadeInSound("Hum");
  w.Frames(51);  // the call belongs to the first of these frames
  // 51 frames give 50 steps of 0.01, because the call's own frame adds nothing.
  EXPECT_NEAR(Source("Hum").volume, 0.5f, 1e-4);
  w.Frames(50);
  // Adding 0.01f a hundred times in float falls just short of 1. The float comparison allows 4
  // units in the last place, so an exact 1 would fail here. The entry's own volume is written
  // along with the source's.
  EXPECT_FLOAT_EQ(Source("Hum").volume, 0.9999993f);
  EXPECT_FLOAT_EQ(audio->Find("Hum")->volume, 0.9999993f);
  w.Frames(5);
  EXPECT_FLOAT_EQ(Source("Hum").volume, 0.9999993f) << "the fade ends just below 1";
  EXPECT_TRUE(Source("Hum").isPlaying());
}

// ResetRev leaves isRevving true, so High has nothing to switch until Med has cleared the flag.
// RevChange drives the same flag from a number: 0.05 clears it and 0.5 sets it.
TEST_F(SoundManager, RevSoundsSwitchOnlyFromTheRightState) {
  audio->ResetRev();  // as every level setup does
  audio->ProcessRev("High");
  EXPECT_TRUE(audio->isRevving) << "High does nothing while revving";
  audio->ProcessRev("Med");
  EXPECT_FALSE(audio->isRevving);
  audio->ProcessRev("High");
  EXPECT_TRUE(audio->isRevving);
  audio->RevChange(0.05f);
  EXPECT_FALSE(audio->isRevving);
  audio->RevChange(0.5f);
  EXPECT_TRUE(audio->isRevving);
}

TEST_F(SoundManager, SfxOffGatesPlaysButNotStopsAndADelayedPlayKeepsItsWord) {
  audio->PlayLoop("Hum");
  audio->PlayDelay("Beep", 0.2f);
  // Set after the loop and the delayed play were asked for, so both must survive it. The setting
  // is read when a play is requested, not when its delay runs out.
  sd::PlayerPrefs::SetInt("sfx", 0);
  audio->Play("Thud");
  audio->PlayOneShot("Thud");
  audio->PlayWall("Thud");
  audio->PlayInterval("Thud", 0.1f, 0);
  audio->Zapping();
  w.Seconds(0.3);
  EXPECT_EQ(w.trace.Of("sound", "name", "Thud").size(), 0u);
  EXPECT_FALSE(audio->isZapping);
  EXPECT_EQ(Played("PlayDelay", "Beep"), 1) << "asked while sfx was 1";
  EXPECT_TRUE(audio->IsPlaying("Hum"));
  // Stopping has to work with sfx at 0, or a loop started earlier could not be silenced.
  audio->Stop("Hum");
  EXPECT_FALSE(audio->IsPlaying("Hum"));
}

TEST_F(SoundManager, UnknownNameIsAWarningNamingItAndNothingElse) {
  audio->Play("NoSuchSound");
  audio->PlayDelay("NoSuchSound", 0);
  audio->PlayLoop("NoSuchSound");
  audio->PlayOneShot("NoSuchSound");
  audio->PlayWall("NoSuchSound");
  audio->FadeInSound("NoSuchSound");
  audio->StopFade("NoSuchSound");
  audio->Stop("NoSuchSound");
  EXPECT_FALSE(audio->IsPlaying("NoSuchSound"));
  audio->Play("beep");  // names are case-sensitive
  // Gives the delayed play and the fade time to run, so that a late effect would show up too. The
  // total below covers every name, so it also catches "beep" being matched to "Beep".
  w.Frames(3);
  EXPECT_EQ(w.trace.Of("sound").size(), 0u);
  bool named = false;
  for (const auto& line : w.Logs()) named = named || line.find("\"NoSuchSound\"") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST_F(SoundManager, ZappingRepeatsUntilKilledWithALightHapticEachTime) {
  audio->Zapping();
  audio->Zapping();  // already running
  w.Frames(7);       // the call belongs to the first of these frames
  // Seven frames less the call's own make six repeats. If the second Zapping had started another
  // run, there would be more.
  EXPECT_EQ(Played("Zapping", "Zapping"), 6) << "one repeat per frame until ChangeZap";
  EXPECT_EQ(Haptics("light"), 6);
  audio->ChangeZap(15);  // at the reference distance: 0.5 s
  EXPECT_FLOAT_EQ(audio->zapTime, 0.5f);
  // Shorter distances shorten the interval only down to the floor of 0.25 s.
  audio->ChangeZap(1);
  EXPECT_FLOAT_EQ(audio->zapTime, 0.25f) << "never faster than 0.25 s";
  audio->KillZapping();
  w.Seconds(1.0);
  // Allows one more play after the six already counted, but no continued repeating: at 0.25 s
  // intervals, a full second would add several.
  EXPECT_LE(Played("Zapping", "Zapping"), 7);
  EXPECT_FALSE(audio->isZapping);
}

TEST_F(SoundManager, VibrationRule) {
  struct Case {
    int vibe, config;
    bool vibrates;
  };
  // Vibration needs vibe to be exactly 1 and config to be 0 or 1. The value 2 for vibe counts as
  // off, not as merely non-zero.
  const Case cases[] = {{1, 0, true}, {1, 1, true}, {1, 2, false}, {1, -1, false}, {0, 0, false}, {2, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vibe " << c.vibe << " config " << c.config);
    sd::PlayerPrefs::SetInt("vibe", c.vibe);
    game::Manager::instance->vibeConfig = c.config;
    // The trace keeps the records of earlier cases, so each case compares against its own starting
    // count.
    const int before = Haptics("success");
    EXPECT_EQ(AudioManager::CanVibrate(), c.vibrates);
    AudioManager::Vibrate(sd::HapticType::Success);
    EXPECT_EQ(Haptics("success") - before, c.vibrates ? 1 : 0);
  }
  // Sites that name a kind per style.
  sd::PlayerPrefs::SetInt("vibe", 1);
  // The table's last case left vibe at 2, hence the set to 1 just above. With two kinds given,
  // vibeConfig 0 picks the first and 1 the second, so each call adds one record of a different
  // type.
  game::Manager::instance->vibeConfig = 0;
  AudioManager::Vibrate(sd::HapticType::Light, sd::HapticType::Selection);
  game::Manager::instance->vibeConfig = 1;
  AudioManager::Vibrate(sd::HapticType::Light, sd::HapticType::Selection);
  EXPECT_EQ(Haptics("light"), 1);
  EXPECT_EQ(Haptics("selection"), 1);
}

}  // namespace
