#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/assets/AssetDatabase.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "support/TestWorld.h"

using namespace sd;

namespace {

std::shared_ptr<AudioClip> Constant(float value, int samples, int rate = 22050) {
  auto c = std::make_shared<AudioClip>();
  c->name = "dc";
  c->sampleRate = rate;
  c->samples.assign(size_t(samples), value);
  return c;
}

int ZeroCrossings(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int n = 0;
  to = std::min(to, s.size());
  for (size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n;
}

struct AudioTest : ::testing::Test {
  test::TestWorld w;
  AudioSource* Source(std::shared_ptr<AudioClip> clip) {
    auto* s = w.scene().CreateObject("Speaker")->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    return s;
  }
  AudioSystem& system() { return w.engine().Get<AudioSystem>(); }
};

// Little-endian WAV bytes for tests: a header and raw sample bytes.
std::vector<uint8_t> Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                         const std::vector<uint8_t>& data, bool extensible = false, int64_t declaredData = -1) {
  std::vector<uint8_t> out;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
  };
  tag("RIFF");
  put32(0);
  tag("WAVE");
  tag("LIST");  // an unrelated chunk first, as editors write
  put32(3);
  out.insert(out.end(), {1, 2, 3, 0});
  tag("fmt ");
  put32(extensible ? 40 : 16);
  put16(extensible ? 0xFFFE : format);
  put16(channels);
  put32(rate);
  put32(rate * channels * bits / 8);
  put16(uint16_t(channels * bits / 8));
  put16(bits);
  if (extensible) {
    put16(22);
    put16(bits);
    put32(0);
    put16(format);
    for (int i = 0; i < 14; ++i) out.push_back(0);
  }
  tag("data");
  put32(declaredData >= 0 ? uint32_t(declaredData) : uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> Bytes16(std::initializer_list<int16_t> v) {
  std::vector<uint8_t> b;
  for (int16_t s : v) b.push_back(uint8_t(uint16_t(s))), b.push_back(uint8_t(uint16_t(s) >> 8));
  return b;
}

std::vector<uint8_t> BytesF(std::initializer_list<float> v) {
  std::vector<uint8_t> b;
  for (float f : v) {
    uint8_t raw[4];
    std::memcpy(raw, &f, 4);
    b.insert(b.end(), raw, raw + 4);
  }
  return b;
}

}  // namespace

// ------------------------------------------------------------------ clips

TEST(AudioClip, RecipesSoundAtTheirPitchLengthAndEnvelope) {
  struct Case {
    const char* recipe;
    float length;
    int crossings;  // zero crossings over the whole clip
  };
  const Case cases[] = {
      {R"({"wave": "sine", "pitch": 441, "length": 0.1})", 0.1f, 88},
      {R"({"wave": "square", "pitch": 100, "length": 0.5})", 0.5f, 100},
      {R"({"wave": "sine", "pitch": 220, "length": 0.2, "steps": [0, 12], "stepLength": 0.1})", 0.2f, 132},
      {R"({"layers": [{"wave": "triangle", "pitch": 200, "length": 0.1}, {"wave": "sine", "pitch": 200, "start": 0.1, "length": 0.1}]})",
       0.2f, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    const AudioClip clip = Synthesize(ParseRecipe(Json::parse(c.recipe), "test"), "t", 22050);
    EXPECT_NEAR(clip.length(), c.length, 1e-3);
    EXPECT_NEAR(ZeroCrossings(clip.samples), c.crossings, 3);
    float peak = 0;
    for (float s : clip.samples) peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.2f);                             // clips come out at one loudness: a square's peak is its RMS
    EXPECT_LT(std::abs(clip.samples.front()), 0.05f);  // attack and release keep the ends quiet
    EXPECT_LT(std::abs(clip.samples.back()), 0.05f);
  }

  // A sweep upwards crosses zero more often in its second half.
  const AudioClip sweep =
      Synthesize(ParseRecipe(Json::parse(R"({"pitch": 200, "endPitch": 800, "length": 0.4})"), "t"), "s");
  const size_t half = sweep.samples.size() / 2;
  EXPECT_GT(ZeroCrossings(sweep.samples, half), 2 * ZeroCrossings(sweep.samples, 0, half) - 10);
  // Noise is the same every time: a sound never depends on the run.
  const char* noise = R"({"wave": "noise", "length": 0.05, "lowpass": 2000})";
  EXPECT_EQ(Synthesize(ParseRecipe(Json::parse(noise), "t"), "n").samples,
            Synthesize(ParseRecipe(Json::parse(noise), "t"), "n").samples);
}

namespace {

AudioClip Make(const char* recipe) { return Synthesize(ParseRecipe(Json::parse(recipe), "test"), "t", 22050); }

// Mean square of samples [from, to).
double Energy(const std::vector<float>& s, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) e += double(s[i]) * s[i];
  return e / double(std::max<size_t>(1, to - from));
}

}  // namespace

