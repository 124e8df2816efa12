#pragma once
// A level's own look: while its object is live, the scene's sky (and so the
// fog, which takes the sky's horizon) and, when `ambientLight` has any
// alpha, the ambient light are this component's. Looks stack: the latest
// live one shows; when the last goes (its level copy removed) the scene's
// own look, as it was before the first, comes back, so a template without
// one shows the scene's.

#include <memory>

#include "platform/math/Math.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"

namespace sd {

template <class T>
class TypeBuilder;

class SceneLook : public Component {
 public:
  std::shared_ptr<Material> sky;           // none: the sky stays
  Color ambientLight = Color(0, 0, 0, 0);  // alpha 0: the ambient light stays

  static void Describe(TypeBuilder<SceneLook>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Apply() const;
  bool applied_ = false;
};

}  // namespace sd
