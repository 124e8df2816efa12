#include "platform/scene/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/GameObject.h"

namespace sd {
namespace {
uint64_t g_stampCounter = 1;
Transform::PoseHook g_poseHook = nullptr;
}  // namespace

void Transform::SetPoseHook(PoseHook hook) { g_poseHook = hook; }

void Transform::WriteHeldPose() const {
  const uint32_t slot = heldPose_;
  heldPose_ = 0;  // the hook writes through the setters, which must not come back here
  g_poseHook(const_cast<Transform&>(*this), slot, false);
}

void Transform::ForgetHeldPose() {
  const uint32_t slot = heldPose_;
  heldPose_ = 0;
  g_poseHook(*this, slot, true);
}

Transform* Transform::parent() const {
  GameObject* p = gameObject().parent();
  return p ? &p->transform() : nullptr;
}

void Transform::Invalidate() {
  // A dirty transform's subtree is dirty too (a child is only ever made clean
  // after its parent), so the walk can stop at the first dirty node. Stamps are
  // for readers of the world pose, which makes the node clean again.
  if (dirty_) return;
  dirty_ = true;
  stamp_ = ++g_stampCounter;
  if (watch_) watch_->Moved();
  const GameObject& owner = gameObject();
  for (int i = 0, n = owner.childCount(); i < n; ++i) owner.GetChild(i)->transform().Invalidate();
}

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  Settle();  // a held pose is only ever on a stale transform
  if (!world_) world_ = new (pool::Allocate(sizeof(WorldPose))) WorldPose;
  Mat4 local =
      glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1), localScale_);
  if (const Transform* p = parent()) {
    world_->matrix = glm::mat4x3(p->localToWorldMatrix() * local);
    world_->rotation = glm::normalize(p->rotation() * localRotation_);
  } else {
    world_->matrix = glm::mat4x3(local);
    world_->rotation = localRotation_;
  }
  dirty_ = false;
}

void Transform::SetLocalPosition(Vec3 p) {
  Settle();
  localPosition_ = p;
  dirty_ = false;  // force the walk: this node changed even if it was dirty
  Invalidate();
}

void Transform::SetLocalRotation(Quat q) {
  Settle();
  localRotation_ = glm::normalize(q);
  dirty_ = false;
  Invalidate();
}

void Transform::SetLocalRotationNormalized(Quat q) {
  Settle();
  localRotation_ = q;
  dirty_ = false;
  Invalidate();
}

void Transform::SetLocalScale(Vec3 s) {
  Settle();
  localScale_ = s;
  dirty_ = false;
  Invalidate();
}

void Transform::SetLocalPose(Vec3 p, Quat q) {
  Settle();
  localPosition_ = p;
  localRotation_ = glm::normalize(q);
  dirty_ = false;
  Invalidate();
}

Mat4 Transform::localToWorldMatrix() const {
  UpdateWorld();
  return Mat4(world_->matrix);
}

Vec3 Transform::position() const {
  UpdateWorld();
  return Vec3(world_->matrix[3]);
}

Quat Transform::rotation() const {
  UpdateWorld();
  return world_->rotation;
}

Vec3 Transform::lossyScale() const {
  Settle();
  const Transform* p = parent();
  return p ? p->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(Vec3 p) {
  if (const Transform* par = parent())
    SetLocalPosition(Vec3(glm::inverse(par->localToWorldMatrix()) * Vec4(p, 1)));
  else
    SetLocalPosition(p);
}

void Transform::SetRotation(Quat q) {
  if (const Transform* par = parent())
    SetLocalRotation(glm::inverse(par->rotation()) * q);
  else
    SetLocalRotation(q);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  if (const Transform* par = parent()) {
    SetLocalPose(Vec3(glm::inverse(par->localToWorldMatrix()) * Vec4(p, 1)), glm::inverse(par->rotation()) * q);
  } else {
    SetLocalPose(p, q);
  }
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
  const Vec3 dir = target - position();
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(math::LookRotation(dir, worldUp));
}

void Transform::Rotate(Vec3 euler, Space space) {
  const Quat r = math::Euler(euler);
  Settle();
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * rotation());
}

void Transform::Translate(Vec3 delta, Space space) {
  if (space == Space::Self)
    SetPosition(position() + TransformDirection(delta));
  else
    SetPosition(position() + delta);
}

Vec3 Transform::TransformPoint(Vec3 p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1)); }

Vec3 Transform::InverseTransformPoint(Vec3 p) const { return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(p, 1)); }

Vec3 Transform::TransformVector(Vec3 v) const { return Vec3(localToWorldMatrix() * Vec4(v, 0)); }

}  // namespace sd