TEST(AudioClip, FiltersModulatorsAndCopiesShapeTheSound) {
  // A band keeps the noise near its middle: it crosses zero about twice per
  // period of the band's frequency (a little more: the skirts are gentle);
  // the two one-pole filters pull it down or up.
  struct Band {
    const char* recipe;
    float lo, hi;  // zero crossings per second
  };
  const Band bands[] = {
      {R"({"wave": "noise", "length": 1, "bandpass": 1000, "q": 8})", 1800, 2600},
      {R"({"wave": "noise", "length": 1, "bandpass": 300, "q": 8})", 500, 1000},
      {R"({"wave": "noise", "length": 1, "lowpass": 200})", 0, 3000},
      {R"({"wave": "noise", "length": 1, "highpass": 5000})", 9000, 22050},
  };
  for (const Band& b : bands) {
    SCOPED_TRACE(b.recipe);
    const AudioClip c = Make(b.recipe);
    const float rate = float(ZeroCrossings(c.samples));
    EXPECT_GE(rate, b.lo);
    EXPECT_LE(rate, b.hi);
  }
  // A swept band moves: the end is brighter than the start.
  const AudioClip swept = Make(R"({"wave": "noise", "length": 1, "bandpass": 300, "endBandpass": 3000, "q": 6})");
  EXPECT_GT(ZeroCrossings(swept.samples, 16000), 3 * ZeroCrossings(swept.samples, 0, 6000));

  // FM: no index is the plain tone; a deep one adds far more crossings; a
  // falling index leaves the tone pure at the end.
  const char* plain = R"({"pitch": 200, "length": 0.5})";
  EXPECT_EQ(Make(plain).samples, Make(R"({"pitch": 200, "length": 0.5, "fmRatio": 1, "fmIndex": 0})").samples);
  const AudioClip fm = Make(R"({"pitch": 200, "length": 0.5, "fmRatio": 1, "fmIndex": 6, "fmEndIndex": 0})");
  EXPECT_GT(ZeroCrossings(fm.samples, 0, 2205), 2 * ZeroCrossings(Make(plain).samples, 0, 2205));
  EXPECT_NEAR(ZeroCrossings(fm.samples, 9000, 11025), ZeroCrossings(Make(plain).samples, 9000, 11025), 2);

  // Tremolo dips the level at its rate: 10 Hz is loud at 0 s, silent at 0.05 s.
  const AudioClip trem =
      Make(R"({"pitch": 1000, "length": 0.5, "attack": 0, "release": 0, "tremoloRate": 10, "tremoloDepth": 1})");
  EXPECT_GT(Energy(trem.samples, 2205, 2426), 50 * Energy(trem.samples, 1047, 1158));

  // A steep curve makes a struck decay fall away sooner than a straight one.
  const AudioClip straight = Make(R"({"pitch": 500, "length": 0.4, "attack": 0, "decay": 0.4, "sustain": 0})");
  const AudioClip struck =
      Make(R"({"pitch": 500, "length": 0.4, "attack": 0, "decay": 0.4, "sustain": 0, "curve": 3})");
  EXPECT_LT(Energy(struck.samples, 4410, 6615) / Energy(struck.samples, 0, 2205),
            0.3 * Energy(straight.samples, 4410, 6615) / Energy(straight.samples, 0, 2205));

  // Copies: four bursts 0.1 s apart, each its own noise, and the recipe's
  // length runs to the last; jitter varies them but the same recipe always
  // sounds the same.
  const char* steps =
      R"({"wave": "noise", "length": 0.03, "attack": 0, "decay": 0.03, "sustain": 0, "repeat": 4, "every": 0.1})";
  const SoundRecipe four = ParseRecipe(Json::parse(steps), "t");
  ASSERT_EQ(four.layers.size(), 4u);
  EXPECT_NEAR(four.length(), 0.33f, 1e-4);
  const AudioClip bursts = Make(steps);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const size_t at = size_t(i) * 2205;
    EXPECT_GT(Energy(bursts.samples, at, at + 300), 100 * Energy(bursts.samples, at + 900, at + 2200));
  }
  EXPECT_NE(std::vector<float>(bursts.samples.begin(), bursts.samples.begin() + 300),
            std::vector<float>(bursts.samples.begin() + 2205, bursts.samples.begin() + 2505));
  const char* jittered =
      R"({"pitch": 800, "length": 0.05, "repeat": 6, "every": 0.06, "pitchJitter": 5, "volumeJitter": 0.5, "timeJitter": 0.01})";
  const SoundRecipe j1 = ParseRecipe(Json::parse(jittered), "t");
  std::set<float> pitches;
  for (const SoundLayer& l : j1.layers) pitches.insert(l.pitch);
  EXPECT_EQ(pitches.size(), 6u);
  for (const SoundLayer& l : j1.layers) {
    EXPECT_GE(l.pitch, 800 * std::exp2(-5 / 12.0f) - 0.01f);
    EXPECT_LE(l.pitch, 800 * std::exp2(5 / 12.0f) + 0.01f);
    EXPECT_GE(l.volume, 0.4f - 1e-5f);
  }
  EXPECT_EQ(Make(jittered).samples, Make(jittered).samples);
}

