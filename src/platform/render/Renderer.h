#pragma once
// Renderer: the base of everything the desktop draws. The component's
// `enabled` flag is its visibility.
//
// Materials: a renderer draws its shared material (the named asset set in the
// template) until code asks for material(); from then on it draws its own
// instance, a copy of the shared one, so changing one chain link's emission
// changes no other renderer and never the asset. A copy of a renderer
// (Instantiate) never shares the original's instance: it takes its own copy.

#include <memory>

#include "platform/reflect/FieldCodec.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

namespace sd {

template <class T>
class TypeBuilder;

// The material of a renderer: the shared asset and, once made, the
// renderer's own instance. Loads from a material name.
struct MaterialSlot {
  std::shared_ptr<Material> shared;
  std::unique_ptr<Material> instance;  // owned by this renderer alone
};
void LoadValue(MaterialSlot& v, const Json& j, LoadContext& ctx);
void CopyValue(MaterialSlot& dst, const MaterialSlot& src, CopyContext& ctx);

class Renderer : public Component {
 public:
  // This renderer's own material, made from the shared one on first use (a
  // white "Standard" one when it has none). Changing it changes no other.
  Material* material();
  // Makes `m` what this renderer draws. Like the shared material, it is
  // copied before this renderer changes it, so `m` itself is never altered.
  void SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }

  // The material shared with other renderers (not this one's own copy).
  const std::shared_ptr<Material>& sharedMaterial() const { return slot_.shared; }
  // Replaces the shared material and drops this renderer's instance.
  void SetSharedMaterial(std::shared_ptr<Material> m);

  // What is drawn: the instance when there is one, else the shared material,
  // else the default of this kind of renderer. Never null.
  const Material* drawnMaterial() const;
  bool hasOwnMaterial() const { return slot_.instance != nullptr; }

  // Drawing order among transparent renderers (higher on top).
  int sortingOrder = 0;

  // World-space box of what is drawn.
  virtual Bounds bounds() const;

  static void Describe(TypeBuilder<Renderer>& t);

 protected:
  // The material a renderer of this kind uses when it has none.
  virtual const std::shared_ptr<Material>& FallbackMaterial() const { return Material::Default(); }

 private:
  MaterialSlot slot_;
};

}  // namespace sd
