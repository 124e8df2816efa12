#include "platform/reflect/JsonFast.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/reflect/JsonText.h"

namespace sd {
namespace {

using Json = nlohmann::json;

// Bytes by what they are between tokens and inside a string.
struct ByteTable {
  bool at[256] = {};
  constexpr bool operator[](unsigned char c) const { return at[c]; }
};
constexpr ByteTable kWhitespace = [] {
  ByteTable t;
  t.at[static_cast<unsigned char>(' ')] = t.at[static_cast<unsigned char>('\n')] = true;
  t.at[static_cast<unsigned char>('\r')] = t.at[static_cast<unsigned char>('\t')] = true;
  return t;
}();
// Taken as they stand inside a string: ASCII past the control characters,
// except the quote and the backslash.
constexpr ByteTable kPlainInString = [] {
  ByteTable t;
  for (int c = 0x20; c < 0x80; ++c) t.at[c] = c != '"' && c != '\\';
  return t;
}();

// Recursive descent over the text. Every `return false` hands the document
// to the library's parser: nothing here ever has to say what is wrong.
class QuickParser {
 public:
  explicit QuickParser(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Document(Json& out) {
    // A byte-order mark is rare enough to leave to the library.
    if (p_ < end_ && static_cast<unsigned char>(*p_) == 0xEF) return false;
    return Skip() && Value(out, 0) && Skip() && p_ == end_;
  }

 private:
  // Whitespace and comments between tokens.
  bool Skip() {
    while (true) {
      while (p_ < end_ && kWhitespace[static_cast<unsigned char>(*p_)]) ++p_;
      if (p_ == end_ || *p_ != '/') return true;
      if (end_ - p_ < 2) return false;
      if (p_[1] == '/') {
        p_ += 2;
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') {
          if (*p_ == '\0') return false;
          ++p_;
        }
      } else if (p_[1] == '*') {
        p_ += 2;
        while (true) {
          if (end_ - p_ < 2 || *p_ == '\0') return false;
          if (p_[0] == '*' && p_[1] == '/') break;
          ++p_;
        }
        p_ += 2;
      } else {
        return false;
      }
    }
  }

  bool Value(Json& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return Object(out, depth);
      case '[': return Array(out, depth);
      case '"': {
        std::string s;
        if (!String(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't': return Literal("true", 4) && (out = true, true);
      case 'f': return Literal("false", 5) && (out = false, true);
      case 'n': return Literal("null", 4) && (out = nullptr, true);
      default: return Number(out);
    }
  }

  bool Literal(const char* word, size_t n) {
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  bool Object(Json& out, int depth) {
    if (depth >= LoadLimits::kMaxJsonDepth) return false;
    ++p_;
    out = Json::object();
    auto& obj = *out.get_ptr<Json::object_t*>();
    if (!Skip()) return false;
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    std::string key;
    while (true) {
      if (p_ == end_ || *p_ != '"' || !String(key) || !Skip()) return false;
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      if (!Skip()) return false;
      // A key given twice keeps its last value, as the library's document does.
      if (!Value(obj[key], depth + 1) || !Skip() || p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        if (!Skip()) return false;
      } else if (*p_ == '}') {
        ++p_;
        return true;
      } else {
        return false;
      }
    }
  }

  bool Array(Json& out, int depth) {
    if (depth >= LoadLimits::kMaxJsonDepth) return false;
    ++p_;
    out = Json::array();
    auto& arr = *out.get_ptr<Json::array_t*>();
    if (!Skip()) return false;
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    arr.reserve(4);  // most lists are vectors and colours: one allocation, not three
    while (true) {
      arr.emplace_back();
      if (!Value(arr.back(), depth + 1) || !Skip() || p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        if (!Skip()) return false;
      } else if (*p_ == ']') {
        ++p_;
        return true;
      } else {
        return false;
      }
    }
  }

  // A string at the opening quote into `out`.
  bool String(std::string& out) {
    ++p_;
    out.clear();
    const char* run = p_;  // bytes taken as they stand
    while (true) {
      while (p_ < end_ && kPlainInString[static_cast<unsigned char>(*p_)]) ++p_;
      if (p_ == end_) return false;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_);
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        out.append(run, p_);
        if (!Escape(out)) return false;
        run = p_;
      } else if (c < 0x80) {
        ++p_;
      } else if (!Utf8()) {
        return false;
      }
    }
  }

  // One well-formed UTF-8 sequence (no overlong forms, no surrogates, at
  // most U+10FFFF), the ranges the library accepts.
  bool Utf8() {
    const auto byte = [&](ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
    const auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    const unsigned char c = byte(0);
    const ptrdiff_t left = end_ - p_;
    int n = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
    if (in(c, 0xC2, 0xDF)) {
      n = 2;
    } else if (in(c, 0xE0, 0xEF)) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (in(c, 0xF0, 0xF4)) {
      n = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (left < n || !in(byte(1), lo, hi)) return false;
    for (int i = 2; i < n; ++i)
      if (!in(byte(i), 0x80, 0xBF)) return false;
    p_ += n;
    return true;
  }

  int Hex4() {
    if (end_ - p_ < 4) return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = p_[i];
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return -1;
      v = v * 16 + d;
    }
    p_ += 4;
    return v;
  }

  // An escape at its backslash, appended to `out`.
  bool Escape(std::string& out) {
    if (end_ - p_ < 2) return false;
    const char e = p_[1];
    p_ += 2;
    switch (e) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    int cp = Hex4();
    if (cp < 0) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      const int low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
  }

  // A number as JSON writes it: whole numbers are unsigned (signed with a
  // minus) while they fit, the rest doubles, correctly rounded.
  bool Number(Json& out) {
    const char* start = p_;
    const auto digit = [&] { return p_ < end_ && *p_ >= '0' && *p_ <= '9'; };
    const bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    if (!digit()) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (digit()) ++p_;
    }
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!digit()) return false;
      while (digit()) ++p_;
      whole = false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digit()) return false;
      while (digit()) ++p_;
      whole = false;
    }
    if (whole) {
      if (negative) {
        int64_t v = 0;
        if (const auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) {
          out = static_cast<Json::number_integer_t>(v);
          return true;
        }
      } else {
        uint64_t v = 0;
        if (const auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) {
          out = static_cast<Json::number_unsigned_t>(v);
          return true;
        }
      }
      // Too large for a whole number: a double, as the library makes it.
    }
    double d = 0;
    const auto r = std::from_chars(start, p_, d);
    if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(d)) return false;
    out = d;
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

bool TryParseJsonQuickly(std::string_view text, nlohmann::json& out) {
  QuickParser parser(text);
  return parser.Document(out);
}

}  // namespace sd
