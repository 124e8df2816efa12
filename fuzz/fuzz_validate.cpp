// Template and scene loading, as `validate` does it: any bytes as a file in
// the content folder (beside the shipped templates it may include) must give
// "ok" or one message, never a crash, a hang or unbounded memory.
#include <sstream>
#include <string_view>

#include "FuzzSupport.h"
#include "app/Validate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RegisterTypesOnce();
  const auto file = fuzz::ContentCopy() / "fuzz" / "input.json";
  fuzz::WriteBytes(file, std::string_view(reinterpret_cast<const char*>(data), size));
  std::ostringstream out, err;
  const int status = app::RunValidate(fuzz::ContentCopy(), {file}, out, err);
  if (status != 0 && status != 2) fuzz::Fail("validate ended with a status other than 0 or 2");
  if (status == 2 && err.str().find('\n') + 1 != err.str().size()) fuzz::Fail("a refusal is not exactly one line");
  // validate's own words for an exception no loader turned into a message
  // (the message itself may quote the input, which may say anything).
  if (err.str().rfind(file.string() + ": error: ", 0) == 0) fuzz::Fail("an unexpected failure escaped the loaders");
  return 0;
}
