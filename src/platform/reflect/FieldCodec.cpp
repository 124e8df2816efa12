/*
 * Turns JSON into field values and copies values that may hold references. Loaders check the
 * JSON's kind before reading it and report a mismatch through LoadContext::Fail, which does not
 * return, so the code after a check can rely on the shape. Loaders of nested data open a PathScope
 * for the key or index they are in, so a failure can name the spot. References are not resolved
 * here: loading hands their handle slots to DeferRef, and copying passes their handles through
 * CopyContext::Remap. LoadRecord and CopyRecord drive a described type through the functions in
 * its FieldInfo list.
 */
#include "platform/reflect/FieldCodec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/reflect/JsonText.h"
#include "platform/services/Log.h"

#include "platform/reflect/EventBinding.h"
#include "platform/scene/GameObject.h"

namespace sd {
namespace {

std::string Describe(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "true/false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

// Callers count on this not returning: they read the JSON straight after the check, and LoadEnum
// ends with this call instead of a return value.
[[noreturn]] void Expected(LoadContext& ctx, const char* what, const Json& j) {
  ctx.Fail(std::string("expected ") + what + ", found " + Describe(j));
}

// Numbers past the limit (or not finite) would turn into infinities and
// overflowing conversions further on; they are refused where they stand.
double Finite(const Json& j, LoadContext& ctx) {
  if (!j.is_number()) Expected(ctx, "a number", j);
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::abs(d) > LoadLimits::kMaxMagnitude)
    ctx.Fail("the number " + j.dump() + " is out of range (at most " + logfmt::Format(LoadLimits::kMaxMagnitude) +
             " either way)");
  return d;
}

// The limit is tested on the double, before the cast narrows it.
float Number(const Json& j, LoadContext& ctx) { return static_cast<float>(Finite(j, ctx)); }

template <int N>
glm::vec<N, float> Vector(const Json& j, LoadContext& ctx, const char* what) {
  // The length must match exactly: a list of 3 numbers is refused for a Vec2 rather than cut
  // short.
  if (!j.is_array() || j.size() != N) Expected(ctx, what, j);
  glm::vec<N, float> v;
  for (int i = 0; i < N; ++i) {
    PathScope s(ctx, static_cast<size_t>(i));
    v[i] = Number(j[static_cast<size_t>(i)], ctx);
  }
  return v;
}

// Gives -1 for a character that is not a hex digit, which the colour loader tests for before
// combining digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

namespace {

// The index takes the high half, so keys order by index first and by generation within an index:
// index 1, generation 2 gives 0x0000000100000002.
uint64_t HandleKey(Handle x) { return (uint64_t(x.index) << 32) | x.gen; }

// The entries of a copy by their source's key. A level's copy has thousands
// of entries whose keys differ in a few low bytes of the index and the
// generation: a radix sort by byte, passing over the bytes they share, does
// in three passes what a comparison sort does in a dozen.
void SortBySource(std::vector<std::pair<Handle, Handle>>& v) {
  constexpr size_t kRadixFrom = 512;
  if (v.size() < kRadixFrom) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return HandleKey(a.first) < HandleKey(b.first); });
    return;
  }
  // One read of the entries fills the counts for all eight byte positions. They stay right for
  // later passes because moving entries around does not change how often a byte value occurs.
  std::vector<std::array<uint32_t, 256>> counts(8, std::array<uint32_t, 256>{});
  for (const auto& e : v) {
    const uint64_t k = HandleKey(e.first);
    for (int b = 0; b < 8; ++b) ++counts[b][(k >> (8 * b)) & 0xFF];
  }
  std::vector<std::pair<Handle, Handle>> other(v.size());
  // Lowest byte first. Each pass keeps the order of entries with equal bytes, so the order made by
  // earlier passes survives and the result is sorted by the whole key.
  for (int b = 0; b < 8; ++b) {
    std::array<uint32_t, 256>& c = counts[b];
    if (c[(HandleKey(v.front().first) >> (8 * b)) & 0xFF] == v.size()) continue;  // every key shares this byte
    uint32_t at = 0;
    // Turns counts into start positions: counts 2, 0, 3 become 0, 2, 2. The loop below then
    // advances a start each time it places an entry there.
    for (uint32_t& n : c) at += std::exchange(n, at);
    for (const auto& e : v) other[c[(HandleKey(e.first) >> (8 * b)) & 0xFF]++] = e;
    // The newest order is always back in v after a pass, so it does not matter whether an odd or
    // even number of passes ran.
    v.swap(other);
  }
}

}  // namespace