TEST(AudioClip, EveryClipComesOutAtOneLoudnessWithoutClipping) {
  // Loud, quiet, spiky and short recipes all land on the same loudness;
  // the spiky one's peaks are rounded off below full scale.
  const char* recipes[] = {
      R"({"pitch": 440, "length": 0.5, "volume": 0.05})",
      R"({"wave": "square", "pitch": 440, "length": 0.5, "volume": 1})",
      R"({"layers": [{"wave": "noise", "length": 0.4, "volume": 1}, {"wave": "saw", "pitch": 90, "length": 0.4, "volume": 1},
                     {"wave": "square", "pitch": 130, "length": 0.4, "volume": 1}]})",
      R"({"wave": "noise", "length": 0.3, "attack": 0, "decay": 0.3, "sustain": 0, "curve": 4, "volume": 1})",
      R"({"wave": "sine", "pitch": 2000, "length": 0.06, "volume": 0.2})",
  };
  for (const char* r : recipes) {
    SCOPED_TRACE(r);
    const AudioClip c = Make(r);
    EXPECT_NEAR(ClipLoudness(c), kClipLoudness, 0.02f * kClipLoudness);
    float peak = 0;
    for (float s : c.samples) peak = std::max(peak, std::abs(s));
    EXPECT_LT(peak, 1.0f);
  }
  // A silent recipe stays silent (nothing to scale).
  for (float s : Make(R"({"pitch": 440, "length": 0.1, "volume": 0})").samples) ASSERT_EQ(s, 0.0f);
}

// Loudness is weighed as the ear hears: the same level counts about 4 dB
// more as a bright tone than as a mid one, and a sub-bass rumble counts
// far less (the meters' K curve).
TEST(AudioClip, LoudnessWeighsBrightTonesMoreAndRumbleLess) {
  struct Case {
    float hz, db;  // the weighted level of a sine of RMS 0.2, relative to 0.2
  } cases[] = {{100, -1.1f}, {1000, 0.7f}, {5000, 4.0f}, {20, -13.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    AudioClip tone;
    tone.sampleRate = 44100;
    for (int i = 0; i < 44100; ++i)
      tone.samples.push_back(0.2f * std::sqrt(2.0f) * std::sin(2 * kPi * c.hz * float(i) / 44100));
    EXPECT_NEAR(20 * std::log10(ClipLoudness(tone) / 0.2f), c.db, 0.4f);
  }
}

TEST(AudioClip, BadRecipesSayWhereAndWhy) {
  struct Case {
    const char* recipe;
    const char* expect;
  };
  const Case cases[] = {
      {R"({"wave": "sqare"})", "/wave: unknown waveform \"sqare\""},
      {R"({"pich": 440})", "unknown field \"pich\""},
      {R"({"pitch": -5})", "/pitch: must be from 1"},
      {R"({"length": "long"})", "/length: expected a number"},
      {R"({"layers": []})", "/layers: expected a list"},
      {R"({"layers": [{"wave": "saw"}, 3]})", "/layers/1"},
      {R"([1, 2])", "a sound layer is an object"},
      {R"({"repeat": 2.5})", "/repeat: expected a whole number"},
      {R"({"repeat": 500})", "/repeat: must be from 1 to 64"},
      {R"({"repeat": 40, "every": 1})", "/every: the copies would run past 10 s"},
      {R"({"layers": [{"repeat": 64}, {"repeat": 64}, {"repeat": 64}, {"repeat": 64}, {"repeat": 2}]})",
       "/layers/4: a recipe holds at most 256"},
      {R"({"endBandpass": 900})", "/endBandpass: sweeps a band"},
      {R"({"q": 0})", "/q: must be from 0.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    try {
      ParseRecipe(Json::parse(c.recipe), "sounds.json at /X");
      ADD_FAILURE() << "parsed";
    } catch (const AudioFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("sounds.json at /X", 0), 0u) << e.what();
    }
  }
}

