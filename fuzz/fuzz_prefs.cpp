// The preferences file: any bytes as prefs.json give a store (the good values,
// or the defaults with the file kept aside), never a crash; what the store
// then saves reads back as the same values.
#include <string_view>

#include "FuzzSupport.h"
#include "platform/services/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RegisterTypesOnce();
  namespace fs = std::filesystem;
  const fs::path dir = fuzz::Scratch() / "save";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fuzz::WriteBytes(dir / sd::Preferences::kFileName, std::string_view(reinterpret_cast<const char*>(data), size));
  std::map<std::string, int, std::less<>> kept;
  {
    sd::Preferences prefs(dir);
    prefs.SetInt("realLevel", prefs.GetInt("realLevel") + 1);
    prefs.Flush();
    kept = prefs.values();
  }
  sd::Preferences again(dir);
  if (again.values() != kept) fuzz::Fail("the saved preferences read back differently");
  return 0;
}