// Sorts the entries on the first lookup and remembers that in sorted_, so anything that adds
// entries must clear the flag or the binary search can miss them. The result points into map_ and
// holds only until map_ changes; it is null when the handle has no entry.
const Handle* CopyContext::Find(Handle h) const {
  const auto key = [](Handle x) { return HandleKey(x); };
  if (!sorted_) {
    SortBySource(map_);
    sorted_ = true;
  }
  if (map_.size() <= kScanned) {
    for (const auto& [from, to] : map_)
      if (from == h) return &to;
    return nullptr;
  }
  // For a missing handle the search stops at the next larger key or at the end, so the entry found
  // still has to be compared: among keys 5 and 9, looking for 7 lands on 9.
  const auto it =
      std::lower_bound(map_.begin(), map_.end(), key(h), [&](const auto& e, uint64_t k) { return key(e.first) < k; });
  return it != map_.end() && it->first == h ? &it->second : nullptr;
}

size_t JsonArraySize(const Json& j, LoadContext& ctx) {
  if (!j.is_array()) Expected(ctx, "a list", j);
  return j.size();
}

const Json& JsonElement(const Json& j, size_t i) { return j[i]; }
bool JsonIsNull(const Json& j) { return j.is_null(); }

void LoadValue(bool& v, const Json& j, LoadContext& ctx) {
  if (!j.is_boolean()) Expected(ctx, "true or false", j);
  v = j.get<bool>();
}

void LoadValue(int& v, const Json& j, LoadContext& ctx) {
  // Goes by how the number is written: 3 is accepted, while 3.0 is parsed as a float and refused.
  if (!j.is_number_integer()) Expected(ctx, "a whole number", j);
  const auto n = j.get<long long>();
  if (n < INT32_MIN || n > INT32_MAX) ctx.Fail("number out of range");
  v = static_cast<int>(n);
}

void LoadValue(float& v, const Json& j, LoadContext& ctx) { v = Number(j, ctx); }

void LoadValue(double& v, const Json& j, LoadContext& ctx) { v = Finite(j, ctx); }

void LoadValue(std::string& v, const Json& j, LoadContext& ctx) {
  if (!j.is_string()) Expected(ctx, "a string", j);
  v = j.get<std::string>();
}

void LoadValue(Vec2& v, const Json& j, LoadContext& ctx) { v = Vector<2>(j, ctx, "a list of 2 numbers"); }
void LoadValue(Vec3& v, const Json& j, LoadContext& ctx) { v = Vector<3>(j, ctx, "a list of 3 numbers"); }
void LoadValue(Vec4& v, const Json& j, LoadContext& ctx) { v = Vector<4>(j, ctx, "a list of 4 numbers"); }

void LoadValue(Color& v, const Json& j, LoadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Alpha starts at 1, so the six-digit form is opaque. In "#FF8000" the second channel reads
      // "80", which is 8 * 16 + 0 = 128, or about 0.502 after the division by 255.
      float c[4] = {1, 1, 1, 1};
      bool ok = true;
      const size_t channels = (s.size() - 1) / 2;
      for (size_t k = 0; k < channels; ++k) {
        const int hi = HexDigit(s[1 + 2 * k]), lo = HexDigit(s[2 + 2 * k]);
        if (hi < 0 || lo < 0)
          ok = false;
        else
          c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        v = Color(c[0], c[1], c[2], c[3]);
        return;
      }
    }
    // A string of the wrong length and one with a bad digit both end here, with v still unchanged.
    ctx.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + s + "\"");
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) Expected(ctx, "a colour [r, g, b, a]", j);
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    PathScope s(ctx, i);
    c[i] = Number(j[i], ctx);
  }
  v = Color(c[0], c[1], c[2], c[3]);
}

void LoadValue(Quat& v, const Json& j, LoadContext& ctx) {
  v = math::Euler(Vector<3>(j, ctx, "Euler angles [x, y, z] in degrees"));
}

