#include "platform/headless/InputScript.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/reflect/LoadContext.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "platform/ui/Input.h"
#include "platform/ui/RectTransform.h"

namespace sd {
namespace {

const char* KindKey(ScriptEvent::Kind k) {
  switch (k) {
    case ScriptEvent::Kind::Down: return "down";
    case ScriptEvent::Kind::Move: return "move";
    case ScriptEvent::Kind::Up: return "up";
    case ScriptEvent::Kind::Tap: return "tap";
  }
  return "?";
}

std::string Pointer(size_t index, const char* key = nullptr) {
  std::string p = "/" + std::to_string(index);
  if (key) p += std::string("/") + key;
  return p;
}

}  // namespace

InputScript InputScript::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LoadError(file.string(), "", "cannot read the input script");
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), file.string());
}

InputScript InputScript::Parse(std::string_view text, const std::string& fileName) {
  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
  } catch (const Json::parse_error& e) {
    // Drop the library's "[json.exception...] " prefix; keep where and why.
    std::string why = e.what();
    if (const size_t end = why.find("] "); why.rfind("[json.exception", 0) == 0 && end != std::string::npos)
      why = why.substr(end + 2);
    throw LoadError(fileName, "", "malformed JSON: " + why);
  }
  if (!doc.is_array()) throw LoadError(fileName, "", "an input script is a list of events [{\"t\": ..., ...}]");

  InputScript script;
  double lastT = 0;
  for (size_t i = 0; i < doc.size(); ++i) {
    const Json& j = doc[i];
    auto fail = [&](const char* key, const std::string& why) {
      throw LoadError(fileName, Pointer(i, key), why);
    };
    if (!j.is_object()) fail(nullptr, "an event is an object such as {\"t\": 1.0, \"down\": [540, 960]}");
    ScriptEvent e;
    bool haveT = false, haveAction = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      const Json& v = it.value();
      if (k == "t") {
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0)
          fail("t", "expected a time in seconds, 0 or more");
        e.t = v.get<double>();
        haveT = true;
        continue;
      }
      ScriptEvent::Kind kind = ScriptEvent::Kind::Move;
      if (k == "down")
        kind = ScriptEvent::Kind::Down;
      else if (k == "move")
        kind = ScriptEvent::Kind::Move;
      else if (k == "up")
        kind = ScriptEvent::Kind::Up;
      else if (k == "tap")
        kind = ScriptEvent::Kind::Tap;
      else
        fail(k.c_str(), "unknown key \"" + k + "\" (expected t and one of down, move, up, tap)");
      if (haveAction) fail(k.c_str(), "an event has one of down, move, up or tap, not several");
      haveAction = true;
      e.kind = kind;
      if (kind == ScriptEvent::Kind::Tap) {
        if (!v.is_string() || v.get<std::string>().empty()) fail("tap", "expected the name of a UI object");
        e.target = v.get<std::string>();
      } else {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
            !std::isfinite(v[0].get<double>()) || !std::isfinite(v[1].get<double>()))
          fail(k.c_str(), "expected a screen position [x, y] in pixels");
        e.position = Vec2(v[0].get<float>(), v[1].get<float>());
      }
    }
    if (!haveT) fail(nullptr, "the event has no time \"t\"");
    if (!haveAction) fail(nullptr, "the event has none of down, move, up or tap");
    if (e.t < lastT)
      fail("t", "the time goes backwards (" + logfmt::Format(e.t) + " after " + logfmt::Format(lastT) + ")");
    lastT = e.t;
    script.events_.push_back(std::move(e));
  }
  return script;
}

std::string InputScript::ToJsonText() const {
  std::string out = "[\n";
  for (size_t i = 0; i < events_.size(); ++i) {
    const ScriptEvent& e = events_[i];
    nlohmann::ordered_json j;
    j["t"] = std::round(e.t * 1e6) / 1e6;
    if (e.kind == ScriptEvent::Kind::Tap)
      j["tap"] = e.target;
    else
      j[KindKey(e.kind)] = {e.position.x, e.position.y};
    out += "  " + j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out += i + 1 < events_.size() ? ",\n" : "\n";
  }
  return out + "]\n";
}

void ScriptPlayer::QueueDue(double frameTime, Scene& scene, Input& input) {
  for (Vec2 p : pendingUps_) input.Queue({PointerAction::Up, p});
  pendingUps_.clear();

  const auto& events = script_.events();
  // The same tolerance as waits: times are sums of frame times.
  while (next_ < events.size() && frameTime >= events[next_].t - 1e-6) {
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
        const Vec2 c = rt->screenCenter();
        input.Queue({PointerAction::Down, c});
        pendingUps_.push_back(c);
        break;
      }
    }
  }
}

}  // namespace sd
