/*
 * Produces mono float clips from two sources, WAV bytes and layered synthesis recipes, and writes
 * clips back as 16-bit WAV. A recipe passes from JSON through RecipeReader into a flat list of
 * layers; Synthesize adds each layer's oscillator, filters and envelope into one buffer, then
 * scales the sum until ClipLoudness reads the target. SynthesizeLater stores the recipe in the
 * clip and Render runs it later, so both paths take their sample count from SampleCountOf. Noise
 * and jitter are seeded from names and positions, so equal input gives equal samples.
 */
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

// Assembled byte by byte, so the file's little-endian fields read the same on any host and at any
// alignment.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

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
  // Each chunk is a four-byte id, a 32-bit length and a body. The loop test guarantees that the
  // eight header bytes exist, so `present` cannot wrap below zero.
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
        // The GUID is 16 bytes long and starts at offset 24 of the body, hence the 40 bytes.
        if (chunk < 40 || present < 40) Broken(name, "its extensible fmt chunk is too short");
        format = U16(b + body + 24);
      }
      haveFmt = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (!haveFmt) Broken(name, "the data chunk comes before the fmt chunk");
      // Missing sample data is an error, while any other chunk cut short merely ends the walk
      // below.
      if (chunk > present)
        Broken(name, "the data chunk is cut short (" + std::to_string(chunk) + " bytes declared, " +
                         std::to_string(present) + " present)");
      data = b + body;
      dataSize = chunk;
      break;
    }
    if (chunk > present) break;  // a trailing chunk cut short; nothing after it matters
    // Chunk bodies are padded to an even length: a 5-byte body has one pad byte, so the next
    // header starts 6 bytes after the body does.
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
  // Besides catching a contradictory header, this makes blockAlign nonzero for the divisions below
  // and keeps the sample reads inside each frame.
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
        // std::clamp hands a NaN back unchanged, so a sample that is not finite has to become
        // silence here.
        if (!std::isfinite(v)) v = 0;
      } else if (bits == 8) {
        // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
        // about 0.99.
        v = (float(s[0]) - 128.0f) / 128.0f;
      } else if (bits == 16) {
        v = float(int16_t(U16(s))) / 32768.0f;
      } else if (bits == 24) {
        // The three bytes go to the top of the word so that the arithmetic shift back extends the
        // sign: FF FF FF becomes FFFFFF00, then -1.
        int32_t x = int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) >> 8;
        v = float(x) / 8388608.0f;
      } else {
        v = float(double(int32_t(U32(s))) / 2147483648.0);
      }
      sum += v;
    }
    // The mean keeps the level of identical channels (0.8 and 0.8 stay 0.8) where a sum could
    // double it. The clamp matters for float files, whose samples may exceed 1.
    clip.samples[f] = std::clamp(sum / float(channels), -1.0f, 1.0f);
  }
  return clip;
}

AudioClip LoadWavFile(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw AudioFormatError("cannot read \"" + name + "\"");
  std::error_code ec;
  // The size is checked before anything is read into memory. When it cannot be determined, the
  // file is read without the limit.
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > (64u << 20)) throw AudioFormatError("\"" + name + "\" is larger than 64 MB");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseWav(bytes, name);
}

