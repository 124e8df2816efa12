// The quick JSON reader against the library's strict parser: any bytes it
// takes, the library takes too, with the same document (number kinds included).
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "platform/reflect/JsonFast.h"
#include "platform/reflect/JsonSax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json quick;
  if (!sd::TryParseJsonQuickly(text, quick)) return 0;
  nlohmann::json doc;
  nlohmann::detail::json_sax_dom_parser<nlohmann::json> dom(doc, false);
  bool ok = false;
  try {
    ok = sd::SaxParse(text, dom) && !dom.is_errored();
  } catch (const nlohmann::json::exception&) {
  }
  if (!ok) fuzz::Fail("the quick reader takes what the library refuses");
  if (doc.dump() != quick.dump()) fuzz::Fail("the quick reader reads another document");
  return 0;
}
