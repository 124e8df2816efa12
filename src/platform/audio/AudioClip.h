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
//     "curve": 1,          // envelope power: above 1 falls away fast, as struck things do
//     "volume": 0.8,
//     "vibratoRate": 6, "vibratoDepth": 0.5,   // Hz, semitones
//     "tremoloRate": 25, "tremoloDepth": 0.6,  // Hz, 0..1 of the level (firing, flutter)
//     "fmRatio": 3.5, "fmIndex": 2, "fmEndIndex": 0,  // a sine modulator at pitch x ratio
//     "steps": [0, 4, 7], "stepLength": 0.06,  // an arpeggio, semitones
//     "lowpass": 2000, "highpass": 300,        // Hz, gentle one-pole filters
//     "bandpass": 800, "endBandpass": 3000, "q": 4,  // Hz, a resonant band, swept to the end
//     "duty": 0.5,                             // square duty
//     "repeat": 8, "every": 0.05,              // copies, each `every` s after the last
//     "timeJitter": 0.01, "pitchJitter": 2, "volumeJitter": 0.4 }  // s, semitones, 0..1
// FM rings like bells and glass; a band makes vowels and whooshes; copies
// make steps, crackles, shards and a crowd, each copy a little different.
// Every clip is brought to one loudness (its loudest 50 ms at kClipLoudness
// RMS, weighted as the ear hears) and its rare peaks are rounded off below full scale, so that clips
// sit together in the mix whatever their recipe's volumes and never clip.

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
  float curve = 1;
  float vibratoRate = 0;
  float vibratoDepth = 0;
  float tremoloRate = 0;
  float tremoloDepth = 0;
  float fmRatio = 0;  // 0: no modulator
  float fmIndex = 0;
  float fmEndIndex = -1;  // <0: the same as fmIndex
  std::vector<float> steps;
  float stepLength = 0.1f;
  float lowpass = 0;      // 0: none
  float highpass = 0;     // 0: none
  float bandpass = 0;     // 0: none
  float endBandpass = 0;  // 0: no sweep
  float q = 2;
  float duty = 0.5f;
};

// The loudness every clip is brought to: RMS of its loudest 50 ms window,
// weighted as the ear hears (see ClipLoudness).
inline constexpr float kClipLoudness = 0.22f;
// RMS of the loudest window of `windowSeconds` (a clip shorter than the
// window counts as padded with silence, so a short tick is not loud),
// measured through the K weighting of loudness meters: what lies above
// ~1.7 kHz counts 4 dB more, rumble below ~38 Hz hardly at all, so a
// bright chime and a dull thud of one measure sound equally loud.
float ClipLoudness(const AudioClip& clip, float windowSeconds = 0.05f);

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