std::vector<uint8_t> EncodeWav16(const AudioClip& clip) {
  const uint32_t dataSize = uint32_t(clip.samples.size() * 2);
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
  // The RIFF length leaves out its own eight-byte header: 4 for "WAVE", 24 for the fmt chunk and 8
  // for the data header make 36.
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
  // Scaling by 32767 keeps +1 inside int16_t. ParseWav divides by 32768, so full scale comes back
  // as about 0.99997, not exactly 1.
  for (float s : clip.samples) put16(uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
  return out;
}

// ------------------------------------------------------------------ recipes

namespace {

constexpr int kMaxRepeat = 64;
constexpr size_t kMaxLayers = 256;

// Carries the prefix for error messages while one recipe is read. `at` is the JSON path below
// `where`, extended by each field and list index, so a message points at the exact value.
struct RecipeReader {
  std::string where;

  [[noreturn]] void Fail(const std::string& at, const std::string& why) const {
    throw AudioFormatError(where + at + ": " + why);
  }
  float Number(const Json& j, const std::string& at, float lo, float hi) const {
    if (!j.is_number()) Fail(at, "expected a number, found " + j.dump());
    const float v = j.get<float>();
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!(v >= lo && v <= hi)) Fail(at, "must be from " + Fmt(lo) + " to " + Fmt(hi) + ", found " + j.dump());
    return v;
  }
  static std::string Fmt(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
  }

  // Reads one layer into `out`: one entry, or its copies when it repeats.
  void Layer(const Json& j, const std::string& at, std::vector<SoundLayer>& out) const {
    if (!j.is_object())
      Fail(at, "a sound layer is an object such as {\"wave\": \"sine\", \"pitch\": 440, \"length\": 0.2}");
    // Fields that are not given keep SoundLayer's defaults. The repeat and jitter settings stay in
    // locals because they are expanded into plain layers below; Synthesize sees only the copies.
    SoundLayer l;
    int repeat = 1;
    float every = 0.1f, timeJitter = 0, pitchJitter = 0, volumeJitter = 0;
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
      } else if (k == "curve") {
        l.curve = Number(v, p, 0.1f, 8);
      } else if (k == "tremoloRate") {
        l.tremoloRate = Number(v, p, 0, 200);
      } else if (k == "tremoloDepth") {
        l.tremoloDepth = Number(v, p, 0, 1);
      } else if (k == "fmRatio") {
        l.fmRatio = Number(v, p, 0, 32);
      } else if (k == "fmIndex") {
        l.fmIndex = Number(v, p, 0, 50);
      } else if (k == "fmEndIndex") {
        l.fmEndIndex = Number(v, p, 0, 50);
      } else if (k == "highpass") {
        l.highpass = Number(v, p, 0, 20000);
      } else if (k == "bandpass") {
        l.bandpass = Number(v, p, 20, 10000);
      } else if (k == "endBandpass") {
        l.endBandpass = Number(v, p, 20, 10000);
      } else if (k == "q") {
        l.q = Number(v, p, 0.3f, 40);
      } else if (k == "repeat") {
        repeat = int(Number(v, p, 1, kMaxRepeat));
        // The cast drops fractions, so 2.5 became 2; comparing with the original value refuses it
        // instead of quietly making fewer copies.
        if (float(repeat) != v.get<float>()) Fail(p, "expected a whole number of copies, found " + v.dump());
      } else if (k == "every") {
        every = Number(v, p, 0.001f, 10);
      } else if (k == "timeJitter") {
        timeJitter = Number(v, p, 0, 1);
      } else if (k == "pitchJitter") {
        pitchJitter = Number(v, p, 0, 24);
      } else if (k == "volumeJitter") {
        volumeJitter = Number(v, p, 0, 1);
      } else {
        Fail(p, "unknown field \"" + k + "\" of a sound layer");
      }
    }
    // These checks involve two fields or the copies as a whole, so they wait until every key has
    // been read. A given bandpass is at least 20, so 0 means it was left out.
    if (l.endBandpass > 0 && l.bandpass <= 0) Fail(at + "/endBandpass", "sweeps a band: give \"bandpass\" too");
    // Only the spacing of the copies counts here, not `start`: 64 copies every 0.1 s span 6.3 s
    // and pass, every 0.2 s they span 12.6 s and fail.
    if (float(repeat - 1) * every > 10) Fail(at + "/every", "the copies would run past 10 s");
    if (out.size() + size_t(repeat) > kMaxLayers)
      Fail(at, "a recipe holds at most " + std::to_string(kMaxLayers) + " layers, copies included");
    // Each copy varies by a generator seeded from its place in the recipe,
    // so a recipe always sounds the same.
    uint32_t seed = 0x9E3779B9u ^ uint32_t(out.size() * 7919u);
    // A xorshift generator, which would stay at zero if seeded with it. That cannot happen:
    // out.size() is at most 255 here, so the product stays below 2^21 and cannot cancel the
    // constant's high bits. The top 24 bits fit a float exactly, giving -1 up to just under 1.
    auto unit = [&seed]() {  // -1..1
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      return float(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    for (int i = 0; i < repeat; ++i) {
      SoundLayer c = l;
      // A layer that does not repeat stays exactly as written, even with jitter fields; in a
      // repeated one the first copy varies too. The draws come in a fixed order of time, pitch and
      // volume, and reordering them would change how existing recipes sound.
      if (i > 0 || repeat > 1) {
        c.start = std::max(0.0f, l.start + float(i) * every + timeJitter * unit());
        // One draw moves the pitch, the band and both sweep ends by the same ratio, so a copy
        // keeps its intervals; 12 semitones double them all, up to the clamps.
        const float semis = pitchJitter * unit();
        c.pitch = std::clamp(l.pitch * std::exp2(semis / 12), 1.0f, 10000.0f);
        if (l.endPitch > 0) c.endPitch = std::clamp(l.endPitch * std::exp2(semis / 12), 1.0f, 10000.0f);
        if (l.bandpass > 0) c.bandpass = std::clamp(l.bandpass * std::exp2(semis / 12), 20.0f, 10000.0f);
        if (l.endBandpass > 0) c.endBandpass = std::clamp(l.endBandpass * std::exp2(semis / 12), 20.0f, 10000.0f);
        // Jitter only lowers the volume: the draw is mapped to 0..1, so 0.4 gives between 0.6 and
        // 1 times the written volume.
        c.volume = l.volume * (1 - volumeJitter * 0.5f * (1 + unit()));
      }
      out.push_back(c);
    }
  }
};

// Rises linearly over the attack, falls to `sustain` over the decay and holds. The release
// multiplies whatever level is current, so it may overlap the other stages. With length 0.2,
// sustain 0.6 and release 0.05, t = 0.175 after the decay gives 0.6 * 0.5 = 0.3, and a curve of 2
// makes that 0.09.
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
  return l.curve == 1 ? e : std::pow(e, l.curve);
}

