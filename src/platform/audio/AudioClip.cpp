#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/math/Math.h"

namespace sd {

// ------------------------------------------------------------------ WAV

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

[[noreturn]] void Broken(const std::string& name, const std::string& why) {
  throw AudioFormatError("\"" + name + "\" is not a usable WAV file: " + why);
}

}  // namespace

AudioClip ParseWav(std::span<const uint8_t> bytes, const std::string& name) {
  const size_t size = bytes.size();
  const uint8_t* b = bytes.data();
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    Broken(name, "it does not start with a RIFF/WAVE header");

  bool haveFmt = false;
  uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;

  size_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* id = b + pos;
    const size_t chunk = U32(b + pos + 4);
    const size_t body = pos + 8;
    const size_t present = size - body;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (chunk < 16 || present < 16) Broken(name, "its fmt chunk is too short");
      format = U16(b + body);
      channels = U16(b + body + 2);
      rate = U32(b + body + 4);
      blockAlign = U16(b + body + 12);
      bits = U16(b + body + 14);
      if (format == 0xFFFE) {  // WAVE_FORMAT_EXTENSIBLE: the real format opens the sub-format GUID
        if (chunk < 40 || present < 40) Broken(name, "its extensible fmt chunk is too short");
        format = U16(b + body + 24);
      }
      haveFmt = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (!haveFmt) Broken(name, "the data chunk comes before the fmt chunk");
      if (chunk > present)
        Broken(name, "the data chunk is cut short (" + std::to_string(chunk) + " bytes declared, " +
                         std::to_string(present) + " present)");
      data = b + body;
      dataSize = chunk;
      break;
    }
    if (chunk > present) break;  // a trailing chunk cut short; nothing after it matters
    pos = body + chunk + (chunk & 1);
  }

  if (!haveFmt) Broken(name, "it has no fmt chunk");
  if (!data) Broken(name, "it has no data chunk");
  if (channels == 0 || channels > 8) Broken(name, "it has " + std::to_string(channels) + " channels (1 to 8 are read)");
  if (rate == 0 || rate > 384000) Broken(name, "its sample rate " + std::to_string(rate) + " Hz is out of range");
  const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool flt = format == 3 && bits == 32;
  if (!pcm && !flt)
    Broken(name, "format " + std::to_string(format) + " with " + std::to_string(bits) +
                     " bits is not supported (PCM 8, 16, 24 or 32 bit, or float 32)");
  const size_t bytesPer = bits / 8;
  if (blockAlign != channels * bytesPer)
    Broken(name, "its block size " + std::to_string(blockAlign) + " does not match " + std::to_string(channels) +
                     " channels of " + std::to_string(bits) + " bits");
  if (dataSize % blockAlign != 0)
    Broken(name, "its data (" + std::to_string(dataSize) + " bytes) is not a whole number of sample frames");
  const size_t frames = dataSize / blockAlign;
  if (frames == 0) Broken(name, "it holds no samples");

  AudioClip clip;
  clip.name = name;
  clip.sampleRate = int(rate);
  clip.samples.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (size_t c = 0; c < channels; ++c) {
      const uint8_t* s = data + f * blockAlign + c * bytesPer;
      float v = 0;
      if (flt) {
        uint32_t u = U32(s);
        std::memcpy(&v, &u, 4);
        if (!std::isfinite(v)) v = 0;
      } else if (bits == 8) {
        v = (float(s[0]) - 128.0f) / 128.0f;
      } else if (bits == 16) {
        v = float(int16_t(U16(s))) / 32768.0f;
      } else if (bits == 24) {
        int32_t x = int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) >> 8;
        v = float(x) / 8388608.0f;
      } else {
        v = float(double(int32_t(U32(s))) / 2147483648.0);
      }
      sum += v;
    }
    clip.samples[f] = std::clamp(sum / float(channels), -1.0f, 1.0f);
  }
  return clip;
}

AudioClip LoadWavFile(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw AudioFormatError("cannot read \"" + name + "\"");
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > (64u << 20)) throw AudioFormatError("\"" + name + "\" is larger than 64 MB");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseWav(bytes, name);
}

std::vector<uint8_t> EncodeWav16(const AudioClip& clip) {
  const uint32_t dataSize = uint32_t(clip.samples.size() * 2);
  std::vector<uint8_t> out;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i])); };
  tag("RIFF");
  put32(36 + dataSize);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(uint32_t(clip.sampleRate));
  put32(uint32_t(clip.sampleRate) * 2);
  put16(2);
  put16(16);
  tag("data");
  put32(dataSize);
  for (float s : clip.samples) put16(uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
  return out;
}

