/*
 * Turns JSON input scripts into a list of pointer events, writes such a list back as text, and
 * plays it into the input queue as game time passes. Parsing runs through a SAX reader that fills
 * one event at a time and throws a LoadError naming the event and key at fault. The reader and Add
 * both keep event times from going backwards, and QueueDue depends on that order, since it walks
 * the list once with a single index.
 */
#include "platform/headless/InputScript.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/reflect/JsonSax.h"
#include "platform/reflect/JsonText.h"
#include "platform/reflect/LoadContext.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "platform/ui/Input.h"
#include "platform/ui/RectTransform.h"

namespace sd {
namespace {

// These keys must match the ones ScriptReader::key accepts, or a written script would not load
// again.
const char* KindKey(ScriptEvent::Kind k) {
  switch (k) {
    case ScriptEvent::Kind::Down: return "down";
    case ScriptEvent::Kind::Move: return "move";
    case ScriptEvent::Kind::Up: return "up";
    case ScriptEvent::Kind::Tap: return "tap";
  }
  return "?";
}

}  // namespace

InputScript InputScript::Load(const std::filesystem::path& file) {
  std::string text;
  try {
    text = ReadWholeFile(file, file.string(), kMaxScriptBytes);
  } catch (const LoadError& e) {
    // Rewrapped so the message says that it was the input script that could not be read, with the
    // reason kept.
    throw LoadError(file.string(), "", "cannot read the input script: " + e.reason());
  }
  return Parse(text, file.string());
}

namespace {

// Reads the events straight from the parser, with no document in between:
// a script costs about its events, not a JSON tree several times the file.
class ScriptReader : public JsonSaxTypes {
 public:
  ScriptReader(const std::string& file, std::vector<ScriptEvent>& out) : file_(file), out_(out) {}

