#include "platform/scene/Transform.h"

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/GameObject.h"

namespace sd {
namespace {
uint64_t g_stampCounter = 1;
uint64_t g_scaleVersion = 1;
Transform::PoseHook g_poseHook = nullptr;
// The inverse of an affine matrix, as glm::inverse of the full 4x4 matrix
// has it: its columns, less the bottom row (0, 0, 0, 1). The cofactor
// expansion is the one glm::inverse runs, less the terms that bottom row
// makes zero or one.
struct AffineInverse {
  Vec3 i0, i1, i2, i3;
};

AffineInverse Invert(const glm::mat4x3& m) {
  const float a00 = m[0][0], a01 = m[0][1], a02 = m[0][2];
  const float a10 = m[1][0], a11 = m[1][1], a12 = m[1][2];
  const float a20 = m[2][0], a21 = m[2][1], a22 = m[2][2];
  const float a30 = m[3][0], a31 = m[3][1], a32 = m[3][2];
  const float c08 = a21 * a32 - a31 * a22, c10 = a11 * a32 - a31 * a12;
  const float c16 = a20 * a32 - a30 * a22, c18 = a10 * a32 - a30 * a12;
  const float c20 = a20 * a31 - a30 * a21, c22 = a10 * a31 - a30 * a11;
  // The inverse's columns before the sign pattern and the determinant.
  const Vec3 inv0(a11 * a22 - a12 * a21, a01 * a22 - a02 * a21, a01 * a12 - a02 * a11);
  const Vec3 inv1(a10 * a22 - a12 * a20, a00 * a22 - a02 * a20, a00 * a12 - a02 * a10);
  const Vec3 inv2(a10 * a21 - a11 * a20, a00 * a21 - a01 * a20, a00 * a11 - a01 * a10);
  const Vec3 inv3(a10 * c08 - a11 * c16 + a12 * c20, a00 * c08 - a01 * c16 + a02 * c20,
                  a00 * c10 - a01 * c18 + a02 * c22);
  const float det = (a00 * inv0.x + a01 * -inv1.x) + a02 * inv2.x;
  const float k = 1.0f / det;
  return {Vec3(inv0.x, -inv0.y, inv0.z) * k, Vec3(-inv1.x, inv1.y, -inv1.z) * k, Vec3(inv2.x, -inv2.y, inv2.z) * k,
          Vec3(-inv3.x, inv3.y, -inv3.z) * k};
}

// A world point in the space of an affine matrix: what the inverse of the
// full 4x4 matrix times (p, 1) gives, to the bit. Points are mostly taken
// into one space after another (the bodies of one parent, written back one
// after another), so the last inverse is kept with the matrix it was made
// from, and used again for the same matrix, bit for bit.
Vec3 ToLocalPoint(const glm::mat4x3& m, Vec3 p) {
  struct Last {
    glm::mat4x3 matrix{0};
    AffineInverse inverse{};
    bool made = false;
  };
  thread_local Last last;
  // Compared as bytes on purpose: the inverse is a function of the bits (-0
  // is not 0 here, and a NaN matches itself). The matrix has no padding.
  static_assert(sizeof(glm::mat4x3) == 12 * sizeof(float));
  if (!last.made || std::memcmp(&last.matrix, &m, sizeof m) != 0) {  // NOLINT(bugprone-suspicious-memory-comparison)
    last.matrix = m;
    last.inverse = Invert(m);
    last.made = true;
  }
  const AffineInverse& i = last.inverse;
  return (i.i0 * p.x + i.i1 * p.y) + (i.i2 * p.z + i.i3);
}

}  // namespace

void Transform::SetPoseHook(PoseHook hook) { g_poseHook = hook; }

uint64_t Transform::scaleVersion() { return g_scaleVersion; }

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
  ++g_scaleVersion;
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
    SetLocalPosition(ToLocalPoint(par->worldMatrix(), p));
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
    SetLocalPose(ToLocalPoint(par->worldMatrix(), p), glm::inverse(par->rotation()) * q);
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

Vec3 Transform::InverseTransformPoint(Vec3 p) const { return ToLocalPoint(worldMatrix(), p); }

Vec3 Transform::TransformVector(Vec3 v) const {
  const glm::mat4x3& m = worldMatrix();
  return m[0] * v.x + m[1] * v.y + m[2] * v.z;
}

}  // namespace sd
