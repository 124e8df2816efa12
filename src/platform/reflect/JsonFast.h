#pragma once
// The quick way through well-formed JSON: one pass over the text building
// the document directly, for the content every start-up reads. It accepts
// only what the library's strict parser (comments allowed) accepts, with the
// same values and number kinds, and stops at anything else or anything it
// does not handle itself (a byte-order mark, a nesting past the limit, a
// number out of range); the caller then parses with the library, which says
// what is wrong and where. ParseJsonText does both.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace sd {

// True with `out` filled when `text` is a JSON document the quick way
// vouches for; false otherwise (`out` is then unspecified).
bool TryParseJsonQuickly(std::string_view text, nlohmann::json& out);

}  // namespace sd
