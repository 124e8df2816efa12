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
  // The local matrix is translate * rotate * scale: its columns are the
  // rotation's axes times the scale, and the position. Both it and the
  // parent's matrix are affine, so the product needs only their upper three
  // rows; the sums run in the order a full 4x4 product adds them (the terms
  // it would add for the bottom rows are zeros and the parent's origin once).
  const Mat3 r = glm::mat3_cast(localRotation_);
  const Vec3 x = r[0] * localScale_.x, y = r[1] * localScale_.y, z = r[2] * localScale_.z;
  glm::mat4x3& m = world_->matrix;
  if (const Transform* p = parent()) {
    p->UpdateWorld();
    const glm::mat4x3& pm = p->world_->matrix;
    m[0] = pm[0] * x.x + pm[1] * x.y + pm[2] * x.z;
    m[1] = pm[0] * y.x + pm[1] * y.y + pm[2] * y.z;
    m[2] = pm[0] * z.x + pm[1] * z.y + pm[2] * z.z;
    m[3] = pm[0] * localPosition_.x + pm[1] * localPosition_.y + pm[2] * localPosition_.z + pm[3];
    world_->rotation = glm::normalize(p->world_->rotation * localRotation_);
  } else {
    m[0] = x;
    m[1] = y;
    m[2] = z;
    m[3] = localPosition_;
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

Mat4 Transform::localToWorldMatrix() const { return Mat4(worldMatrix()); }

const glm::mat4x3& Transform::worldMatrix() const {
  UpdateWorld();
  return world_->matrix;
}

Vec3 Transform::position() const { return worldMatrix()[3]; }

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

Vec3 Transform::TransformPoint(Vec3 p) const {
  // Grouped as a 4x4 matrix times (p, 1) groups it.
  const glm::mat4x3& m = worldMatrix();
  return (m[0] * p.x + m[1] * p.y) + (m[2] * p.z + m[3]);
}

Vec3 Transform::InverseTransformPoint(Vec3 p) const { return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(p, 1)); }

Vec3 Transform::TransformVector(Vec3 v) const {
  const glm::mat4x3& m = worldMatrix();
  return m[0] * v.x + m[1] * v.y + m[2] * v.z;
}

}  // namespace sd
