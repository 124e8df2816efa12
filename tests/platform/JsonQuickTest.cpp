// The quick JSON path against the library's strict parser: it takes only
// documents the library takes, with the same values and number kinds, and the
// library still has the last word (and the message) on everything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/reflect/JsonFast.h"
#include "platform/reflect/JsonSax.h"
#include "platform/reflect/JsonText.h"
#include "platform/reflect/LoadContext.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The library's verdict: the document's text (dump shows number kinds: 1 and
// 1.0 differ), or nothing when it refuses.
std::optional<std::string> LibraryReads(std::string_view text) {
  Json doc;
  nlohmann::detail::json_sax_dom_parser<Json> dom(doc, false);
  bool ok = false;
  try {
    ok = sd::SaxParse(text, dom) && !dom.is_errored();
  } catch (const Json::exception&) {
    ok = false;
  }
  if (!ok) return std::nullopt;
  return doc.dump();
}

void ExpectAgrees(std::string_view text, bool quickShouldTake) {
  SCOPED_TRACE(std::string(text.substr(0, 80)));
  Json quick;
  const bool took = sd::TryParseJsonQuickly(text, quick);
  const auto library = LibraryReads(text);
  if (took) {
    ASSERT_TRUE(library.has_value()) << "the quick way takes what the library refuses";
    EXPECT_EQ(quick.dump(), *library);
  }
  EXPECT_EQ(took, quickShouldTake);
}

TEST(JsonQuick, TakesWhatTheLibraryTakesAndNothingElse) {
  struct Case {
    const char* text;
    bool quick;  // the quick way takes it (else the library decides)
  };
  const Case cases[] = {
      {R"({"a": [1, -2, 3.5, -0, 0.0, 1e3, 2E-2, -1.5e+2], "b": {"c": null, "d": true, "e": false}})", true},
      {"18446744073709551615", true},  // the largest unsigned
      {"18446744073709551616", true},  // one past: a double
      {"-9223372036854775808", true},  // the smallest signed
      {"-9223372036854775809", true},  // one past: a double
      {"0.1 ", true},
      {"123456789012345678901234567890e-10", true},
      {R"({"a": 1, "a": 2})", true},  // the last value of a key given twice
      {R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20AC\ud83d\ude00", "\u0000", "é€😀"])", true},
      {"// a comment\n{\"a\": /* here too */ 1} // and at the end", true},
      {"/**/[/***/1/* * / */]\r\n", true},
      {" \t\r\n[ ]", true},
      {"{}", true},
      {"1e400", false},           // overflows: the library says so
      {"1e-400", false},          // underflows: the library takes it as it takes it
      {"\xEF\xBB\xBF{}", false},  // a byte-order mark
      {"", false},
      {"{", false},
      {"[1,]", false},
      {"{\"a\" 1}", false},
      {"{\"a\": 1,}", false},
      {"01", false},
      {"-", false},
      {"1.", false},
      {".5", false},
      {"+1", false},
      {"1e", false},
      {"tru", false},
      {"nul", false},
      {"[1 2]", false},
      {"{} {}", false},
      {"/ 1", false},
      {"/* open", false},
      {"\"a\tb\"", false},  // a raw control character
      {"\"\\x\"", false},
      {"\"\\ud800\"", false},  // a high surrogate alone
      {"\"\\udc00\"", false},  // a low surrogate alone
      {"\"\\ud800\\u0041\"", false},
      {"\"\\u12G4\"", false},
      {"\"\xC0\xAF\"", false},          // an overlong form
      {"\"\xED\xA0\x80\"", false},      // a surrogate in UTF-8
      {"\"\xF4\x90\x80\x80\"", false},  // past U+10FFFF
      {"\"\xE2\x82\"", false},          // cut short
      {"\"\x80\"", false},
      {"\"open", false},
  };
  for (const Case& c : cases) ExpectAgrees(std::string_view(c.text), c.quick);
  ExpectAgrees(std::string_view("\"a\0b\"", 5), false);
  ExpectAgrees(std::string_view("1 // end\0", 9), false);  // a NUL is left to the library
  ExpectAgrees(std::string_view("[1 /* \0 */]", 12), false);

  std::string deep, deeper;
  for (int i = 0; i < sd::LoadLimits::kMaxJsonDepth; ++i) deep = "[" + deep + "]";
  deeper = "[" + deep + "]";
  ExpectAgrees(deep, true);
  ExpectAgrees(deeper, false);  // past the limit: the library's reader names it
}

// Every shipped file and test fixture reads the same both ways.
TEST(JsonQuick, EveryContentFileReadsAsTheLibraryReadsIt) {
  int files = 0;
  for (const char* dir : {"content", "tests"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(STACKDASH_SOURCE_DIR) / dir)) {
      if (!e.is_regular_file() || e.path().extension() != ".json") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      const std::string text = ss.str();
      Json quick;
      const bool took = sd::TryParseJsonQuickly(text, quick);
      const auto library = LibraryReads(text);
      EXPECT_EQ(took, library.has_value()) << e.path();
      if (took && library) {
        EXPECT_EQ(quick.dump(), *library) << e.path();
      }
      ++files;
    }
  }
  EXPECT_GT(files, 50);
}

// A bad file still gets the library's message, with its line and column.
TEST(JsonQuick, BadTextStillGetsTheLibrarysMessage) {
  try {
    sd::ParseJsonText("{\"a\": [1,\n 2,]}", "f.json");
    FAIL() << "took a trailing comma";
  } catch (const sd::LoadError& e) {
    EXPECT_EQ(e.file(), "f.json");
    EXPECT_NE(e.reason().find("line 2, column 4"), std::string::npos) << e.reason();
  }
}

}  // namespace
