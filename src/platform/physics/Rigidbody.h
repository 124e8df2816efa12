#pragma once
// Rigidbody: makes its object a body that physics moves (dynamic) or that
// the game moves and physics follows (kinematic). The solid colliders on its
// object and below it form one compound shape.
//
// Fields may be changed at any time (ObjClose-style code writes
// `rb->isKinematic = false; rb->mass = 1;`); the change is applied before
// the next physics step. Forces and torques are gathered and applied at the
// next step: ForceMode::Force and Acceleration act over the step length,
// Impulse and VelocityChange at once.

#include <cstdint>

#include "platform/math/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

class PhysicsWorld;
namespace physics_detail {
struct BodyEntry;
}

enum class ForceMode { Force, Impulse, Acceleration, VelocityChange };

// Freezes, per world axis. Combinable with |.
enum RigidbodyConstraints : int {
  kFreezeNone = 0,
  kFreezePositionX = 1 << 1,
  kFreezePositionY = 1 << 2,
  kFreezePositionZ = 1 << 3,
  kFreezeRotationX = 1 << 4,
  kFreezeRotationY = 1 << 5,
  kFreezeRotationZ = 1 << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
// In files: a name ("FreezeRotation", "FreezePositionY", "FreezeAll",
// "None"), a list of names, or the bit value.
void LoadValue(RigidbodyConstraints& c, const Json& j, LoadContext& ctx);

// A body setting: read and written as a plain value (`rb->mass = 1;`), with
// every write counted, in code, templates and copies alike. While no setting
// of any body was written, the physics world knows each body still has the
// settings it last applied and need not compare them, body by body, at every step.
template <class T>
class BodySetting;

struct BodySettings {
  // Writes of every body's settings so far.
  static uint64_t writes() { return writes_; }

 private:
  template <class T>
  friend class BodySetting;
  static inline uint64_t writes_ = 0;
};

template <class T>
class BodySetting {
 public:
  constexpr explicit BodySetting(T v) : value_(v) {}
  BodySetting(const BodySetting&) = default;
  BodySetting& operator=(T v) {
    value_ = v;
    ++BodySettings::writes_;
    return *this;
  }
  BodySetting& operator=(const BodySetting& o) { return *this = o.value_; }
  operator T() const { return value_; }  // NOLINT(google-explicit-constructor): read as the value it holds
  T get() const { return value_; }

 private:
  T value_;
};

// Loaded and copied through the setting, so that these writes are counted too.
template <class T>
struct FieldCodec<BodySetting<T>> {
  static void Load(BodySetting<T>& v, const Json& j, LoadContext& ctx) {
    T x = v.get();
    FieldCodec<T>::Load(x, j, ctx);
    v = x;
  }
  static void Copy(BodySetting<T>& d, const BodySetting<T>& s, CopyContext&) { d = s.get(); }
};

class Rigidbody : public Component {
 public:
  BodySetting<float> mass{1.0f};
  BodySetting<float> drag{0.0f};          // linear damping per second
  BodySetting<float> angularDrag{0.05f};  // angular damping per second
  BodySetting<bool> useGravity{true};
  BodySetting<bool> isKinematic{false};
  BodySetting<RigidbodyConstraints> constraints{kFreezeNone};
  // Sleep: a dynamic body sleeps once its kinetic energy over its mass
  // (half its speed squared plus half its spin weighted by its inertia over
  // its mass, in units^2/s^2) has stayed under `sleepThreshold` for
  // `sleepTime` seconds, with everything it touches that moves. A threshold
  // of 0 or less keeps it awake.
  float sleepThreshold = 0.005f;
  float sleepTime = 0.4f;

  // ---------------------------------------------------------------- state
  // Velocity in world units per second; angular velocity in radians per
  // second about world axes. Setting them wakes the body.
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 w);

  // The body's pose as physics has it (its object's pose after each step).
  Vec3 position() const;
  Quat rotation() const;
  // The point it turns about and that forces push through: the centre of its
  // solid colliders, each weighted by its volume (its origin when it has
  // none), from its object's origin in the object's axes. The velocity is
  // this point's. Worked out when its colliders join, leave or change
  // shape, once physics has taken the body in.
  Vec3 centerOfMass() const;

  // ---------------------------------------------------------------- forces and moves
  // Pushes the body in the next step; the mode says force, impulse, acceleration or velocity change.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);  // in the body's own axes
  // Turns the body in the next step, about world axes or (relative) its own.
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  // A push at a world point: a force through the centre of mass and the torque about it.
  void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);

  // Kinematic move: the body goes to the pose during the next step (pushing
  // dynamic bodies on its way) and its object follows. On a dynamic body the
  // pose is taken at once.
  void MovePosition(Vec3 position);
  void MoveRotation(Quat rotation);

  // ---------------------------------------------------------------- sleep
  // Wakes a sleeping body, puts one to sleep, and tells whether it sleeps.
  void WakeUp();
  void Sleep();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Rigidbody>& t);

 private:
  friend class PhysicsWorld;

  // Wanted until the physics world takes them over.
  Vec3 velocity_{0}, angularVelocity_{0};
  bool velocitySet_ = false, angularVelocitySet_ = false;
  // Gathered for the next step, in world space, as impulses and velocity changes.
  Vec3 linearImpulse_{0}, angularImpulse_{0};
  Vec3 linearVelocityChange_{0}, angularVelocityChange_{0};
  Vec3 force_{0}, torque_{0}, acceleration_{0}, angularAcceleration_{0};
  // Pushes at points, per mode: their sum and their moment about the
  // object's origin. The turn about the centre of mass is worked out at the
  // step, when the centre is known.
  Vec3 pointForce_[4]{Vec3(0), Vec3(0), Vec3(0), Vec3(0)};
  Vec3 pointMoment_[4]{Vec3(0), Vec3(0), Vec3(0), Vec3(0)};
  bool pushedAtPoints_ = false;
  bool pushed_ = false;  // something above is not zero: the step has work to do
  bool hasMoveTarget_ = false, hasRotateTarget_ = false;
  Vec3 moveTarget_{0};
  Quat rotateTarget_{1, 0, 0, 0};
  bool wakeRequested_ = false, sleepRequested_ = false;
  // Set with any of the requests above; the world's sync of the body takes
  // them all and clears it.
  bool asked_ = false;

  physics_detail::BodyEntry* entry_ = nullptr;  // the physics world's record of this body
};

}  // namespace sd