// ------------------------------------------------------------------ recipes

namespace {

struct RecipeReader {
  std::string where;

  [[noreturn]] void Fail(const std::string& at, const std::string& why) const {
    throw AudioFormatError(where + at + ": " + why);
  }
  float Number(const Json& j, const std::string& at, float lo, float hi) const {
    if (!j.is_number()) Fail(at, "expected a number, found " + j.dump());
    const float v = j.get<float>();
    if (!(v >= lo && v <= hi)) Fail(at, "must be from " + Fmt(lo) + " to " + Fmt(hi) + ", found " + j.dump());
    return v;
  }
  static std::string Fmt(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
  }

  SoundLayer Layer(const Json& j, const std::string& at) const {
    if (!j.is_object()) Fail(at, "a sound layer is an object such as {\"wave\": \"sine\", \"pitch\": 440, \"length\": 0.2}");
    SoundLayer l;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      const std::string p = at + "/" + k;
      const Json& v = *it;
      if (k == "wave") {
        static const std::pair<const char*, Waveform> names[] = {{"sine", Waveform::Sine},
                                                                  {"square", Waveform::Square},
                                                                  {"triangle", Waveform::Triangle},
                                                                  {"saw", Waveform::Saw},
                                                                  {"noise", Waveform::Noise}};
        if (!v.is_string()) Fail(p, "expected a waveform name, found " + v.dump());
        bool found = false;
        for (const auto& [n, w] : names)
          if (v.get<std::string>() == n) l.wave = w, found = true;
        if (!found) Fail(p, "unknown waveform " + v.dump() + " (sine, square, triangle, saw or noise)");
      } else if (k == "pitch") {
        l.pitch = Number(v, p, 1, 10000);
      } else if (k == "endPitch") {
        l.endPitch = Number(v, p, 1, 10000);
      } else if (k == "start") {
        l.start = Number(v, p, 0, 10);
      } else if (k == "length") {
        l.length = Number(v, p, 0.001f, 20);
      } else if (k == "attack") {
        l.attack = Number(v, p, 0, 20);
      } else if (k == "decay") {
        l.decay = Number(v, p, 0, 20);
      } else if (k == "sustain") {
        l.sustain = Number(v, p, 0, 1);
      } else if (k == "release") {
        l.release = Number(v, p, 0, 20);
      } else if (k == "volume") {
        l.volume = Number(v, p, 0, 1);
      } else if (k == "vibratoRate") {
        l.vibratoRate = Number(v, p, 0, 100);
      } else if (k == "vibratoDepth") {
        l.vibratoDepth = Number(v, p, 0, 24);
      } else if (k == "steps") {
        if (!v.is_array() || v.empty()) Fail(p, "expected a list of semitone steps, such as [0, 4, 7]");
        for (size_t i = 0; i < v.size(); ++i) l.steps.push_back(Number(v[i], p + "/" + std::to_string(i), -48, 48));
      } else if (k == "stepLength") {
        l.stepLength = Number(v, p, 0.005f, 10);
      } else if (k == "lowpass") {
        l.lowpass = Number(v, p, 0, 20000);
      } else if (k == "duty") {
        l.duty = Number(v, p, 0.01f, 0.99f);
      } else {
        Fail(p, "unknown field \"" + k + "\" of a sound layer");
      }
    }
    return l;
  }
};

float Envelope(const SoundLayer& l, float t) {
  float e;
  if (l.attack > 0 && t < l.attack)
    e = t / l.attack;
  else if (l.decay > 0 && t < l.attack + l.decay)
    e = 1 - (1 - l.sustain) * (t - l.attack) / l.decay;
  else
    e = l.sustain;
  const float untilEnd = l.length - t;
  if (l.release > 0 && untilEnd < l.release) e *= std::max(0.0f, untilEnd / l.release);
  return e;
}

uint32_t Hash(const std::string& s, uint32_t salt) {
  uint32_t h = 2166136261u ^ salt;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h ? h : 1u;
}

}  // namespace

float SoundRecipe::length() const {
  float end = 0;
  for (const SoundLayer& l : layers) end = std::max(end, l.start + l.length);
  return end;
}

SoundRecipe ParseRecipe(const Json& j, const std::string& where) {
  RecipeReader r{where};
  SoundRecipe recipe;
  if (j.is_object() && j.contains("layers")) {
    if (j.size() != 1) r.Fail("", "a recipe with \"layers\" has nothing else beside them");
    const Json& layers = j["layers"];
    if (!layers.is_array() || layers.empty()) r.Fail("/layers", "expected a list of sound layers");
    for (size_t i = 0; i < layers.size(); ++i) recipe.layers.push_back(r.Layer(layers[i], "/layers/" + std::to_string(i)));
  } else {
    recipe.layers.push_back(r.Layer(j, ""));
  }
  return recipe;
}

