/*
 * Reads and writes a body's state on two paths. While Bullet holds the body, velocities and
 * wake-ups go straight to it and the pose is read from it; otherwise values wait in the component
 * and the pose comes from the transform. Forces, moves and sleep requests are gathered in members,
 * with pushed_ and asked_ flagging that there is something to take over. The loader for
 * constraints turns names or numbers into freeze flags.
 */
#include "platform/physics/Rigidbody.h"

#include <string>

#include <nlohmann/json.hpp>

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/GameObject.h"

namespace sd {

using namespace physics_detail;

namespace {

// Null unless the Bullet body has been built and is either in the world or parked, so callers need
// their own fallback for a body that is disabled or not yet taken in.
btRigidBody* BulletBody(const BodyEntry* b) {
  return b && b->body && (b->inWorld || b->parked) ? b->body.get() : nullptr;
}

struct ConstraintName {
  const char* name;
  int bits;
};
constexpr ConstraintName kConstraintNames[] = {
    {"None", kFreezeNone},
    {"FreezePositionX", kFreezePositionX},
    {"FreezePositionY", kFreezePositionY},
    {"FreezePositionZ", kFreezePositionZ},
    {"FreezeRotationX", kFreezeRotationX},
    {"FreezeRotationY", kFreezeRotationY},
    {"FreezeRotationZ", kFreezeRotationZ},
    {"FreezePosition", kFreezePosition},
    {"FreezeRotation", kFreezeRotation},
    {"FreezeAll", kFreezeAll},
};

// A name must match the table exactly, case included. A number may hold only freeze flags: these
// start at 1 << 1 and add up to 126, so 126 passes while 1 fails, as bit 0 belongs to no flag.
int ConstraintBits(const Json& j, LoadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    for (const auto& c : kConstraintNames)
      if (s == c.name) return c.bits;
    std::string options;
    for (const auto& c : kConstraintNames) options += (options.empty() ? "" : ", ") + std::string(c.name);
    ctx.Fail("unknown constraint \"" + s + "\"; expected one of " + options);
  }
  if (j.is_number_integer()) {
    const long long v = j.get<long long>();
    if (v < 0 || (v & ~static_cast<long long>(kFreezeAll)) != 0)
      ctx.Fail("constraint bits are " + std::to_string(int(kFreezeAll)) + " at most (the freeze flags)");
    return static_cast<int>(v);
  }
  ctx.Fail("expected a constraint name, a list of them, or their bit value");
}

}  // namespace

// List entries are ORed together: FreezePositionX (2) with FreezeRotationY (32) gives 34. An empty
// list gives no freezes.
void LoadValue(RigidbodyConstraints& c, const Json& j, LoadContext& ctx) {
  int bits = 0;
  if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) {
      PathScope s(ctx, i);
      bits |= ConstraintBits(j[i], ctx);
    }
  } else {
    bits = ConstraintBits(j, ctx);
  }
  c = static_cast<RigidbodyConstraints>(bits);
}

// A velocity still waiting to be taken over wins over Bullet's, so a caller reads back what it
// set.
Vec3 Rigidbody::velocity() const {
  if (btRigidBody* b = BulletBody(entry_); b && !velocitySet_) return FromBt(b->getLinearVelocity());
  return velocity_;
}

void Rigidbody::SetVelocity(Vec3 v) {
  velocity_ = v;
  if (btRigidBody* b = BulletBody(entry_)) {
    b->setLinearVelocity(ToBt(v));
    if (!isKinematic) b->activate(true);
    velocitySet_ = false;
  } else {
    // With no Bullet body to write to, the value is kept and asked_ tells the sync to collect it.
    velocitySet_ = asked_ = true;
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (btRigidBody* b = BulletBody(entry_); b && !angularVelocitySet_) return FromBt(b->getAngularVelocity());
  return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  angularVelocity_ = w;
  if (btRigidBody* b = BulletBody(entry_)) {
    b->setAngularVelocity(ToBt(w));
    if (!isKinematic) b->activate(true);
    angularVelocitySet_ = false;
  } else {
    angularVelocitySet_ = asked_ = true;
  }
}

// Bullet's transform is converted with ToObject because it sits at the centre of mass, not at the
// object's origin. The rotation needs no such step.
Vec3 Rigidbody::position() const {
  if (btRigidBody* b = BulletBody(entry_)) return FromBt(entry_->ToObject(b->getWorldTransform()).getOrigin());
  return transform().position();
}

Vec3 Rigidbody::centerOfMass() const { return entry_ ? FromBt(entry_->com) : Vec3(0); }

Quat Rigidbody::rotation() const {
  if (btRigidBody* b = BulletBody(entry_)) return FromBt(b->getWorldTransform().getRotation());
  return transform().rotation();
}

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
  pushed_ = true;
  switch (mode) {
    case ForceMode::Force: force_ += f; break;
    case ForceMode::Impulse: linearImpulse_ += f; break;
    case ForceMode::Acceleration: acceleration_ += f; break;
    case ForceMode::VelocityChange: linearVelocityChange_ += f; break;
  }
}

// Turned to world axes with the rotation at the time of the call; later turning does not redirect
// the push.
void Rigidbody::AddRelativeForce(Vec3 f, ForceMode mode) { AddForce(rotation() * f, mode); }

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
  pushed_ = true;
  switch (mode) {
    case ForceMode::Force: torque_ += t; break;
    case ForceMode::Impulse: angularImpulse_ += t; break;
    case ForceMode::Acceleration: angularAcceleration_ += t; break;
    case ForceMode::VelocityChange: angularVelocityChange_ += t; break;
  }
}

void Rigidbody::AddRelativeTorque(Vec3 t, ForceMode mode) { AddTorque(rotation() * t, mode); }

// The straight push goes through AddForce; the sums here serve the turn alone. A force (0, 10, 0)
// applied 2 units along x from the origin adds a moment of (0, 0, 20). Keeping the force sum as
// well lets that moment be shifted to the centre of mass later.
void Rigidbody::AddForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode mode) {
  AddForce(f, mode);
  const int m = static_cast<int>(mode);
  pointForce_[m] += f;
  pointMoment_[m] += glm::cross(worldPoint - position(), f);
  pushedAtPoints_ = true;
}

// Only the latest target is kept; a second call before the sync replaces the first.
void Rigidbody::MovePosition(Vec3 p) {
  moveTarget_ = p;
  hasMoveTarget_ = asked_ = true;
}

void Rigidbody::MoveRotation(Quat q) {
  rotateTarget_ = glm::normalize(q);
  hasRotateTarget_ = asked_ = true;
}

// Cancels a waiting Sleep, as Sleep cancels a waiting wake, so the last call wins.
void Rigidbody::WakeUp() {
  sleepRequested_ = false;
  wakeRequested_ = asked_ = true;
  if (btRigidBody* b = BulletBody(entry_); b && !isKinematic) b->activate(true);
}

// Only leaves a request, so IsSleeping can still be false right afterwards.
void Rigidbody::Sleep() {
  wakeRequested_ = false;
  sleepRequested_ = asked_ = true;
}

// False for a kinematic body and for one Bullet does not hold.
bool Rigidbody::IsSleeping() const {
  btRigidBody* b = BulletBody(entry_);
  return b && !isKinematic && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::OnEnable() { PhysicsAccess::Join(*this); }

void Rigidbody::OnDisable() { PhysicsAccess::Leave(*this); }

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
  SD_FIELDS(t, mass, drag, angularDrag, useGravity, isKinematic, constraints, sleepThreshold, sleepTime);
  SD_OPS(t, WakeUp, Sleep);
}

}  // namespace sd