// Rounds a rate to whole cycles over a loop's length, so that it comes back
// to where it started.
float WholeCycles(float rate, float length) {
  // 6 Hz over 0.6 s is 3.6 cycles, rounded to 4, or about 6.67 Hz. Less than one cycle is left
  // alone, since rounding 0.3 cycles would stop the movement altogether.
  const float cycles = rate * length;
  return cycles >= 1 ? std::round(cycles) / length : rate;
}

// Rounds off what rises above the knee, smoothly, so no sample reaches 1.
float SoftLimit(float s) {
  constexpr float kKnee = 0.7f;
  const float a = std::abs(s);
  if (a <= kKnee) return s;
  // tanh has slope 1 at zero, so the curve leaves the knee without a corner. An input of 1.0 gives
  // 0.7 + 0.3 * tanh(1), about 0.93.
  return std::copysign(kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee)), s);
}

// A resonant band-pass (a state-variable filter in its trapezoidal form,
// stable at every setting), at unity gain in the middle of its band.
struct BandPass {
  // ic1 and ic2 are the filter's memory; the others are coefficients. Tune changes only the
  // coefficients, so a sweep can retune in the middle of a sound without resetting it.
  double ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1;
  void Tune(double hz, double q, double sr) {
    // The cap keeps tan away from its pole at half the sample rate: at 22050 Hz a band asked for
    // at 10000 Hz is placed at 9922.5 Hz.
    const double g = std::tan(double(kPi) * std::min(hz, 0.45 * sr) / sr);
    k = 1 / q;
    a1 = 1 / (1 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  float Step(float x) {
    const double v3 = x - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    return float(k * v1);
  }
};

// FNV-1a over the clip's name, salted with the layer index so that layers get different noise.
// Zero is replaced because the xorshift noise it seeds would never leave it.
uint32_t Hash(const std::string& s, uint32_t salt) {
  uint32_t h = 2166136261u ^ salt;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h ? h : 1u;
}

}  // namespace

float SoundRecipe::length() const {
  float end = 0;
  // The layer that ends last need not be the last in the list, so all are compared. A recipe
  // without layers has length 0.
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
    // All entries append to one list, so the layer limit covers the whole recipe, and each entry's
    // jitter seed depends on how many layers come before it.
    for (size_t i = 0; i < layers.size(); ++i) r.Layer(layers[i], "/layers/" + std::to_string(i), recipe.layers);
  } else {
    r.Layer(j, "", recipe.layers);
  }
  return recipe;
}

