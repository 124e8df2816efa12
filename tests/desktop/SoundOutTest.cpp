#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/sdl/SoundOut.h"
#include "support/TestWorld.h"

namespace sd {
namespace {

TEST(SoundOut, KeepsTheDeviceFedWithinItsLead) {
  const int lo = 3528, hi = 11025, game = 1470;
  struct Case {
    int queued, gameFrames, want;
    const char* why;
  } cases[] = {
      {5000, game, game, "a frame's worth"},
      {0, game, lo, "about to run dry: topped up"},
      {1000, game, lo - 1000, "topped up to the lower lead"},
      {10000, game, hi - 10000, "cut back at the upper lead"},
      {20000, game, 0, "already far ahead"},
      {0, 0, lo, "no game time passed, still never starves"},
      {5000, -5, 0, "nonsense in, nothing out"},
  };
  for (const Case& c : cases) EXPECT_EQ(SoundFramesToQueue(c.queued, c.gameFrames, lo, hi), c.want) << c.why;
}

// The device path end to end: SDL's disk driver writes what reaches the
// device to a file, which must hold exactly what was queued, and what was
// queued must be the playing source at its volume.
TEST(SoundOut, QueuedSamplesReachTheDeviceUnchanged) {
  test::TempFolder dir;
  const std::string raw = (dir / "out.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);

  std::vector<float> queued;
  {
    SoundOut out;
    std::string why;
    if (!out.Open(&why, /*startPaused=*/true)) GTEST_SKIP() << "no disk audio driver: " << why;
    out.SetLead(out.minLead(), SoundOut::kSampleRate);  // the whole session fits while held
    out.SetTap([&](const float* s, int frames) { queued.insert(queued.end(), s, s + frames * SoundOut::kChannels); });

    test::TestWorld w;
    auto clip = std::make_shared<AudioClip>();
    clip->name = "dc";
    clip->sampleRate = 22050;
    clip->samples.assign(22050 / 5, 0.5f);  // 0.2 s of a constant level
    GameObject* obj = w.scene().CreateObject("Speaker");
    auto* src = obj->AddComponent<AudioSource>();
    src->clip = clip;
    src->volume = 0.5f;
    src->Play();
    AudioSystem& audio = w.engine().Get<AudioSystem>();
    for (int i = 0; i < 15; ++i) {  // half a second
      w.Frames(1);
      out.Feed(audio, w.engine().frameTime());
    }
    ASSERT_GE(out.renderedFrames(), SoundOut::kSampleRate / 2 - 2);
    out.Resume();
    for (int i = 0; i < 400 && out.queuedFrames() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the device writes its last block
  }
  unsetenv("SDL_AUDIODRIVER");

  ASSERT_EQ(queued.size() % 2, 0u);
  // The clip: 0.2 s at 0.5 × 0.5 on both channels, then silence.
  const size_t frames = queued.size() / 2;
  size_t loud = 0;
  for (size_t f = 0; f < frames; ++f) {
    EXPECT_FLOAT_EQ(queued[2 * f], queued[2 * f + 1]) << "frame " << f;
    if (std::fabs(queued[2 * f] - 0.25f) < 1e-3f) ++loud;
  }
  EXPECT_NEAR(double(loud), 0.2 * SoundOut::kSampleRate, 0.01 * SoundOut::kSampleRate);
  for (size_t f = size_t(0.21 * SoundOut::kSampleRate); f < frames; ++f)
    ASSERT_FLOAT_EQ(queued[2 * f], 0) << "frame " << f << " after the clip ended";

  // What the device got: its own silence while held, then the queued
  // floats in order, then silence again.
  std::ifstream in(raw, std::ios::binary);
  ASSERT_TRUE(in) << "the disk driver wrote nothing";
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> file(bytes.size() / sizeof(float));
  std::memcpy(file.data(), bytes.data(), file.size() * sizeof(float));
  size_t start = 0;
  while (start < file.size() && file[start] == 0) ++start;
  ASSERT_EQ(start % SoundOut::kChannels, 0u) << "the channels came out of step";
  ASSERT_GE(file.size() - start, queued.size());
  const std::vector<float> played(file.begin() + long(start), file.begin() + long(start + queued.size()));
  EXPECT_EQ(played, queued);
}

}  // namespace
}  // namespace sd