namespace {
size_t SampleCountOf(const SoundRecipe& recipe, int sampleRate) {
  return size_t(std::ceil(double(recipe.length()) * sampleRate));
}
}  // namespace

AudioClip SynthesizeLater(SoundRecipe recipe, const std::string& name, int sampleRate) {
  AudioClip clip;
  clip.name = name;
  clip.sampleRate = sampleRate;
  clip.pendingCount = SampleCountOf(recipe, sampleRate);
  clip.pending = std::make_shared<const SoundRecipe>(std::move(recipe));
  return clip;
}

void AudioClip::Render() {
  if (!pending) return;
  const std::shared_ptr<const SoundRecipe> recipe = std::move(pending);
  pending.reset();
  pendingCount = 0;
  samples = Synthesize(*recipe, name, sampleRate).samples;
}

AudioClip Synthesize(const SoundRecipe& recipe, const std::string& name, int sampleRate) {
  AudioClip clip;
  clip.name = name;
  clip.sampleRate = sampleRate;
  clip.samples.assign(SampleCountOf(recipe, sampleRate), 0.0f);
  const double sr = double(sampleRate);
  for (size_t li = 0; li < recipe.layers.size(); ++li) {
    const SoundLayer& l = recipe.layers[li];
    const size_t first = size_t(std::llround(double(l.start) * sr));
    const size_t count = size_t(std::llround(double(l.length) * sr));
    uint32_t noise = Hash(name, uint32_t(li));
    double phase = 0;
    float low = 0;
    const float lowA = l.lowpass > 0 ? float(1 - std::exp(-2 * double(kPi) * double(l.lowpass) / sr)) : 1.0f;
    // A layer that starts at full level is meant to loop: run it once
    // unheard first, so the filter's state at the start is the one it has at
    // the end and the loop joins without a click.
    const bool loopable = l.attack <= 0 && l.release <= 0;
    const bool preRoll = loopable && l.lowpass > 0;
    auto frequency = [&](float t) {
      double f = l.pitch;
      if (l.endPitch > 0) f *= std::pow(double(l.endPitch) / l.pitch, double(t / l.length));
      if (!l.steps.empty()) f *= std::exp2(double(l.steps[size_t(t / l.stepLength) % l.steps.size()]) / 12.0);
      if (l.vibratoRate > 0 && l.vibratoDepth > 0)
        f *= std::exp2(double(l.vibratoDepth) * std::sin(2 * double(kPi) * l.vibratoRate * t) / 12.0);
      return f;
    };
    // A loop must come back to the phase it started at: vibrato and sweeps
    // rarely add up to whole periods, so the pitch is nudged (by less than
    // one period over the layer) until they do.
    double tune = 1;
    if (loopable && l.wave != Waveform::Noise) {
      double cycles = 0;
      for (size_t n = 0; n < count; ++n) cycles += frequency(float(double(n) / sr)) / sr;
      if (cycles >= 1) tune = std::round(cycles) / cycles;
    }
    for (size_t k = 0, total = preRoll ? 2 * count : count; k < total; ++k) {
      const bool heard = !preRoll || k >= count;
      const size_t n = preRoll ? k % count : k;
      if (heard && first + n >= clip.samples.size()) break;
      const float t = float(double(n) / sr);
      phase += frequency(t) * tune / sr;
      phase -= std::floor(phase);
      float s = 0;
      switch (l.wave) {
        case Waveform::Sine: s = float(std::sin(2 * double(kPi) * phase)); break;
        case Waveform::Square: s = phase < l.duty ? 1.0f : -1.0f; break;
        case Waveform::Triangle: s = float(4 * std::abs(phase - 0.5) - 1); break;
        case Waveform::Saw: s = float(2 * phase - 1); break;
        case Waveform::Noise:
          noise ^= noise << 13;
          noise ^= noise >> 17;
          noise ^= noise << 5;
          s = float(noise >> 8) * (2.0f / 16777216.0f) - 1.0f;
          break;
      }
      low += lowA * (s - low);
      if (heard) clip.samples[first + n] += low * l.volume * Envelope(l, t);
    }
  }
  // Layers may add up past full scale: scale the whole clip down rather than clip it.
  float peak = 0;
  for (float s : clip.samples) peak = std::max(peak, std::abs(s));
  if (peak > 1)
    for (float& s : clip.samples) s /= peak;
  return clip;
}

}  // namespace sd