void LoadValue(Gradient& v, const Json& j, LoadContext& ctx) {
  v = Gradient{};
  if (j.is_array()) {
    // Shorthand: colours spread evenly from 0 to 1.
    for (size_t i = 0; i < j.size(); ++i) {
      PathScope s(ctx, i);
      Color c;
      LoadValue(c, j[i], ctx);
      // Three colours land at 0, 0.5 and 1. A single colour sits at 0, which also avoids dividing
      // by zero.
      const float t = j.size() > 1 ? static_cast<float>(i) / static_cast<float>(j.size() - 1) : 0.0f;
      v.colorKeys.push_back({c, t});
      v.alphaKeys.push_back({c.a, t});
    }
    return;
  }
  if (!j.is_object()) Expected(ctx, "a gradient", j);
  for (auto it = j.begin(); it != j.end(); ++it) {
    PathScope s(ctx, it.key());
    if (it.key() == "colorKeys") {
      for (size_t i = 0; i < JsonArraySize(*it, ctx); ++i) {
        PathScope si(ctx, i);
        const Json& k = (*it)[i];
        // Both keys are checked first because operator[] on a const Json must not be asked for a
        // key that is absent.
        if (!k.is_object() || !k.contains("color") || !k.contains("time")) Expected(ctx, "{\"color\", \"time\"}", k);
        Gradient::ColorKey key;
        LoadValue(key.color, k["color"], ctx);
        key.time = Number(k["time"], ctx);
        v.colorKeys.push_back(key);
      }
    } else if (it.key() == "alphaKeys") {
      for (size_t i = 0; i < JsonArraySize(*it, ctx); ++i) {
        PathScope si(ctx, i);
        const Json& k = (*it)[i];
        if (!k.is_object() || !k.contains("alpha") || !k.contains("time")) Expected(ctx, "{\"alpha\", \"time\"}", k);
        v.alphaKeys.push_back({Number(k["alpha"], ctx), Number(k["time"], ctx)});
      }
    } else {
      ctx.Fail("unknown field \"" + it.key() + "\" of a gradient");
    }
  }
}

void LoadValue(Value& v, const Json& j, LoadContext& ctx) {
  switch (j.type()) {
    case Json::value_t::null: v = Value(); return;
    case Json::value_t::boolean: v = Value(j.get<bool>()); return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      int i = 0;
      // Goes through the int loader so that a whole number outside the 32-bit range fails instead
      // of being cut down.
      LoadValue(i, j, ctx);
      v = Value(i);
      return;
    }
    case Json::value_t::number_float: v = Value(j.get<float>()); return;
    case Json::value_t::string: v = Value(j.get<std::string>()); return;
    case Json::value_t::array:
      if (j.size() == 2) {
        v = Value(Vector<2>(j, ctx, "a vector"));
        return;
      }
      if (j.size() == 3) {
        v = Value(Vector<3>(j, ctx, "a vector"));
        return;
      }
      break;
    case Json::value_t::object:
      // The size test makes the wrapper exact: an object with any further key falls through to the
      // error at the end.
      if (j.size() == 1 && j.contains("color")) {
        Color c;
        PathScope s(ctx, "color");
        LoadValue(c, j["color"], ctx);
        v = Value(c);
        return;
      }
      if (j.size() == 1 && j.contains("ref")) {
        PathScope s(ctx, "ref");
        // An object reference, or a component one when written "path:Type".
        const Json& ref = j["ref"];
        const bool inScene = ref.is_object() && ref.contains("scene") && ref["scene"].is_string();
        const std::string text = ref.is_string() ? ref.get<std::string>()
                                 : inScene       ? ref["scene"].get<std::string>()
                                                 : std::string();
        RefSpec refSpec;
        // The colon decides which kind of Ref the Value holds: "#gate:Gate" makes a component
        // reference, "#gate" an object one. The other accepted form is an object whose "scene"
        // string is tested the same way.
        if (text.find(':') != std::string::npos) {
          refSpec.component = true;
          refSpec.typeName = "component";
          refSpec.accepts = [](const Object* o) { return dynamic_cast<const Component*>(o) != nullptr; };
          // The empty Ref has to be stored before its slot is taken, since the slot handed to
          // DeferRef lies inside v.
          v = Value(Ref<Component>());
          ctx.DeferRef(RefAccess::Slot(*v.as<Ref<Component>>()), j["ref"], refSpec);
        } else {
          refSpec.typeName = "object";
          refSpec.accepts = [](const Object* o) { return dynamic_cast<const GameObject*>(o) != nullptr; };
          v = Value(Ref<GameObject>());
          ctx.DeferRef(RefAccess::Slot(*v.as<Ref<GameObject>>()), j["ref"], refSpec);
        }
        return;
      }
      break;
    default: break;
  }
  Expected(ctx, "an argument (true/false, number, string, [x, y(, z)], {\"color\": ...} or {\"ref\": ...})", j);
}