TEST(AudioClip, WavFilesOfEachSampleKindReadAsMono) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<float> expect;
  };
  const Case cases[] = {
      {"16-bit mono", Wav(1, 1, 8000, 16, Bytes16({0, 16384, -32768})), {0, 0.5f, -1}},
      {"16-bit stereo mixed", Wav(1, 2, 8000, 16, Bytes16({16384, -16384, 32767, 32767})), {0, 32767 / 32768.0f}},
      {"8-bit mono", Wav(1, 1, 8000, 8, {128, 255, 0}), {0, 127 / 128.0f, -1}},
      {"float stereo", Wav(3, 2, 8000, 32, BytesF({0.5f, 0.25f, -1, 1})), {0.375f, 0}},
      {"extensible float", Wav(3, 1, 8000, 32, BytesF({0.75f}), true), {0.75f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AudioClip clip = ParseWav(c.file, "x.wav");
    EXPECT_EQ(clip.sampleRate, 8000);
    ASSERT_EQ(clip.samples.size(), c.expect.size());
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_NEAR(clip.samples[i], c.expect[i], 1e-6);
  }
  // Our own writer reads back.
  const AudioClip tone = Synthesize(ParseRecipe(Json::parse(R"({"pitch": 300, "length": 0.05})"), "t"), "tone");
  const AudioClip back = ParseWav(EncodeWav16(tone), "tone.wav");
  ASSERT_EQ(back.samples.size(), tone.samples.size());
  for (size_t i = 0; i < tone.samples.size(); ++i) ASSERT_NEAR(back.samples[i], tone.samples[i], 1e-4);
}

TEST(AudioClip, BrokenWavFilesGiveAClearError) {
  std::vector<uint8_t> noData = Wav(1, 1, 8000, 16, {});
  noData.resize(noData.size() - 8);  // the data chunk's header gone
  const std::vector<uint8_t> good = Wav(1, 1, 8000, 16, Bytes16({1, 2, 3, 4}));
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* expect;
  };
  const Case cases[] = {
      {"empty", {}, "RIFF/WAVE header"},
      {"not a wav", std::vector<uint8_t>(good.begin(), good.begin() + 8), "RIFF/WAVE header"},
      {"no data chunk", noData, "no data chunk"},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3), "cut short"},
      {"12 bit", Wav(1, 1, 8000, 12, Bytes16({1})), "not supported"},
      {"mu-law", Wav(7, 1, 8000, 8, {1, 2}), "format 7"},
      {"no channels", Wav(1, 0, 8000, 16, Bytes16({1})), "0 channels"},
      {"no samples", Wav(1, 1, 8000, 16, {}), "no samples"},
      {"half a frame", Wav(1, 1, 8000, 16, {1, 2, 3}), "whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseWav(c.file, "bad.wav");
      ADD_FAILURE() << "parsed";
    } catch (const AudioFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.wav"), std::string::npos) << e.what();
    }
  }
}