namespace {

// A biquad in direct form I.
struct Biquad {
  // The coefficients are already divided by a0, which is why Step does not need it. The x and y
  // fields hold the last two inputs and outputs.
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value must be overwritten first; the other way round both slots would hold the
    // newest sample.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// The loudness weighting of broadcast meters (ITU-R BS.1770's K curve): a
// shelf lifting what lies above ~1.7 kHz by 4 dB, where the ear is keenest,
// and a high-pass below ~38 Hz, which it hardly hears. Stages that do not
// fit under the sample rate's Nyquist limit are left out.
std::vector<float> EarWeighted(const std::vector<float>& x, int sampleRate) {
  const double sr = double(sampleRate);
  std::vector<Biquad> stages;
  constexpr double kShelfHz = 1681.974450955533, kShelfQ = 0.7071752369554196, kShelfDb = 3.999843853973347;
  constexpr double kHighHz = 38.13547087613982, kHighQ = 0.5003270373238773;
  if (kShelfHz < 0.45 * sr) {
    // A is the square root of the shelf's amplitude gain, hence the 40 rather than 20: 4 dB gives
    // A of about 1.26, and the highs are lifted by A squared, about 1.58.
    const double A = std::pow(10.0, kShelfDb / 40), w = 2 * double(kPi) * kShelfHz / sr;
    const double c = std::cos(w), alpha = std::sin(w) / (2 * kShelfQ), r = 2 * std::sqrt(A) * alpha;
    const double a0 = (A + 1) - (A - 1) * c + r;
    Biquad q;
    q.b0 = A * ((A + 1) + (A - 1) * c + r) / a0;
    q.b1 = -2 * A * ((A - 1) + (A + 1) * c) / a0;
    q.b2 = A * ((A + 1) + (A - 1) * c - r) / a0;
    q.a1 = 2 * ((A - 1) - (A + 1) * c) / a0;
    q.a2 = ((A + 1) - (A - 1) * c - r) / a0;
    stages.push_back(q);
  }
  if (kHighHz < 0.45 * sr) {
    const double w = 2 * double(kPi) * kHighHz / sr;
    const double c = std::cos(w), alpha = std::sin(w) / (2 * kHighQ), a0 = 1 + alpha;
    Biquad q;
    // The three b coefficients add up to zero, so a constant offset in the samples adds nothing to
    // the measure once the filter settles.
    q.b0 = (1 + c) / 2 / a0;
    q.b1 = -(1 + c) / a0;
    q.b2 = (1 + c) / 2 / a0;
    q.a1 = -2 * c / a0;
    q.a2 = (1 - alpha) / a0;
    stages.push_back(q);
  }
  std::vector<float> out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    double v = x[i];
    for (Biquad& q : stages) v = q.Step(v);
    out[i] = float(v);
  }
  return out;
}

}  // namespace

float ClipLoudness(const AudioClip& clip, float windowSeconds) {
  const std::vector<float> x = EarWeighted(clip.samples, clip.sampleRate);
  // At 22050 Hz the default 50 ms window is 1103 samples; at least one is kept so the division
  // below is defined.
  const size_t w = std::max<size_t>(1, size_t(std::lround(double(windowSeconds) * clip.sampleRate)));
  double sum = 0, best = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sum += double(x[i]) * x[i];
    // Keeps a running sum of squares: each sample enters once and leaves `w` samples later, so the
    // cost does not grow with the window.
    if (i >= w) sum -= double(x[i - w]) * x[i - w];
    best = std::max(best, sum);
  }
  return float(std::sqrt(std::max(0.0, best) / double(w)));
}

namespace {
size_t SampleCountOf(const SoundRecipe& recipe, int sampleRate) {
  // Rounds up so that a partial last sample still gets a slot.
  return size_t(std::ceil(double(recipe.length()) * sampleRate));
}
}  // namespace

