/*
 * Makes audio known to the engine: the source as a reflected type, and clips as an asset kind
 * loaded by name. A name with a WAV extension is read as a file; any other is looked up as a key
 * in one shared JSON file of recipes. Format errors from either route become load failures through
 * the context.
 */
#include "platform/audio/AudioTypes.h"

#include <nlohmann/json.hpp>

#include "platform/assets/AssetDatabase.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/reflect/TypeRegistry.h"

namespace sd {
namespace {

constexpr const char* kSoundsFile = "sounds.json";

// Wants at least one character before the extension, in all lower or all upper case: "a.Wav" is
// looked up as a recipe.
bool IsWavName(const std::string& name) {
  return name.size() > 4 &&
         (name.compare(name.size() - 4, 4, ".wav") == 0 || name.compare(name.size() - 4, 4, ".WAV") == 0);
}

std::shared_ptr<void> LoadClip(AssetDatabase& db, const std::string& name, LoadContext& ctx) {
  if (IsWavName(name)) {
    const auto file = db.Resolve(name, &ctx);  // refuses paths that leave content/
    try {
      return std::make_shared<AudioClip>(LoadWavFile(file, name));
    } catch (const AudioFormatError& e) {
      ctx.Fail(std::string("clip: ") + e.what());
    }
  }
  auto doc = db.ReadJson(kSoundsFile, &ctx);
  if (!doc->is_object()) ctx.Fail(std::string(kSoundsFile) + " must be an object of named sound recipes");
  auto it = doc->find(name);
  // An unknown name gives null, while a broken recipe fails the load.
  if (it == doc->end()) return nullptr;
  try {
    std::string where = kSoundsFile;
    where += " at /";
    where += name;
    // Parsed now, so a broken recipe is reported at load; rendered on first use.
    return std::make_shared<AudioClip>(SynthesizeLater(ParseRecipe(*it, where), name));
  } catch (const AudioFormatError& e) {
    ctx.Fail(std::string("sound \"") + name + "\": " + e.what());
  }
}

}  // namespace

void RegisterAudioTypes(TypeRegistry& r) {
  RegisterAssetKind(typeid(AudioClip), "clip", LoadClip);
  SD_REGISTER_TYPE(r, AudioSource);
}

}  // namespace sd
