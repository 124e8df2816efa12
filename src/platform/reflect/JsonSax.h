#pragma once
// For readers that take JSON straight from the parser's events (SAX), as
// every loader reads it: strict, comments allowed.
//
//   class MyReader : public JsonSaxTypes { bool null(); bool boolean(bool); ... };
//   SaxParse(text, reader);

#include <string_view>

#include <nlohmann/json.hpp>

namespace sd {

// The value types the parser's event interface names.
struct JsonSaxTypes {
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;
};

// Feeds `text` to `reader`; false when the reader or the parser stopped.
template <class Reader>
bool SaxParse(std::string_view text, Reader& reader) {
  return nlohmann::json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/true);
}

}  // namespace sd
