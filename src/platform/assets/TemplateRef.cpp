/*
 * Turns a template's name into its prototype on demand: loading a field stores only a shared
 * record of the name, and get() asks the current asset database for the template.
 */
#include "platform/assets/TemplateRef.h"

#include <nlohmann/json.hpp>

#include "platform/assets/AssetDatabase.h"

namespace sd {

GameObject* TemplateRef::get() const {
  if (!named_) return nullptr;
  try {
    return AssetDatabase::Current().LoadTemplate(named_->file);
  } catch (const LoadError& e) {
    // The build can fail long after the naming file loaded, so the error gains the place that
    // named the template.
    throw e.Via(named_->namedIn, named_->namedAt);
  }
}

const std::string& TemplateRef::file() const {
  static const std::string kNone;
  return named_ ? named_->file : kNone;
}

void FieldCodec<TemplateRef>::Load(TemplateRef& v, const Json& j, LoadContext& ctx) {
  if (j.is_null()) {
    v = TemplateRef();
    return;
  }
  if (!j.is_object() || j.size() != 1 || !j.contains("template") || !j["template"].is_string())
    ctx.Fail("expected a template {\"template\": file}, found " + j.dump());
  PathScope s(ctx, "template");
  const std::string& rel = j["template"].get_ref<const std::string&>();
  v = TemplateRef(std::static_pointer_cast<const NamedTemplate>(ctx.LoadAsset(typeid(NamedTemplate), rel)));
}

}  // namespace sd