  bool null() { return Value(Json()); }
  bool boolean(bool v) { return Value(Json(v)); }
  bool number_integer(number_integer_t v) { return Number(static_cast<double>(v), Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return Number(static_cast<double>(v), Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return Number(v, Json(v)); }
  // A string is accepted only as the value of "tap" directly inside an event; anywhere else it
  // goes to Value, which throws.
  bool string(string_t& v) {
    if (depth_ == 2 && inValue_ && key_ == "tap") {
      if (v.empty()) Fail("tap", "expected the name of a UI object");
      e_.target = v;
      inValue_ = false;
      return true;
    }
    return Value(Json(v));
  }
  bool binary(binary_t&) { return Value(Json()); }

  // In [{"t": 1, "down": [540, 960]}] the list opens at depth 1 and the position at depth 3. An
  // array at depth 2 stands where an event should.
  bool start_array(std::size_t) {
    ++depth_;
    if (depth_ == 1) return true;
    if (depth_ == 2) Fail(nullptr, kEventShape);
    if (depth_ == 3 && inValue_ && IsPositionKey()) {
      coords_ = 0;
      return true;
    }
    return Wrong();
  }
  bool end_array() {
    if (depth_ == 3 && inValue_) {
      // Catches a position with too few numbers; a third number is already refused by Number as it
      // arrives.
      if (coords_ != 2) Fail(key_.c_str(), kPositionShape);
      inValue_ = false;
    }
    --depth_;
    return true;
  }
  bool start_object(std::size_t) {
    ++depth_;
    if (depth_ == 1) throw LoadError(file_, "", kScriptShape);
    if (depth_ == 2) {
      // Every event starts from a clean state, so nothing carries over from the one before it
      // except lastT_.
      e_ = ScriptEvent{};
      haveT_ = haveAction_ = inValue_ = false;
      return true;
    }
    return Wrong();
  }
  bool key(string_t& k) {
    key_ = k;
    if (k == "t") {
      if (haveT_) Fail("t", "the event gives its time twice");
    } else {
      // Left unset here because Fail never returns: the code below is reached only with a known
      // key.
      ScriptEvent::Kind kind;
      if (k == "down")
        kind = ScriptEvent::Kind::Down;
      else if (k == "move")
        kind = ScriptEvent::Kind::Move;
      else if (k == "up")
        kind = ScriptEvent::Kind::Up;
      else if (k == "tap")
        kind = ScriptEvent::Kind::Tap;
      else
        Fail(k.c_str(), "unknown key \"" + k + "\" (expected t and one of down, move, up, tap)");
      // The flag is set by the key itself, not by its value, so the same action given twice is
      // refused too.
      if (haveAction_) Fail(k.c_str(), "an event has one of down, move, up or tap, not several");
      haveAction_ = true;
      kind_ = e_.kind = kind;
    }
    inValue_ = true;
    return true;
  }
  bool end_object() {
    if (!haveT_) Fail(nullptr, "the event has no time \"t\"");
    if (!haveAction_) Fail(nullptr, "the event has none of down, move, up or tap");
    // Checked at the end because "t" may come after the action. Equal times pass: 1.0, 1.0, 2.0
    // loads, while 1.0 followed by 0.5 throws.
    if (e_.t < lastT_)
      Fail("t", "the time goes backwards (" + logfmt::Format(e_.t) + " after " + logfmt::Format(lastT_) + ")");
    lastT_ = e_.t;
    out_.push_back(std::move(e_));
    e_ = ScriptEvent{};
    ++index_;
    --depth_;
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    const std::string why = "malformed JSON: " + JsonErrorText(ex);
    // A number too large says nothing of where it stands: the event does.
    if (depth_ >= 2 && why.find(" at line ") == std::string::npos) Fail(inValue_ ? key_.c_str() : nullptr, why);
    throw LoadError(file_, "", why);
  }

 private:
  static constexpr const char* kScriptShape = "an input script is a list of events [{\"t\": ..., ...}]";
  static constexpr const char* kEventShape = "an event is an object such as {\"t\": 1.0, \"down\": [540, 960]}";
  static constexpr const char* kPositionShape = "expected a screen position [x, y] in pixels";

  bool IsPositionKey() const { return key_ == "down" || key_ == "move" || key_ == "up"; }
  // index_ counts the events finished so far, so a bad time in the third event is reported at
  // /2/t.
  [[noreturn]] void Fail(const char* key, const std::string& why) const {
    std::string p = "/" + std::to_string(index_);
    if (key) p += std::string("/") + key;
    throw LoadError(file_, p, why);
  }
  // Throws in every case, with the last key choosing the message; the bool only lets handlers
  // return the call.
  bool Wrong() {
    if (key_ == "t") Fail("t", "expected a time in seconds, 0 or more");
    if (key_ == "tap") Fail("tap", "expected the name of a UI object");
    Fail(key_.c_str(), kPositionShape);
  }
  // Takes the values no handler had a use for, so it throws too; the depth decides which expected
  // shape the message describes.
  bool Value(const Json&) {
    if (depth_ == 0) throw LoadError(file_, "", kScriptShape);
    if (depth_ == 1) Fail(nullptr, kEventShape);
    return Wrong();
  }
  bool Number(double v, const Json& j) {
    if (depth_ == 2 && inValue_ && key_ == "t") {
      // Later sums of frame times must stay exact enough to reach it.
      if (!std::isfinite(v) || v < 0 || v > LoadLimits::kMaxMagnitude)
        Fail("t", "expected a time in seconds, 0 or more (at most " + logfmt::Format(LoadLimits::kMaxMagnitude) + ")");
      e_.t = v;
      haveT_ = true;
      inValue_ = false;
      return true;
    }
    if (depth_ == 3 && inValue_ && IsPositionKey()) {
      // Checked as the float it is kept as: [1e300, 5] is no position.
      const float f = static_cast<float>(v);
      if (coords_ >= 2 || !std::isfinite(v) || !std::isfinite(f) || std::abs(v) > LoadLimits::kMaxMagnitude)
        Fail(key_.c_str(), kPositionShape);
      e_.position[coords_++] = f;
      return true;
    }
    return Value(j);
  }

  const std::string& file_;
  std::vector<ScriptEvent>& out_;
  // 1 inside the list, 2 inside an event, 3 inside a position.
  int depth_ = 0;
  size_t index_ = 0;
  ScriptEvent e_;
  ScriptEvent::Kind kind_ = ScriptEvent::Kind::Move;
  std::string key_;
  // inValue_ is set by a key and cleared once its value is complete.
  bool haveT_ = false, haveAction_ = false, inValue_ = false;
  int coords_ = 0;
  double lastT_ = 0;
};

}  // namespace

// The reader appends to the script's own list and throws on a fault, so a partly read script is
// never returned.
InputScript InputScript::Parse(std::string_view text, const std::string& fileName) {
  InputScript script;
  ScriptReader reader(fileName, script.events_);
  SaxParse(text, reader);
  return script;
}

void InputScript::Add(ScriptEvent e) {
  // What is written must read back: no time before the last one, no position
  // a script may not hold, no tap without a name.
  const double last = events_.empty() ? 0.0 : events_.back().t;
  // A late event is moved rather than refused: after one at 2.0, a time of 1.5 is stored as 2.0.
  if (!std::isfinite(e.t) || e.t < last) e.t = last;
  e.t = std::min(e.t, LoadLimits::kMaxMagnitude);
  if (e.kind == ScriptEvent::Kind::Tap) {
    if (e.target.empty()) return;
  } else {
    for (int i = 0; i < 2; ++i) {
      // A position that is not finite drops the whole event, while one merely too large is clamped
      // below.
      if (!std::isfinite(e.position[i])) return;
      e.position[i] = std::clamp(e.position[i], -static_cast<float>(LoadLimits::kMaxMagnitude),
                                 static_cast<float>(LoadLimits::kMaxMagnitude));
    }
  }
  events_.push_back(std::move(e));
}

std::string InputScript::ToJsonText() const {
  std::string out = "[\n";
  for (size_t i = 0; i < events_.size(); ++i) {
    const ScriptEvent& e = events_[i];
    nlohmann::ordered_json j;
    // Rounded to microseconds, so 0.1234567 is written as 0.123457. Rounding cannot swap two
    // times, so the order the reader checks still holds.
    j["t"] = std::round(e.t * 1e6) / 1e6;
    if (e.kind == ScriptEvent::Kind::Tap)
      j["tap"] = e.target;
    else
      j[KindKey(e.kind)] = {e.position.x, e.position.y};
    // With the replace handler, invalid UTF-8 in a tap's name is substituted; the default handler
    // would throw.
    out += "  " + j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out += i + 1 < events_.size() ? ",\n" : "\n";
  }
  return out + "]\n";
}

// Expects one call before each frame, with times that do not go back. Events due in the same call
// are queued together in script order, so a long frame loses none.
void ScriptPlayer::QueueDue(double frameTime, Scene& scene, Input& input) {
  // Releases left by the last call's taps go first, so a tap is pressed in one frame and released
  // in the next, ahead of any new press.
  for (Vec2 p : pendingUps_) input.Queue({PointerAction::Up, p});
  pendingUps_.clear();

  const auto& events = script_.events();
  // The same tolerance as waits: times are sums of frame times.
  while (next_ < events.size() && frameTime >= events[next_].t - 1e-6) {
    // The index moves on before the event is handled, so a skipped tap is not tried again.
    const ScriptEvent& e = events[next_++];
    switch (e.kind) {
      case ScriptEvent::Kind::Down: input.Queue({PointerAction::Down, e.position}); break;
      case ScriptEvent::Kind::Move: input.Queue({PointerAction::Move, e.position}); break;
      case ScriptEvent::Kind::Up: input.Queue({PointerAction::Up, e.position}); break;
      case ScriptEvent::Kind::Tap: {
        GameObject* obj = scene.Find(e.target);
        const RectTransform* rt = obj ? obj->GetComponent<RectTransform>() : nullptr;
        if (!rt) {
          LogWarning(obj ? "tap: \"" + e.target + "\" has no RectTransform; the tap is skipped"
                         : "tap: no active object named \"" + e.target + "\"; the tap is skipped");
          break;
        }
        // The centre is read when the tap falls due, and the release reuses that point even if the
        // object has moved by then.
        const Vec2 c = rt->screenCenter();
        input.Queue({PointerAction::Down, c});
        pendingUps_.push_back(c);
        break;
      }
    }
  }
}

}  // namespace sd
