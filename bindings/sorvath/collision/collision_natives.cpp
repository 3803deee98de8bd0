// RuxalTez4.Collision: a collision set a script builds from spheres, boxes, tube chains and
// other colliders, each stamped with the current thickness, class masks and user data.
#include <cstdint>
#include <cstring>
#include <vector>

#include "bindings/sorvath/collision/collider_containment.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/scene_parameter_object.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/thread/system_locks.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DCollider;
using MovenaGL::S3DCollision;

// Sizes asked of the script's pointers: a vector is three doubles, 24 bytes; a tube point three
// packed floats, 12 bytes; a matrix sixteen floats, 64 bytes.
constexpr uint64_t kVectorBytes = 3 * sizeof(double);
constexpr uint64_t kTubePointBytes = 3 * sizeof(float);
constexpr uint64_t kMatrixBytes = 16 * sizeof(float);

// Takes the receiver, so it comes before any other argument is read, as arguments are consumed in
// order. On null the natives below stop at once and set no result.
S3DCollision *This(LNativeArgs &args) { return args.NeedEngineObject<S3DCollision>(); }

// Three doubles narrowed to the floats the set keeps.
void ReadNarrowed(float out[3], const void *bytes) {
  // Going through memcpy asks no alignment of the script's bytes, and the conversion works on a
  // private copy of all three values.
  double in[3];
  std::memcpy(in, bytes, sizeof in);
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(in[i]);
}

// Identifiers travel as unsigned 32-bit values.
uint64_t NextIdentifier(LNativeArgs &args) { return static_cast<uint32_t>(args.NextInt32()); }

}  // namespace

SORVATH_NATIVE(RuxalTez4_Collision_init) {
  LNativeArgs args(context);
  // The holder takes the collider part; casts reach the whole set from it.
  args.Construct<S3DCollision>(static_cast<S3DCollider *>(new S3DCollision()));
}

SORVATH_NATIVE(RuxalTez4_Collision_getCurrentThickness) {
  LNativeArgs args(context);
  // The result is set only when there is a receiver.
  if (S3DCollision *collision = This(args)) context.SetResultDouble(collision->GetCurrentThickness());
}

SORVATH_NATIVE(RuxalTez4_Collision_setCurrentThickness) {
  LNativeArgs args(context);
  S3DCollision *collision = This(args);
  if (collision == nullptr) return;
  // The argument is read before the lock is taken, so the lock covers only the write to the set.
  const double thickness = args.NextDouble();
  SSystem::SCriticalSection::ScopedLock hold(&collision->GetLock());
  // Passed on as a float, so a script's 0.1 arrives as about 0.10000000149.
  collision->SetCurrentThickness(static_cast<float>(thickness));
}