AudioClip SynthesizeLater(SoundRecipe recipe, const std::string& name, int sampleRate) {
  AudioClip clip;
  clip.name = name;
  clip.sampleRate = sampleRate;
  // Must come before the move below, which empties `recipe`. With the count stored, the clip can
  // report its length before it is rendered.
  clip.pendingCount = SampleCountOf(recipe, sampleRate);
  clip.pending = std::make_shared<const SoundRecipe>(std::move(recipe));
  return clip;
}

void AudioClip::Render() {
  if (!pending) return;
  // Copies of the clip made earlier share this recipe and render their own samples from it.
  // Clearing `pending` makes sampleCount() read the real samples and turns a second call into a
  // no-op.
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
  constexpr double kTau = 2 * double(kPi);
  for (size_t li = 0; li < recipe.layers.size(); ++li) {
    // A copy, because the loop adjustments below change its rates while the recipe is const.
    SoundLayer l = recipe.layers[li];
    const size_t first = size_t(std::llround(double(l.start) * sr));
    const size_t count = size_t(std::llround(double(l.length) * sr));
    const uint32_t seed = Hash(name, uint32_t(li));
    // A layer that starts at full level is meant to loop: its slow
    // movements come round whole, and it runs once unheard first, so that
    // the filters' state at the start is the one they have at the end and
    // the loop joins without a click.
    const bool loopable = l.attack <= 0 && l.release <= 0;
    if (loopable) {
      l.tremoloRate = WholeCycles(l.tremoloRate, l.length);
      l.vibratoRate = WholeCycles(l.vibratoRate, l.length);
    }
    const bool preRoll = loopable && (l.lowpass > 0 || l.highpass > 0 || l.bandpass > 0);
    // Without a lowpass the factor is 1 and the filter step below passes the sample through. At
    // 22050 Hz, 2000 Hz gives about 0.43.
    const float lowA = l.lowpass > 0 ? float(1 - std::exp(-kTau * double(l.lowpass) / sr)) : 1.0f;
    const float highA = l.highpass > 0 ? float(1 / (1 + kTau * double(l.highpass) / sr)) : 0.0f;
    auto frequency = [&](float t) {
      double f = l.pitch;
      // The sweep is geometric, covering equal musical intervals in equal times: from 880 to 440
      // Hz the midpoint is about 622 Hz, not 660.
      if (l.endPitch > 0) f *= std::pow(double(l.endPitch) / l.pitch, double(t / l.length));
      // The list starts over when it runs out: with three steps of 0.06 s, t = 0.2 gives index 3,
      // which wraps to the first step.
      if (!l.steps.empty()) f *= std::exp2(double(l.steps[size_t(t / l.stepLength) % l.steps.size()]) / 12.0);
      if (l.vibratoRate > 0 && l.vibratoDepth > 0)
        f *= std::exp2(double(l.vibratoDepth) * std::sin(kTau * l.vibratoRate * t) / 12.0);
      return f;
    };
    // A loop must come back to the phase it started at: vibrato and sweeps
    // rarely add up to whole periods, so the pitch is nudged (by less than
    // one period over the layer) until they do.
    double tune = 1;
    if (loopable && l.wave != Waveform::Noise) {
      double cycles = 0;
      for (size_t n = 0; n < count; ++n) cycles += frequency(float(double(n) / sr)) / sr;
      // 440 Hz over 0.201 s is about 88.44 periods; rounding to 88 lowers the pitch to about 437.8
      // Hz. Below one period nothing is tuned, as rounding could give zero and freeze the phase.
      if (cycles >= 1) tune = std::round(cycles) / cycles;
    }
    const float fmEnd = l.fmEndIndex >= 0 ? l.fmEndIndex : l.fmIndex;
    const bool sweptBand = l.bandpass > 0 && l.endBandpass > 0;
    BandPass band;
    if (l.bandpass > 0) band.Tune(l.bandpass, l.q, sr);
    uint32_t noise = seed;
    double phase = 0, modPhase = 0;
    float low = 0, high = 0, lastLow = 0;
    // With a pre-roll, the first `count` steps only settle the filters and the next `count` are
    // written. Phases and filter states carry over between the passes; `n` and `t` start again,
    // and so does the noise.
    for (size_t k = 0, total = preRoll ? 2 * count : count; k < total; ++k) {
      const bool heard = !preRoll || k >= count;
      const size_t n = preRoll ? k % count : k;
      if (preRoll && k == count) noise = seed;  // the heard pass is the same noise: its end meets its start
      // Start and length are rounded separately, so a layer can overshoot the buffer: 10.5 and
      // 10.5 samples become 11 + 11 = 22, while the buffer holds 21.
      if (heard && first + n >= clip.samples.size()) break;
      const float t = float(double(n) / sr);
      const double f = frequency(t) * tune;
      // The phase, counted in cycles from 0 to 1, is summed step by step; computing it as
      // frequency times time would make it jump whenever the frequency changes.
      phase += f / sr;
      phase -= std::floor(phase);
      double p = phase;
      if (l.fmRatio > 0) {
        modPhase += f * l.fmRatio / sr;
        modPhase -= std::floor(modPhase);
        const double index = l.fmIndex + (fmEnd - l.fmIndex) * double(t / l.length);
        // The index is in radians and the phase in cycles, hence the division: an index of 2 moves
        // the phase by at most 0.32 cycles.
        p += index * std::sin(kTau * modPhase) / kTau;
        p -= std::floor(p);
      }
      float s = 0;
      switch (l.wave) {
        case Waveform::Sine: s = float(std::sin(kTau * p)); break;
        case Waveform::Square: s = p < l.duty ? 1.0f : -1.0f; break;
        case Waveform::Triangle: s = float(4 * std::abs(p - 0.5) - 1); break;
        case Waveform::Saw: s = float(2 * p - 1); break;
        // Noise ignores the phase, so pitch, steps, vibrato and FM do not affect it; the filters
        // give it its colour.
        case Waveform::Noise:
          noise ^= noise << 13;
          noise ^= noise >> 17;
          noise ^= noise << 5;
          s = float(noise >> 8) * (2.0f / 16777216.0f) - 1.0f;
          break;
      }
      low += lowA * (s - low);
      s = low;
      if (l.highpass > 0) {
        high = highA * (high + s - lastLow);
        lastLow = s;
        s = high;
      }
      if (l.bandpass > 0) {
        // Retuning costs a pow and a tan, so it happens every 16 samples, about 0.7 ms at 22050
        // Hz. Counting by `n` puts the retunes at the same places in both passes.
        if (sweptBand && (n & 15) == 0)
          band.Tune(double(l.bandpass) * std::pow(double(l.endBandpass) / l.bandpass, double(t / l.length)), l.q, sr);
        s = band.Step(s);
      }
      if (l.tremoloRate > 0 && l.tremoloDepth > 0)
        s *= float(1 - l.tremoloDepth * 0.5 * (1 - std::cos(kTau * l.tremoloRate * t)));
      if (heard) clip.samples[first + n] += s * l.volume * Envelope(l, t);
    }
  }
  // One loudness for every clip: scale to the target, round off the peaks
  // that rise above the knee, and correct the scale for what the rounding
  // took (a few passes settle it).
  const float raw = ClipLoudness(clip);
  // A silent clip, such as one whose layers all have volume 0, stays silent instead of being
  // divided by almost nothing.
  if (raw > 1e-6f) {
    std::vector<float> out(clip.samples.size());
    AudioClip probe;
    probe.sampleRate = sampleRate;
    float gain = kClipLoudness / raw;
    for (int pass = 0; pass < 4; ++pass) {
      // Each pass starts from the unlimited mix, so the rounding is applied once and does not pile
      // up.
      for (size_t i = 0; i < out.size(); ++i) out[i] = SoftLimit(clip.samples[i] * gain);
      // Lends the buffer to the probe for measuring without a copy; the swap after it must bring
      // it back before the next pass or the final swap.
      probe.samples.swap(out);
      const float got = ClipLoudness(probe);
      probe.samples.swap(out);
      if (got <= 0 || std::abs(got / kClipLoudness - 1) < 0.01f) break;
      // If the raw mix measures 0.11, the gain starts at 2; should the limiter leave only 0.20, it
      // becomes 2 * 0.22 / 0.20 = 2.2. A result within 1% ends the loop early, otherwise the
      // fourth pass's samples stand.
      gain *= kClipLoudness / got;
    }
    clip.samples.swap(out);
  }
  return clip;
}

}  // namespace sd
