#pragma once
// The log: plain lines, a fixed text followed by an optional value. Values are
// written as the game expects to read them: bool "True"/"False", floats in
// general format with up to seven significant digits (C locale), vectors as
// "(x, y, z)" with two decimals, objects and records by their name.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/math/Math.h"

namespace sd {

class Object;
class GameObject;
class Component;

enum class LogLevel { Info, Warning, Error };

namespace logfmt {
// How a value reads in a log line.
std::string Format(bool v);
std::string Format(int v);
std::string Format(long v);
std::string Format(long long v);
std::string Format(unsigned v);
std::string Format(unsigned long v);
std::string Format(float v);
std::string Format(double v);
std::string Format(std::string_view v);
inline std::string Format(const char* v) { return std::string(v); }
inline std::string Format(const std::string& v) { return v; }
std::string Format(Vec2 v);
std::string Format(Vec3 v);
std::string Format(const Quat& q);  // as its Euler angles
std::string Format(const Color& c);
std::string Format(const GameObject* o);
std::string Format(const Component* c);
inline std::string Format(const GameObject& o) { return Format(&o); }
// Records and other named things: anything with a `name` member.
template <class T>
auto Format(const T& v) -> decltype(std::string(v.name)) {
  return std::string(v.name);
}
}  // namespace logfmt

// Where log lines go. The front end installs sinks (stdout, the trace).
using LogSink = std::function<void(LogLevel, const std::string&)>;
void SetLogSink(LogSink sink);
void WriteLog(LogLevel level, const std::string& line);

inline void Log(std::string_view text) { WriteLog(LogLevel::Info, std::string(text)); }
// Logs `text` followed by the value.
template <class T>
void Log(std::string_view text, const T& value) {
  WriteLog(LogLevel::Info, std::string(text) + logfmt::Format(value));
}
inline void LogWarning(std::string_view text) { WriteLog(LogLevel::Warning, std::string(text)); }
inline void LogError(std::string_view text) { WriteLog(LogLevel::Error, std::string(text)); }

}  // namespace sd