void LoadValue(EventBinding& v, const Json& j, LoadContext& ctx) {
  if (!j.is_object()) Expected(ctx, "an event binding {\"target\", \"type\", \"op\", \"args\"}", j);
  v = EventBinding{};
  for (auto it = j.begin(); it != j.end(); ++it) {
    PathScope s(ctx, it.key());
    const std::string& k = it.key();
    if (k == "target") {
      FieldCodec<Ref<GameObject>>::Load(v.target, *it, ctx);
    } else if (k == "type") {
      LoadValue(v.type, *it, ctx);
    } else if (k == "op") {
      LoadValue(v.op, *it, ctx);
    } else if (k == "args") {
      const size_t n = JsonArraySize(*it, ctx);
      if (n > 2) ctx.Fail("an operation takes at most two arguments");
      // Sized once, before any element loads: a reference argument gives DeferRef a slot inside
      // its element, and growing the vector later could move it.
      v.args.resize(n);
      for (size_t i = 0; i < n; ++i) {
        PathScope si(ctx, i);
        LoadValue(v.args[i], (*it)[i], ctx);
      }
    } else {
      ctx.Fail("unknown field \"" + k + "\" of an event binding");
    }
  }
  // Checked after the loop because the keys may come in any order; OnBindingLoaded then receives a
  // binding whose fields have all been read.
  if (v.op.empty()) ctx.Fail("an event binding needs an \"op\"");
  ctx.OnBindingLoaded(v);
}

// Walks the JSON's keys, not the record's fields, so a field the JSON leaves out keeps the value
// it had. The field's loader gets the whole record and finds its own member in it.
void LoadRecord(void* rec, const RecordInfo& info, const Json& j, LoadContext& ctx) {
  if (!j.is_object()) Expected(ctx, ("a " + info.name + " record").c_str(), j);
  for (auto it = j.begin(); it != j.end(); ++it) {
    PathScope s(ctx, it.key());
    const FieldInfo* f = info.Find(it.key());
    if (!f) ctx.Fail("unknown field \"" + it.key() + "\" of " + info.name);
    f->load(rec, *it, ctx);
  }
}

void CopyRecord(void* dst, const void* src, const RecordInfo& info, CopyContext& ctx) {
  for (const FieldInfo& f : info.fields) f.copy(dst, src, ctx);
}

// Accepts an entry's name or its number. The list of options grows as entries fail to match, so it
// is complete by the time an error needs it.
int LoadEnum(const Json& j, LoadContext& ctx, std::span<const std::pair<const char*, int>> names) {
  std::string options;
  for (const auto& [n, val] : names) {
    if (j.is_string() && j.get<std::string>() == n) return val;
    if (j.is_number_integer() && j.get<int>() == val) return val;
    options += options.empty() ? "" : ", ";
    options += n;
  }
  if (j.is_string()) ctx.Fail("unknown value \"" + j.get<std::string>() + "\"; expected one of " + options);
  Expected(ctx, ("one of " + options).c_str(), j);
}

void LoadRefSlot(Handle& slot, const Json& j, LoadContext& ctx, const RefSpec& refSpec) {
  // Cleared first, so a null in the JSON leaves an empty handle rather than the earlier one.
  slot = {};
  if (j.is_null()) return;
  ctx.DeferRef(slot, j, refSpec);
}

// Only the two reference kinds need the context, which maps their handles for the copy; other
// values are assigned as they are.
void CopyValue(Value& dst, const Value& src, CopyContext& ctx) {
  if (auto* o = src.as<Ref<GameObject>>())
    dst = Value(Ref<GameObject>::FromHandle(ctx.Remap(o->handle())));
  else if (auto* c = src.as<Ref<Component>>())
    dst = Value(Ref<Component>::FromHandle(ctx.Remap(c->handle())));
  else
    dst = src;
}

// Arguments are copied one at a time, not by assigning the vector, so that references among them
// are remapped like the target.
void CopyValue(EventBinding& dst, const EventBinding& src, CopyContext& ctx) {
  dst.target = Ref<GameObject>::FromHandle(ctx.Remap(src.target.handle()));
  dst.type = src.type;
  dst.op = src.op;
  dst.args.resize(src.args.size());
  for (size_t i = 0; i < src.args.size(); ++i) CopyValue(dst.args[i], src.args[i], ctx);
}

const FieldInfo* RecordInfo::Find(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

}  // namespace sd
