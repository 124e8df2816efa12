#include "app/Validate.h"

#include <ostream>

#include <nlohmann/json.hpp>
#include "platform/Engine.h"

#include "platform/reflect/JsonText.h"
#include "platform/reflect/LoadContext.h"
#include "platform/services/LogRouting.h"

namespace app {
namespace fs = std::filesystem;

namespace {

// Loads one file in an engine of its own, so a failure leaves nothing behind
// for the next file. Returns the message, empty when the file is sound.
std::string Check(const fs::path& contentRoot, const fs::path& file) {
  sd::EngineOptions eo;
  eo.contentRoot = contentRoot;
  eo.headless = true;
  sd::Engine engine(eo);
  sd::AddStandardSystems(engine);
  sd::AssetDatabase& db = engine.assets();

  std::error_code ec;
  std::string rel;
  if (file.is_absolute() || fs::exists(file, ec)) {
    if (!fs::exists(file, ec)) return "/: missing file";
    if (fs::is_directory(file, ec)) return "/: a folder, not a file";
    if (!fs::is_regular_file(file, ec)) return "/: not a regular file";
    rel = db.Relative(fs::absolute(file, ec));
    if (rel.empty()) return "refused: the file lies outside the content folder " + db.root().string();
  } else {
    rel = file.generic_string();  // a name inside the content folder; Resolve refuses one that leaves it
  }
  try {
    engine.Validate(rel);
  } catch (const sd::LoadError& e) {
    // The game's own message for the same file, without the file's name.
    return sd::LoadFailureMessage("", rel, e).substr(2);
  } catch (const nlohmann::json::exception& e) {
    return "/: " + sd::JsonErrorText(e);
  }
  return {};
}

}  // namespace

int RunValidate(const fs::path& contentRoot, const std::vector<fs::path>& files, std::ostream& out, std::ostream& err) {
  // Log lines of loaders are not the verdict: keep only their warnings.
  sd::RouteLog({.toTrace = false, .infoToStdout = false, .problemsToStderr = true});
  bool allOk = true;
  for (const fs::path& f : files) {
    std::string problem;
    try {
      problem = Check(contentRoot, f);
    } catch (const std::exception& e) {
      problem = std::string("error: ") + e.what();
    } catch (...) {
      problem = "error: an unexpected failure";
    }
    if (problem.empty()) {
      out << f.string() << ": ok\n";
    } else {
      allOk = false;
      err << f.string() << ": " << problem << "\n";
    }
  }
  sd::ResetLogRoute();
  return allOk ? 0 : 2;
}

}  // namespace app