TEST(AudioClip, ClipNamesLoadWavFilesAndRecipesFromContent) {
  test::TempFolder content;
  test::WriteFile(content / "sounds.json", R"({ "Beep": {"pitch": 880, "length": 0.1}, "Bad": {"wave": "hum"} })");
  const std::vector<uint8_t> wav = Wav(1, 1, 11025, 16, Bytes16({100, 200, 300}));
  test::WriteFile(content / "beep.wav", std::string(wav.begin(), wav.end()));
  test::WriteFile(content / "broken.wav", "RIFF....WAVEjunk");
  test::TestWorld w(content.path());
  AssetDatabase& db = w.engine().assets();

  auto beep = db.Get<AudioClip>("Beep");
  EXPECT_NEAR(beep->length(), 0.1f, 1e-3);
  EXPECT_EQ(db.Get<AudioClip>("Beep"), beep);  // made once
  // Its length is known at once; its samples are made when first needed,
  // and they are the recipe's.
  const AudioClip made =
      Synthesize(ParseRecipe(nlohmann::json::parse(R"({"pitch": 880, "length": 0.1})"), "t"), "Beep");
  EXPECT_TRUE(beep->samples.empty());
  EXPECT_EQ(beep->sampleCount(), made.sampleCount());
  beep->Render();
  EXPECT_EQ(beep->samples, made.samples);
  auto file = db.Get<AudioClip>("beep.wav");
  EXPECT_EQ(file->sampleRate, 11025);
  EXPECT_EQ(file->sampleCount(), 3);

  struct Case {
    const char* name;
    const char* expect;
  };
  const Case cases[] = {
      {"Honk", "unknown clip \"Honk\""}, {"Bad", "unknown waveform \"hum\""},  {"broken.wav", "no fmt chunk"},
      {"missing.wav", "cannot read"},    {"../outside.wav", "leaves content"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      db.Get<AudioClip>(c.name);
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
  }
}

TEST(AudioClip, EveryNamedSoundOfTheGameIsInTheContentAndLoads) {
  const char* names[] = {"AllMatched2048", "AllRings",     "Bonus2",        "BonusHit",        "BonusHitKnock",
                         "BurstBeachball", "Click",        "ColorChoose",   "Confetti",        "DestructGlass",
                         "Failed",         "FinishLine",   "GemPickup",     "Glass",           "GroundLand",
                         "HatchUnveil",    "Honk",         "IdleRev",       "LaserCutLoop",    "LevelUp",
                         "LoseBlock",      "MatchBlock",   "NewBest",       "NewZone",         "PassBarrier",
                         "PencilPickup",   "PickupObj",    "PickupPpl",     "PickupShape",     "RestCell",
                         "Restart",        "Rev2",         "Ring",          "ShootObj",        "Skip",
                         "Star",           "StarVoiceWee", "StarVoiceYell", "StarVoiceYippee", "UnloadShape",
                         "WallSmash",      "Zap",          "Zapping"};
  test::TestWorld w(std::filesystem::path(STACKDASH_SOURCE_DIR) / "content");
  AssetDatabase& db = w.engine().assets();
  for (const char* n : names) {
    SCOPED_TRACE(n);
    std::shared_ptr<AudioClip> clip;
    ASSERT_NO_THROW(clip = db.Get<AudioClip>(n));
    EXPECT_GT(clip->length(), 0.02f);
    EXPECT_LT(clip->length(), 1.5f);
    clip->Render();
    float peak = 0;
    for (float s : clip->samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(peak, 1.0f);
    // One loudness for all: a player never reaches for the volume between two sounds.
    const float loud = ClipLoudness(*clip);
    EXPECT_GT(loud, kClipLoudness * 0.84f);  // within 1.5 dB
    EXPECT_LT(loud, kClipLoudness * 1.19f);
  }
  // The looping sounds join without a click: the jump from the last sample
  // to the first is no bigger than the biggest step inside the clip.
  for (const char* n : {"IdleRev", "Rev2", "LaserCutLoop"}) {
    SCOPED_TRACE(n);
    const auto& s = db.Get<AudioClip>(n)->samples;  // made above
    float biggest = 0;
    for (size_t i = 1; i < s.size(); ++i) biggest = std::max(biggest, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), biggest * 1.01f);
  }
}

// ------------------------------------------------------------------ sources

TEST_F(AudioTest, IsPlayingFollowsTheClockTheClipLengthAndThePitch) {
  struct Case {
    float pitch;
    int framesPlaying;  // a 0.1 s clip at 30 frames per second
  };
  const Case cases[] = {{1, 3}, {2, 2}, {0.5f, 6}, {0.25f, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    AudioSource* s = Source(Constant(0.1f, 2205));
    s->pitch = c.pitch;
    s->Play();
    int frames = 0;
    while (s->isPlaying() && frames < 100) {
      w.Frames(1);
      ++frames;
    }
    EXPECT_EQ(frames, c.framesPlaying);
  }
}

TEST_F(AudioTest, LoopsPlayUntilStoppedAndPlayRestarts) {
  AudioSource* s = Source(Constant(0.1f, 2205));
  s->loop = true;
  s->Play();
  w.Seconds(3);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_LE(s->time(), 0.1f);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());

  // Play on a playing source starts it over.
  s->loop = false;
  s->clip = Constant(0.1f, 22050);
  s->Play();
  w.Frames(15);
  EXPECT_NEAR(s->time(), 0.5f, 1e-4);
  s->Play();
  EXPECT_EQ(s->time(), 0);
  // Switching looping off lets a loop run out.
  s->loop = true;
  w.Seconds(1.2);
  EXPECT_TRUE(s->isPlaying());
  s->loop = false;
  w.Seconds(1.0);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, OneShotsOverlapAndEndByThemselves) {
  AudioSource* s = Source(Constant(0.1f, 22050));
  s->loop = true;
  s->Play();
  s->PlayOneShot(Constant(0.2f, 2205));
  w.Frames(1);
  s->PlayOneShot(Constant(0.2f, 2205));
  EXPECT_EQ(s->oneShotCount(), 2);
  EXPECT_TRUE(s->isPlaying());
  w.Frames(2);
  EXPECT_EQ(s->oneShotCount(), 1);
  w.Frames(1);
  EXPECT_EQ(s->oneShotCount(), 0);
  EXPECT_TRUE(s->isPlaying());  // the loop goes on

  // A one-shot alone does not count as playing; Stop ends it too.
  AudioSource* quiet = Source(Constant(0.1f, 22050));
  quiet->PlayOneShot(quiet->clip, 0.5f);
  EXPECT_FALSE(quiet->isPlaying());
  EXPECT_EQ(quiet->oneShotCount(), 1);
  quiet->Stop();
  EXPECT_EQ(quiet->oneShotCount(), 0);
}

TEST_F(AudioTest, HiddenSourcesStopAndRefuseToPlay) {
  AudioSource* s = Source(Constant(0.1f, 22050));
  s->Play();
  s->gameObject().SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_NE(w.Logs().back().find("inactive"), std::string::npos);
  s->gameObject().SetActive(true);
  s->clip = nullptr;
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_NE(w.Logs().back().find("without a clip"), std::string::npos);
}

// ------------------------------------------------------------------ mixer

TEST_F(AudioTest, MixerSumsVoicesAndLimitsTheResult) {
  Mixer mixer(22050, 2);
  std::vector<float> out;
  AudioSource* a = Source(Constant(0.3f, 22050));
  AudioSource* b = Source(Constant(0.4f, 3 * 22050));
  a->Play();
  b->Play();
  mixer.Render(system(), out, 64);
  ASSERT_EQ(out.size(), 128u);
  for (float v : out) ASSERT_NEAR(v, 0.7f, 1e-6);

  a->clip = Constant(0.7f, 22050);
  a->Play();
  mixer.Render(system(), out, 64);
  for (float v : out) ASSERT_LT(v, Limiter::kCeiling);  // 1.1 held below full scale
  EXPECT_LT(mixer.limiterGain(), 0.9f);

  b->volume = 0.5f;
  a->Stop();
  mixer.Render(system(), out, 22050);  // the limiter lets go
  mixer.Render(system(), out, 64);
  for (float v : out) ASSERT_NEAR(v, 0.2f, 1e-6);
  b->Stop();
  mixer.Render(system(), out, 64);
  for (float v : out) ASSERT_EQ(v, 0.0f);  // a stopped source is silent
}

// The master bus with the game's own clips at their scene volumes: a pile of
// loud sounds at once never reaches full scale, and any one of them alone
// comes out exactly as made.
TEST(MixerLimiter, OverlappingLoudClipsNeverReachFullScaleWhileOneAloneIsUntouched) {
  test::TestWorld w(std::filesystem::path(STACKDASH_SOURCE_DIR) / "content");
  AssetDatabase& db = w.engine().assets();
  AudioSystem& system = w.engine().Get<AudioSystem>();
  constexpr int kBlock = 1470;  // a game frame at 44.1 kHz
  std::vector<GameObject*> speakers;
  auto play = [&](const std::string& clip, float volume, bool loop = false) {
    speakers.push_back(w.scene().CreateObject(clip));
    auto* s = speakers.back()->AddComponent<AudioSource>();
    s->clip = db.Get<AudioClip>(clip);
    s->volume = volume;
    s->loop = loop;
    s->Play();
    return s;
  };
  auto clear = [&] {
    for (GameObject* o : speakers) w.scene().Destroy(o);
    speakers.clear();
    w.Frames(1);
  };

  struct Voice {
    const char* clip;
    float volume;
    int startBlock;  // 0: with the first block; later ones start unforeseen
    bool loop = false;
  };
  struct Case {
    const char* what;
    std::vector<Voice> voices;
  } cases[] = {
      {"the finish: crowd, honks and confetti over the engine",
       {{"FinishLine", 0.8f, 0}, {"Honk", 0.8f, 0}, {"Confetti", 0.8f, 0}, {"Rev2", 0.5f, 0, true}}},
      {"five smashes at once",
       {{"WallSmash", 0.8f, 0},
        {"WallSmash", 0.8f, 0},
        {"WallSmash", 0.8f, 0},
        {"WallSmash", 0.8f, 0},
        {"WallSmash", 0.8f, 0}}},
      {"bursts and zaps, each a frame after the last (unforeseen)",
       {{"BurstBeachball", 0.8f, 0},
        {"Zapping", 0.8f, 1},
        {"Click", 0.7f, 1},
        {"BurstBeachball", 0.8f, 1},
        {"Zapping", 0.8f, 2},
        {"BurstBeachball", 0.8f, 2},
        {"DestructGlass", 0.8f, 3}}},
      {"clicks landing on a knock",
       {{"BonusHitKnock", 0.8f, 0},
        {"Click", 0.7f, 1},
        {"Click", 0.7f, 1},
        {"MatchBlock", 0.8f, 1},
        {"RestCell", 0.8f, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mixer mixer(44100, 2);
    std::vector<float> out;
    float peak = 0, unlimited = 0;
    for (int block = 0; block < 45; ++block) {
      for (const Voice& v : c.voices)
        if (v.startBlock == block) play(v.clip, v.volume, v.loop);
      mixer.Render(system, out, kBlock);
      for (float s : out) peak = std::max(peak, std::abs(s));
      unlimited = std::max(unlimited, mixer.limiterGain() < 1 ? 1.0f : 0.0f);
    }
    EXPECT_LT(peak, Limiter::kCeiling);
    EXPECT_GT(peak, Limiter::kKnee) << "loud enough to need the limiter";
    EXPECT_EQ(unlimited, 1.0f) << "the limiter took part";
    clear();
  }

  // Alone at the loudest scene volume, every clip of the game is untouched.
  const Json recipes = Json::parse(test::ReadFile(std::filesystem::path(STACKDASH_SOURCE_DIR) / "content/sounds.json"),
                                   nullptr, true, true);
  ASSERT_GT(recipes.size(), 40u);
  for (const auto& entry : recipes.items()) {
    const std::string& name = entry.key();
    SCOPED_TRACE(name);
    Mixer mixer(22050, 1);  // the clips' own rate: one output sample per clip sample
    AudioSource* s = play(name, 0.8f);
    const auto& made = s->clip->samples;
    std::vector<float> out;
    for (size_t at = 0; at < made.size(); at += 735) {
      mixer.Render(system, out, 735);
      for (size_t i = 0; i < out.size() && at + i < made.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], made[at + i] * 0.8f) << "sample " << at + i;
    }
    clear();
  }
}

// A sustained overload is held at one steady level (no pumping), and the
// gain comes back to 1 once the overload ends.
TEST_F(AudioTest, TheLimiterHoldsASteadyOverloadSteadyAndLetsGo) {
  Mixer mixer(22050, 1);
  std::vector<float> out;
  AudioSource* a = Source(Constant(0.6f, 4 * 22050));
  AudioSource* b = Source(Constant(0.6f, 22050 / 2));
  a->Play();
  b->Play();
  mixer.Render(system(), out, 22050 / 4);  // the gain settles within a few ms
  mixer.Render(system(), out, 22050 / 8);
  const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
  EXPECT_LT(*hi, Limiter::kCeiling);
  EXPECT_NEAR(*hi, Limiter::Curve(1.2f), 1e-3f) << "the overload sits on the limiter's curve";
  EXPECT_LT(*hi - *lo, 1e-4f) << "held steady";
  // b ends at 0.5 s; a alone (0.6) is below the knee and is given back whole.
  mixer.Render(system(), out, 22050 / 2 - 22050 / 4 - 22050 / 8);
  mixer.Render(system(), out, 22050 / 8);
  EXPECT_LT(out.front(), 0.6f) << "recovering, not jumping back";
  EXPECT_GT(out.back(), out.front());
  mixer.Render(system(), out, 22050);
  EXPECT_EQ(mixer.limiterGain(), 1.0f);
  mixer.Render(system(), out, 64);
  for (float v : out) ASSERT_EQ(v, 0.6f);

  // A peak it sees coming (inside what it renders) is met by a gain that
  // glides down over the look-ahead, with no step.
  a->Stop();
  auto step = std::make_shared<AudioClip>(*Constant(0.5f, 2000));
  std::fill(step->samples.begin() + 1000, step->samples.end(), 1.2f);
  Source(step)->Play();
  Mixer fresh(22050, 1);
  fresh.Render(system(), out, 2000);
  const int ahead = int(std::lround(Limiter::kLookahead * 22050));
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_LT(out[999], 0.5f * 0.9f) << "already lowered before the peak";
  EXPECT_NEAR(out[1500], Limiter::Curve(1.2f), 1e-3f);
  const float drop = 1 - Limiter::Curve(1.2f) / 1.2f;
  for (int i = 1; i < 1000; ++i)
    ASSERT_LE(out[size_t(i - 1)] - out[size_t(i)], 0.5f * drop / float(ahead) + 1e-6f) << i;
}

TEST_F(AudioTest, MixerMakesARecipesSamplesWhenFirstHeard) {
  const SoundRecipe recipe = ParseRecipe(nlohmann::json::parse(R"({"pitch": 440, "length": 0.05})"), "t");
  auto lazy = std::make_shared<AudioClip>(SynthesizeLater(recipe, "Tone"));
  const AudioClip made = Synthesize(recipe, "Tone");
  AudioSource* s = Source(lazy);
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_TRUE(lazy->samples.empty());
  Mixer mixer(22050, 1);
  std::vector<float> out;
  mixer.Render(system(), out, 200);
  ASSERT_EQ(lazy->samples.size(), made.samples.size());
  for (int i = 0; i < 200; ++i) ASSERT_NEAR(out[size_t(i)], made.samples[size_t(i)], 1e-6) << i;
  w.Seconds(0.1);
  EXPECT_FALSE(s->isPlaying());  // it ends at the recipe's length
}

TEST_F(AudioTest, MixerOneShotsOverlapAPlayingSound) {
  Mixer mixer(22050, 1);
  std::vector<float> out;
  AudioSource* s = Source(Constant(0.25f, 22050));
  s->Play();
  s->PlayOneShot(Constant(0.5f, 100), 0.5f);
  mixer.Render(system(), out, 200);
  for (int i = 0; i < 100; ++i) ASSERT_NEAR(out[i], 0.5f, 1e-6) << i;  // 0.25 + 0.5 * 0.5
  for (int i = 100; i < 200; ++i) ASSERT_NEAR(out[i], 0.25f, 1e-6) << i;
}

TEST_F(AudioTest, MixerPitchIsThePlaybackRate) {
  auto ramp = std::make_shared<AudioClip>();
  ramp->sampleRate = 1000;
  for (int i = 0; i < 1000; ++i) ramp->samples.push_back(float(i) / 1000);
  struct Case {
    float pitch;
    int sampleRate;  // of the mixer
    float at100;     // output sample 100
  };
  const Case cases[] = {{1, 1000, 0.1f}, {2, 1000, 0.2f}, {0.5f, 1000, 0.05f}, {1, 2000, 0.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pitch << " at " << c.sampleRate);
    AudioSource* s = Source(ramp);
    s->pitch = c.pitch;
    s->Play();
    Mixer mixer(c.sampleRate, 1);
    std::vector<float> out;
    mixer.Render(system(), out, 101);
    EXPECT_NEAR(out[100], c.at100, 1e-5);
    s->Stop();
  }
  // A faster voice runs out sooner: at pitch 2, 1000 samples last 500 frames.
  AudioSource* s = Source(ramp);
  s->pitch = 2;
  s->Play();
  Mixer mixer(1000, 1);
  std::vector<float> out;
  mixer.Render(system(), out, 600);
  EXPECT_GT(out[499], 0.9f);
  EXPECT_EQ(out[500], 0.0f);
}

TEST(Mixer, FramesForCarriesTheFractionOver) {
  Mixer mixer(44100, 2);
  int total = 0;
  for (int i = 0; i < 30; ++i) total += mixer.FramesFor(1.0 / 30);
  EXPECT_EQ(total, 44100);
  Mixer odd(22050, 1);
  total = 0;
  for (int i = 0; i < 7; ++i) total += odd.FramesFor(1.0 / 7);
  EXPECT_EQ(total, 22050);
}
