#pragma once
// Audio clips: mono float samples at a sample rate. A field of type
// std::shared_ptr<AudioClip> loads from a name: a name ending in ".wav" reads
// that file under content/ (PCM 8 or 16 bit, or float 32, mono or stereo
// mixed to mono); any other name is a recipe of content/sounds.json, so that
// every named sound exists without recorded files. A recipe's samples are
// made the first time something needs them (the mixer), not when the clip
// loads: a run without a sound device never makes them.
//
// A recipe is one layer or {"layers": [...]}; a layer:
//   { "wave": "sine" | "square" | "triangle" | "saw" | "noise",
//     "pitch": 880, "endPitch": 440,       // Hz; a sweep when endPitch is given
//     "start": 0, "length": 0.2,           // seconds
//     "attack": 0.005, "decay": 0.05, "sustain": 0.6, "release": 0.05,
//     "volume": 0.8,
//     "vibratoRate": 6, "vibratoDepth": 0.5,   // Hz, semitones
//     "steps": [0, 4, 7], "stepLength": 0.06,  // an arpeggio, semitones
//     "lowpass": 2000, "duty": 0.5 }           // Hz (noise, square); square duty

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sd {

using Json = nlohmann::json;

struct SoundRecipe;

struct AudioClip {
  std::string name;
  int sampleRate = 22050;
  std::vector<float> samples;  // mono, -1..1; empty while a recipe waits (see Render)
  // A recipe whose samples are not made yet, and how many there will be.
  std::shared_ptr<const SoundRecipe> pending;
  size_t pendingCount = 0;

  // How many samples it holds, or will hold once rendered.
  int sampleCount() const { return static_cast<int>(pending ? pendingCount : samples.size()); }
  // Seconds.
  float length() const { return sampleRate > 0 ? float(sampleCount()) / float(sampleRate) : 0.0f; }
  // Makes a waiting recipe's samples; nothing when they exist.
  void Render();
};

// A clip file or recipe that cannot be used; the message says why.
class AudioFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a WAV file's bytes. Throws AudioFormatError for a broken or
// unsupported file.
AudioClip ParseWav(std::span<const uint8_t> bytes, const std::string& name);
AudioClip LoadWavFile(const std::filesystem::path& file, const std::string& name);

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

struct SoundLayer {
  Waveform wave = Waveform::Sine;
  float pitch = 440;
  float endPitch = 0;  // 0: no sweep
  float start = 0;
  float length = 0.2f;
  float attack = 0.005f;
  float decay = 0;
  float sustain = 1;
  float release = 0.02f;
  float volume = 0.8f;
  float vibratoRate = 0;
  float vibratoDepth = 0;
  std::vector<float> steps;
  float stepLength = 0.1f;
  float lowpass = 0;  // 0: none
  float duty = 0.5f;
};

struct SoundRecipe {
  std::vector<SoundLayer> layers;
  float length() const;  // end of the last layer
};

// Parses a recipe; throws AudioFormatError naming the JSON path below
// `where` and the reason.
SoundRecipe ParseRecipe(const Json& j, const std::string& where);
// Renders a recipe. Deterministic: noise comes from a generator seeded by
// the layer, never from the game's.
AudioClip Synthesize(const SoundRecipe& recipe, const std::string& name, int sampleRate = 22050);
// The same clip with its samples made on first Render.
AudioClip SynthesizeLater(SoundRecipe recipe, const std::string& name, int sampleRate = 22050);

// Writes 16-bit PCM mono WAV bytes (tools and tests).
std::vector<uint8_t> EncodeWav16(const AudioClip& clip);

}  // namespace sd
