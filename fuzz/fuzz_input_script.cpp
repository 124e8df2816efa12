// Input scripts: any bytes parse to a script or give one LoadError; a script
// that parses, written out again, reads back as the same events.
#include <cmath>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/headless/InputScript.h"
#include "platform/reflect/LoadContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sd::InputScript script;
  try {
    script = sd::InputScript::Parse(text, "fuzz.json");
  } catch (const sd::LoadError&) {
    return 0;
  }
  sd::InputScript back;
  try {
    back = sd::InputScript::Parse(script.ToJsonText(), "written.json");
  } catch (const sd::LoadError& e) {
    fuzz::Fail(e.what());
  }
  const auto& a = script.events();
  const auto& b = back.events();
  if (a.size() != b.size()) fuzz::Fail("the written script has another number of events");
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].target != b[i].target) fuzz::Fail("an event changed kind or target");
    if (a[i].kind != sd::ScriptEvent::Kind::Tap && a[i].position != b[i].position) fuzz::Fail("a position changed");
    // Times are written to the microsecond.
    if (!(std::abs(a[i].t - b[i].t) <= 5e-7 * (1 + a[i].t))) fuzz::Fail("a time changed");
  }
  return 0;
}
