/*
 * Turns bytes on disk into a JSON document, reporting the failures it checks for as a LoadError. A
 * file is read whole under a size cap, then its text goes first to the quick parser and, when that
 * declines, to the library's event parser. There a tracking reader forwards events to the
 * library's document builder and keeps a stack of open containers, from which it derives the path
 * of a failure. A separate helper empties a finished document bottom up.
 */
#include "platform/reflect/JsonText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/reflect/JsonFast.h"
#include "platform/reflect/JsonSax.h"
#include "platform/reflect/LoadContext.h"

namespace sd {
namespace {

// Builds the document with the library's own builder while keeping the JSON
// path of the value being read and the depth, so a failure can say where.
class PathTrackingSax : public JsonSaxTypes {
 public:
  PathTrackingSax(Json& root, std::string_view text) : dom_(root, /*allow_exceptions=*/false), text_(text) {}

  // In these handlers the comma operator counts the value first, then returns the builder's
  // answer, which tells the parser whether to go on.
  bool null() { return Scalar(), dom_.null(); }
  bool boolean(bool v) { return Scalar(), dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return Scalar(), dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return Scalar(), dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return Scalar(), dom_.number_float(v, s); }
  bool string(string_t& v) { return Scalar(), dom_.string(v); }
  bool binary(binary_t& v) { return Scalar(), dom_.binary(v); }
  bool start_object(std::size_t n) { return Open(false) && dom_.start_object(n); }
  // A key arrives only inside an open object, so frames_ has a back here.
  bool key(string_t& k) {
    frames_.back().key = k;
    return dom_.key(k);
  }
  bool end_object() { return Close(), dom_.end_object(); }
  bool start_array(std::size_t n) { return Open(true) && dom_.start_array(n); }
  bool end_array() { return Close(), dom_.end_array(); }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string&, const Exception& ex) {
    reason_ = JsonErrorText(ex);
    // Syntax errors say where already; a number that overflows does not:
    // give its line, column and JSON path.
    if (reason_.find(" at line ") == std::string::npos) {
      failPath_ = CurrentPath();
      reason_ = LineAndColumn(position) + reason_;
    }
    return false;
  }

  bool failed() const { return !reason_.empty(); }
  const std::string& reason() const { return reason_; }
  const std::string& failPath() const { return failPath_; }

 private:
  struct Frame {
    bool array = false;
    // Counted when an element is accepted, so while the next one is still being read this equals
    // its index.
    size_t count = 0;  // array: elements begun
    std::string key;   // object: the key being read
  };

  // The path of the value being read now.
  std::string CurrentPath() const {
    std::string p;
    for (size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      p += '/';
      if (f.array) {
        const bool last = i + 1 == frames_.size();
        // An outer array has already counted the child that is open inside it, hence the minus
        // one. In [[1,2],[3,1e999]] the overflow finds counts 2 and 1, giving /1/1.
        p += std::to_string(last ? f.count : f.count - 1);
      } else {
        // JSON Pointer escaping: key a/b is written a~1b, so a slash in a key cannot pass for a
        // path step.
        for (char c : f.key) p += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
      }
    }
    return p;
  }
  std::string LineAndColumn(size_t position) const {
    size_t line = 1, column = 0;
    for (size_t i = 0; i < position && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    return "at line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
  }
  void Scalar() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
  }
  bool Open(bool array) {
    // Tested before Scalar() counts the new container, so CurrentPath() still ends at the index of
    // the one refused. With 128 open, the next fails; the parser then stops without calling
    // parse_error, so the reason must be set here.
    if (static_cast<int>(frames_.size()) >= LoadLimits::kMaxJsonDepth) {
      failPath_ = CurrentPath();
      reason_ = "nested deeper than " + std::to_string(LoadLimits::kMaxJsonDepth) + " levels";
      return false;
    }
    Scalar();
    frames_.push_back({array, 0, {}});
    return true;
  }
  void Close() {
    if (!frames_.empty()) frames_.pop_back();
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::vector<Frame> frames_;
  std::string_view text_;
  std::string reason_, failPath_;
};

}  // namespace

std::string JsonErrorText(const std::exception& e) {
  std::string why = e.what();
  // Cuts only when the prefix opens the message; other text is returned unchanged.
  if (const size_t end = why.find("] "); why.rfind("[json.exception", 0) == 0 && end != std::string::npos)
    why = why.substr(end + 2);
  return why;
}

Json ParseJsonText(std::string_view text, const std::string& file) {
  Json doc;
  // Sound files take the quick way; the library reads the rest and says
  // what is wrong with it.
  if (TryParseJsonQuickly(text, doc)) return doc;
  // The failed quick attempt may have left a partial document behind.
  doc = Json();
  PathTrackingSax sax(doc, text);
  bool ok = false;
  try {
    ok = SaxParse(text, sax);
  } catch (const Json::exception& e) {
    throw LoadError(file, "", "malformed JSON: " + JsonErrorText(e));
  }
  if (!ok || sax.failed()) {
    const std::string reason = sax.failed() ? sax.reason() : std::string("unreadable JSON");
    throw LoadError(file, sax.failPath(), "malformed JSON: " + reason);
  }
  return doc;
}

std::string ReadWholeFile(const std::filesystem::path& path, const std::string& shown, size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw LoadError(shown, "", "missing file");
    throw LoadError(shown, "", std::string("cannot read the file: ") + std::strerror(errno));
  }
  // Closes the descriptor on every way out, the throws below included.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks about the open descriptor, not the path, so the checks hold for the very file that is
  // read.
  if (::fstat(fd, &st) != 0) throw LoadError(shown, "", std::string("cannot read the file: ") + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) throw LoadError(shown, "", "a folder, not a file");
  if (!S_ISREG(st.st_mode)) throw LoadError(shown, "", "not a regular file");
  if (static_cast<uintmax_t>(st.st_size) > maxBytes)
    throw LoadError(shown, "", "the file is larger than " + std::to_string(maxBytes >> 20) + " MB");
  std::string data;
  data.resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  while (true) {
    // An unchanged file also gets here once full, since only a read returning 0 proves the end.
    // The buffer may reach one byte past the limit: with maxBytes 10, an 11th byte shows the file
    // is too large, while exactly 10 pass.
    if (have == data.size()) {
      // The file grew while being read: read on, up to the limit.
      if (data.size() >= maxBytes + 1) break;
      data.resize(std::min(maxBytes + 1, data.size() + 4096));
    }
    const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw LoadError(shown, "", std::string("cannot read the file: ") + std::strerror(errno));
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > maxBytes) throw LoadError(shown, "", "the file is larger than " + std::to_string(maxBytes >> 20) + " MB");
  // Drops the unused tail, also when the file shrank after fstat.
  data.resize(have);
  return data;
}

Json ReadJsonFile(const std::filesystem::path& path, const std::string& shown, size_t maxBytes) {
  return ParseJsonText(ReadWholeFile(path, shown, maxBytes), shown);
}

// Children are emptied before their parent's clear() destroys them. Scalars and null match neither
// branch and stay as they are.
void ClearJsonFromLeaves(Json& doc) {
  if (auto* obj = doc.get_ptr<Json::object_t*>()) {
    for (auto& member : *obj)
      if (member.second.is_structured()) ClearJsonFromLeaves(member.second);
    obj->clear();
  } else if (auto* arr = doc.get_ptr<Json::array_t*>()) {
    for (Json& v : *arr)
      if (v.is_structured()) ClearJsonFromLeaves(v);
    arr->clear();
  }
}

}  // namespace sd
