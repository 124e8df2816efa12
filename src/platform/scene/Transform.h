#pragma once
// The pose of a scene object: local position, rotation and scale, with world
// values derived through the parents and cached behind a dirty flag.

#include <cstdint>

#include "platform/math/Math.h"
#include "platform/scene/ObjectPool.h"

namespace sd {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  Transform() = default;
  ~Transform() {
    if (heldPose_) ForgetHeldPose();
    pool::Free(world_, sizeof(WorldPose));
  }
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  // The object it belongs to (a transform lives only inside its GameObject,
  // so the object is found from the transform's own address; see GameObject.h).
  GameObject& gameObject() const;
  // The parent object's transform; null for a root.
  Transform* parent() const;

  // ---------------------------------------------------------------- pose
  // Local pose, relative to the parent.
  Vec3 localPosition() const {
    Settle();
    return localPosition_;
  }
  Quat localRotation() const {
    Settle();
    return localRotation_;
  }
  Vec3 localScale() const {
    Settle();
    return localScale_;
  }
  Vec3 localEulerAngles() const { return math::ToEuler(localRotation()); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  // The same for a rotation that is already glm::normalize'd.
  void SetLocalRotationNormalized(Quat q);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(math::Euler(e)); }
  void SetLocalPose(Vec3 p, Quat q);

  // World pose. World setters keep the parent where it is.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
  Vec3 lossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 e) { SetRotation(math::Euler(e)); }
  void SetPositionAndRotation(Vec3 p, Quat q);

  // Local to world, cached until this or a parent changes; worldToLocalMatrix is its inverse.
  Mat4 localToWorldMatrix() const;
  // The same without its bottom row, which is always (0, 0, 0, 1).
  const glm::mat4x3& worldMatrix() const;
  Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

  // ---------------------------------------------------------------- directions and moves
  // The object's +z, +x and +y axes in world space.
  Vec3 forward() const { return rotation() * math::kForward; }
  Vec3 right() const { return rotation() * math::kRight; }
  Vec3 up() const { return rotation() * math::kUp; }

  // Turns it so that forward points at `target`, up as near `worldUp` as it can.
  void LookAt(Vec3 target, Vec3 worldUp = math::kUp);
  // Turns it by Euler angles about its own or the world axes.
  void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
  // Moves it by `delta` along its own or the world axes.
  void Translate(Vec3 delta, Space space = Space::Self);

  // ---------------------------------------------------------------- between local and world space
  // A local point in world space, and back.
  Vec3 TransformPoint(Vec3 p) const;
  Vec3 InverseTransformPoint(Vec3 p) const;
  // A direction turned (not scaled) to world space, and back.
  Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
  // A vector turned and scaled to world space.
  Vec3 TransformVector(Vec3 v) const;

  // Bumped whenever this transform's world pose may have changed, including
  // through a moving parent; systems compare stamps to find what moved.
  uint64_t changeStamp() const { return stamp_; }
  // Bumped by every SetLocalScale anywhere (a new parent is told by
  // GameObject::hierarchyVersion): while neither moves, no lossyScale changed.
  static uint64_t scaleVersion();

  // One watcher may be told whenever the world pose may have changed, and
  // when the object's layer does (the physics world: it syncs only what
  // moved). Not owned; null: none.
  class MoveWatch {
   public:
    virtual void Moved() = 0;

   protected:
    ~MoveWatch() = default;
  };
  void SetMoveWatch(MoveWatch* watch) {
    Settle();
    watch_ = watch;
  }
  MoveWatch* moveWatch() const { return watch_; }

  // ---------------------------------------------------------------- held poses
  // A pose driver (the animators) may hold back a local pose it would write
  // until something reads it. It may do so only while the world pose is
  // stale and nothing watches this transform: then no reader has taken a
  // stamp that the write would have to bump. Every getter and setter (and a
  // child's world pose, through this one's) first has the held pose written
  // through the hook, so a reader sees exactly the pose an immediate write
  // would have left. `slot` is the driver's own number for the hold, not 0;
  // HoldPose(0) drops a hold without writing it.
  using PoseHook = void (*)(Transform& t, uint32_t slot, bool gone);
  static void SetPoseHook(PoseHook hook);
  bool CanHoldPose() const { return dirty_ && !watch_ && !heldPose_; }
  uint32_t heldPose() const { return heldPose_; }
  void HoldPose(uint32_t slot) { heldPose_ = slot; }

 private:
  friend class GameObject;
  friend class Scene;
  void Invalidate();
  void UpdateWorld() const;
  // Writes a held pose before it is read or overwritten.
  void Settle() const {
    if (heldPose_) [[unlikely]]
      WriteHeldPose();
  }
  void WriteHeldPose() const;
  void ForgetHeldPose();

  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};

  // The world pose, made when it is first read: many transforms never are
  // (in a headless run, those that only place what is drawn). It is affine:
  // its bottom row is always (0, 0, 0, 1), so only the upper three rows are kept.
  struct WorldPose {
    glm::mat4x3 matrix{1};
    Quat rotation{1, 0, 0, 0};
  };
  mutable WorldPose* world_ = nullptr;  // never null while clean
  mutable bool dirty_ = true;
  mutable uint32_t heldPose_ = 0;  // the driver's hold, 0: none
  uint64_t stamp_ = 1;
  MoveWatch* watch_ = nullptr;
};

}  // namespace sd