SORVATH_NATIVE(RuxalTez4_Collision_attachMeshUserData) {
  LNativeArgs args(context);
  S3DCollision *collision = This(args);
  if (collision == nullptr) return;
  std::shared_ptr<Object> held = args.Reader().NextNativeObject();
  // A dynamic_cast of null is null, so one test catches both a missing argument and an object that
  // is no engine reference.
  auto *reference = dynamic_cast<LReference *>(held.get());
  if (reference == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  // The set's lock comes first and ReferenceLock second, here and in getMeshUserData. Keep that
  // order in both, or two threads could each wait for the lock the other holds.
  SSystem::SCriticalSection::ScopedLock hold(&collision->GetLock());
  // A scene-composer object is followed, so hits read null once it died; any other target is
  // only an address the set compares.
  SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
  // The target can be null. It then skips the cast and goes to AttachMeshUserData as a null
  // address.
  SSystem::SObject *target = reference->GetLockedTarget();
  if (auto *parameter = target != nullptr ? BSLCast<MovenaGL::S3DSceneComposer::Parameter>(target) : nullptr) {
    collision->AttachMeshUserObject(parameter);
  } else {
    collision->AttachMeshUserData(target);
  }
}

SORVATH_NATIVE(RuxalTez4_Collision_getMeshUserData) {
  LNativeArgs args(context);
  S3DCollision *collision = This(args);
  if (collision == nullptr) return;
  // Declared outside the block so that the reference outlives both locks; the wrapper is then made
  // with neither of them held.
  SceneParameterRef item;
  {
    SSystem::SCriticalSection::ScopedLock hold(&collision->GetLock());
    SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
    // The stored user data may be a bare address, so it goes through GetLiveUserObject before it
    // is cast as an object.
    SSystem::SObject *live = S3DCollision::GetLiveUserObject(collision->GetMeshUserData());
    // The reference is taken while ReferenceLock is still held, so no other holder of that lock
    // can come between finding the object and referring to it.
    item = ReferSceneParameter(BSLCast<MovenaGL::S3DSceneComposer::Parameter>(live));
  }
  LObjPtr wrapper = WrapSceneParameter(*context.m_pVM, item);
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_Collision_setSceneClassesMask) {
  LNativeArgs args(context);
  S3DCollision *collision = This(args);
  if (collision == nullptr) return;
  // Scripts have signed 64-bit integers; the cast below keeps the bit pattern, so -1 selects all
  // 64 classes.
  const int64_t mask = args.NextInt64();
  SSystem::SCriticalSection::ScopedLock hold(&collision->GetLock());
  collision->SetSceneClassesMask(static_cast<uint64_t>(mask));
}

SORVATH_NATIVE(RuxalTez4_Collision_getSceneClassesMask) {
  LNativeArgs args(context);
  if (S3DCollision *collision = This(args)) {
    // The reverse of the setter's cast: a mask with its top bit set reads as a negative number.
    context.SetResultInteger(static_cast<int64_t>(collision->GetSceneClassesMask()));
  }
}

SORVATH_NATIVE(RuxalTez4_Collision_setUserClassesMask) {
  LNativeArgs args(context);
  S3DCollision *collision = This(args);
  if (collision == nullptr) return;
  const int64_t mask = args.NextInt64();
  SSystem::SCriticalSection::ScopedLock hold(&collision->GetLock());
  // The mask goes over unshifted, with its bit pattern kept; only the getter below shifts.
  collision->SetUserClassesWord(static_cast<uint64_t>(mask));
}

SORVATH_NATIVE(RuxalTez4_Collision_getUserClassesMask) {
  LNativeArgs args(context);
  if (S3DCollision *collision = This(args)) {
    // The low 22 bits of the class word are left out and the rest moves down: a word of 0x400000
    // reads as 1, and 0xC00000 as 3.
    context.SetResultInteger(static_cast<int64_t>(collision->GetClassWord() >> 22));
  }
}

SORVATH_NATIVE(RuxalTez4_Collision_addSolidSphere) {
  LNativeArgs args(context);
  S3DCollision *collision = This(args);
  if (collision == nullptr) return;
  // Arguments are read in the script's order: centre, radius, identifier. Without a centre the
  // native ends before the set is touched.
  const void *centreBytes = args.NeedPointer(kVectorBytes);
  if (centreBytes == nullptr) return;
  float centre[3];
  ReadNarrowed(centre, centreBytes);
  const double radius = args.NextDouble();
  // An identifier of -1 becomes 4294967295, not a 64-bit value with all bits set.
  const uint64_t identifier = NextIdentifier(args);
  // The set answers 0 for success, which the script sees as true; any other code becomes false.
  context.SetResultBoolean(collision->AddSolidSphere(centre, identifier, static_cast<float>(radius)) == 0);
}

SORVATH_NATIVE(RuxalTez4_Collision_addSolidCube) {
  LNativeArgs args(context);
  S3DCollision *collision = This(args);
  if (collision == nullptr) return;
  const void *centreBytes = args.NeedPointer(kVectorBytes);
  if (centreBytes == nullptr) return;
  // Both pointers are obtained before either vector is copied, so a missing size also leaves the
  // set unchanged.
  const void *sizeBytes = args.NeedPointer(kVectorBytes);
  if (sizeBytes == nullptr) return;
  float centre[3];
  float size[3];
  ReadNarrowed(centre, centreBytes);
  ReadNarrowed(size, sizeBytes);
  const uint64_t identifier = NextIdentifier(args);
  context.SetResultBoolean(collision->AddSolidCube(centre, size, identifier) == 0);
}

SORVATH_NATIVE(RuxalTez4_Collision_addSolidTubeList) {
  LNativeArgs args(context);
  S3DCollision *collision = This(args);
  if (collision == nullptr) return;
  // The count sizes the points before it is read in its turn; both readings must agree.
  const int64_t wideCount = args.PeekInt64(2);
  const void *points = args.NeedPointer(wideCount, kTubePointBytes);
  if (points == nullptr) return;
  const int32_t count = args.NextInt32();
  // A count outside the 32-bit range can't equal its 32-bit reading, so it stops here, before it
  // sizes the copy.
  if (count != wideCount) {
    ThrowNullPointer(context);
    return;
  }
  const double radius = args.NextDouble();
  // A copy: the script may write its memory meanwhile. Its size is bounded by the bytes the
  // pointer holds.
  std::vector<float> copy(static_cast<size_t>(count) * 3);
  // An empty list may have no storage behind data(), so nothing is copied then. Three points make
  // nine floats, 36 bytes.
  if (count > 0) std::memcpy(copy.data(), points, copy.size() * sizeof(float));
  // The flat floats are viewed as rows of three: point 1 begins at float 3. The copy lives until
  // the call has returned.
  const int32_t added = collision->AddSolidTubeList(reinterpret_cast<const float(*)[3]>(copy.data()),
                                                    static_cast<uint64_t>(count), static_cast<float>(radius));
  context.SetResultBoolean(added == 0);
}

SORVATH_NATIVE(RuxalTez4_Collision_addColliderObject) {
  LNativeArgs args(context);
  S3DCollision *collision = This(args);
  if (collision == nullptr) return;
  // LastHeld answers for the latest engine argument, so the set's own wrapper must be picked up
  // here, before the collider is read and takes its place.
  std::shared_ptr<Object> selfHeld = args.LastHeld();
  auto *collider = args.NeedEngineObject<S3DCollider>();
  if (collider == nullptr) return;
  std::shared_ptr<Object> colliderHeld = args.LastHeld();
  const void *matrixBytes = args.NextPointer(kMatrixBytes);  // absent: the current transformation
  float matrix[16];
  // The matrix is filled only when the script gave one; otherwise the add below gets null and
  // these floats are never read.
  if (matrixBytes != nullptr) std::memcpy(matrix, matrixBytes, sizeof matrix);
  const uint64_t identifier = NextIdentifier(args);
  // Nesting the set into itself, or into a collider it is reached from, is refused.
  if (ColliderReaches(collider, collision)) {
    // A refusal is an ordinary false, not an exception. If A already holds B, adding A to B ends
    // here, as A reaches B.
    context.SetResultBoolean(false);
    return;
  }
  // Held across the count, the add and the Keep, so that the slot number still belongs to this
  // collider when it is used.
  SSystem::SCriticalSection::ScopedLock hold(&collision->GetLock());
  // Read before the add: with two objects in the set the new one gets slot 2, while a later
  // reading would give 3.
  const uint64_t slot = collision->GetObjectCount();
  const bool added =
      collision->AddColliderObject(collider, matrixBytes != nullptr ? matrix : nullptr, identifier) == 0;
  // The set keeps the nested collider's address: the wrapper keeps a script-made collider
  // alive for as long as the set lives.
  if (added) {
    // Keyed by slot, so each successful add keeps its own collider. A receiver whose wrapper is
    // not an owning reference keeps nothing here.
    if (auto *self = dynamic_cast<LOwningReference *>(selfHeld.get())) self->Keep(slot, colliderHeld);
  }
  context.SetResultBoolean(added);
}

SORVATH_NATIVE(RuxalTez4_Collision_beginBatchBuild) {
  LNativeArgs args(context);
  // Begin and end are passed on as the script calls them; the natives themselves don't track
  // whether a batch is open.
  if (S3DCollision *collision = This(args)) collision->BeginBatchBuild();
}

SORVATH_NATIVE(RuxalTez4_Collision_endBatchBuild) {
  LNativeArgs args(context);
  if (S3DCollision *collision = This(args)) collision->EndBatchBuild();
}

namespace {

// A native is reached by the name in its row, so one added above needs a row here too. The
// constructor's script name has angle brackets, which a C++ identifier can't hold, hence the plain
// init in its function. The rows are not const because registration takes them by non-const
// reference.
LNativeFuncEntry collisionNatives[] = {
    {U"RuxalTez4_Collision_<init>", &sorvath_func_RuxalTez4_Collision_init, nullptr},
    {U"RuxalTez4_Collision_getCurrentThickness", &sorvath_func_RuxalTez4_Collision_getCurrentThickness, nullptr},
    {U"RuxalTez4_Collision_setCurrentThickness", &sorvath_func_RuxalTez4_Collision_setCurrentThickness, nullptr},
    {U"RuxalTez4_Collision_attachMeshUserData", &sorvath_func_RuxalTez4_Collision_attachMeshUserData, nullptr},
    {U"RuxalTez4_Collision_getMeshUserData", &sorvath_func_RuxalTez4_Collision_getMeshUserData, nullptr},
    {U"RuxalTez4_Collision_setSceneClassesMask", &sorvath_func_RuxalTez4_Collision_setSceneClassesMask, nullptr},
    {U"RuxalTez4_Collision_getSceneClassesMask", &sorvath_func_RuxalTez4_Collision_getSceneClassesMask, nullptr},
    {U"RuxalTez4_Collision_setUserClassesMask", &sorvath_func_RuxalTez4_Collision_setUserClassesMask, nullptr},
    {U"RuxalTez4_Collision_getUserClassesMask", &sorvath_func_RuxalTez4_Collision_getUserClassesMask, nullptr},
    {U"RuxalTez4_Collision_addSolidSphere", &sorvath_func_RuxalTez4_Collision_addSolidSphere, nullptr},
    {U"RuxalTez4_Collision_addSolidCube", &sorvath_func_RuxalTez4_Collision_addSolidCube, nullptr},
    {U"RuxalTez4_Collision_addSolidTubeList", &sorvath_func_RuxalTez4_Collision_addSolidTubeList, nullptr},
    {U"RuxalTez4_Collision_addColliderObject", &sorvath_func_RuxalTez4_Collision_addColliderObject, nullptr},
    {U"RuxalTez4_Collision_beginBatchBuild", &sorvath_func_RuxalTez4_Collision_beginBatchBuild, nullptr},
    {U"RuxalTez4_Collision_endBatchBuild", &sorvath_func_RuxalTez4_Collision_endBatchBuild, nullptr},
};

// The flag exists only so that its initializer runs the loop during static initialization. The
// table stands above it in the same file and is therefore ready by then. The link objects last one
// turn each, while the entries have static storage.
const bool collisionRegistered = [] {
  for (LNativeFuncEntry &entry : collisionNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
