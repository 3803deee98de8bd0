// RuxalTez4.Collider: sphere and thick-segment queries against any collider (a scene, a scene
// sprite's scene or a collision), hits handed back as RuxalTez4.Collider.Result structures.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bindings/sorvath/collision/collider_hits.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DCollider;
using MovenaGL::S3DCollision;

constexpr char32_t kResultClass[] = U"RuxalTez4.Collider.Result";
constexpr uint64_t kVectorBytes = 3 * sizeof(double);

// Copied as bytes, so the script's memory need not be aligned for doubles.
void ReadVector(double out[3], const void *bytes) { std::memcpy(out, bytes, kVectorBytes); }

// The sphere query's callback state: hits are only gathered here.
struct SphereHits {
  // Counted towards the maximum, which therefore limits the whole array and not just the hits of
  // this query.
  uint64_t already = 0;  // elements the array held before
  uint32_t maximum = 0;
  std::vector<ColliderHit> hits;
};

// Every candidate is kept in world terms; the search goes on while fewer than the maximum
// are held (compared unsigned: maximum 0 still keeps one).
int OnSphereCandidate(S3DCollider::Result &result, const float point[3], const float normal[3],
                      S3DCollider::ColliderObject *object, uint64_t index) {
  // The engine passes back the pointer stored in filterContext, which must be the SphereHits of
  // the running query.
  auto *state = static_cast<SphereHits *>(result.filterContext);
  S3DCollision::HitObjectFrame frame;
  S3DCollision::GetHitObjectFrame(frame, result, object);
  ColliderHit hit;
  // Each hit gets its own copy of the record, so later candidates cannot change it.
  S3DCollider::Result::CopyFrom(&hit.record, result);
  S3DCollider::Result &r = hit.record;
  for (int i = 0; i < 3; ++i) {
    // Rows are four floats apart and only the first three are used; the translation is separate.
    // With identity rows and translation (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3), while
    // a normal is only turned and not moved.
    const float *row = frame.frame + 4 * i;
    r.point[i] = point[i];
    r.normal[i] = normal[i];
    r.worldPoint[i] = row[0] * point[0] + row[1] * point[1] + row[2] * point[2] + frame.translation[i];
    r.worldNormal[i] = row[0] * normal[0] + row[1] * normal[1] + row[2] * normal[2];
    r.hitTranslation[i] = frame.translation[i];
  }
  std::memcpy(r.hitFrame, frame.frame, sizeof r.hitFrame);
  r.object = object;
  r.userValue = object != nullptr ? object->userValue : 0;
  // The id of the frame's object comes first, then the candidate's own, then 0; the user value is
  // taken from the candidate alone.
  r.id = frame.object != nullptr ? frame.object->id : (object != nullptr ? object->id : 0);
  r.index = index;
  TakeHitObject(hit, object);
  state->hits.push_back(std::move(hit));
  // With 2 elements already in the array and a maximum of 4, the first hit makes 3 and the search
  // goes on; the second makes 4 and ends it. An array that is already full still gains one hit.
  const uint64_t held = state->already + state->hits.size();
  return held < state->maximum ? 1 : 0;  // 1 rejects and searches on; 0 ends the search
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_Collider_isHitAgainstSphere) {
  LNativeArgs args(context);
  auto *collider = args.NeedEngineObject<S3DCollider>();
  if (collider == nullptr) return;
  const void *centreBytes = args.NeedPointer(kVectorBytes);
  if (centreBytes == nullptr) return;
  double centre[3];
  ReadVector(centre, centreBytes);
  const double radius = args.NextDouble();
  LObjPtr resultsObject = args.Reader().NextObject();
  // Both a null argument and an object that is not an array end up null here and raise.
  auto *results = dynamic_cast<LArrayObj *>(resultsObject.Get());
  if (results == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  // Taken as unsigned, so -1 becomes 4294967295 and in practice sets no limit.
  const auto maximum = static_cast<uint32_t>(args.NextInt32());
  const int64_t userClasses = args.NextInt64();
  const int64_t sceneClasses = args.NextInt64();
  LClass *resultClass = context.m_pVM->GetClassPathAs(kResultClass);
  // An undeclared result class gives false, while one declared without the hit block raises below.
  if (resultClass == nullptr) {
    context.SetResultBoolean(false);
    return;
  }
  {
    // A declaration without the hit block is refused before anything is searched.
    LObjPtr probe = LObjPtr::Adopt(resultClass->CreateInstance());
    if (!HoldsHitInfo(probe.Get())) {
      ThrowNullPointer(context);
      return;
    }
  }
  SphereHits state;
  state.already = results->GetElementCount();
  state.maximum = maximum;
  S3DCollider::Result record;
  // Reset comes before the mask and the filter are set, so that it cannot wipe them.
  record.Reset();
  record.includeClasses = ColliderClassMask(userClasses, sceneClasses);
  record.filter = &OnSphereCandidate;
  record.filterContext = &state;
  // The return value is not used: the callback rejects candidates to keep the search going, so the
  // gathered list decides the answer.
  collider->HitTestSphere(centre, record, static_cast<float>(radius));
  bool found = false;
  for (const ColliderHit &hit : state.hits) {
    LObjPtr structure = LObjPtr::Adopt(resultClass->CreateInstance());
    // Stops at the first structure that cannot be filled; those already added stay in the array
    // and still count as found.
    if (!FillHitStructure(structure.Get(), hit)) break;
    uint64_t at = 0;
    if (!results->Add(structure.Get(), &at)) return;  // refused: its exception stands
    found = true;
  }
  context.SetResultBoolean(found);
}

SORVATH_NATIVE(RuxalTez4_Collider_isSegmentCrossing) {
  LNativeArgs args(context);
  auto *collider = args.NeedEngineObject<S3DCollider>();
  if (collider == nullptr) return;
  const void *startBytes = args.NeedPointer(kVectorBytes);
  if (startBytes == nullptr) return;
  const void *endBytes = args.NeedPointer(kVectorBytes);
  if (endBytes == nullptr) return;
  double start[3];
  double end[3];
  ReadVector(start, startBytes);
  ReadVector(end, endBytes);
  const double radius = args.NextDouble();
  LObjPtr resultObject = args.Reader().NextObject();
  // Checked before the search, so a crossing is not found only to have nowhere to go. Without a
  // crossing the structure is left as it was.
  if (resultObject.Get() == nullptr || !HoldsHitInfo(resultObject.Get())) {
    ThrowNullPointer(context);
    return;
  }
  const int64_t userClasses = args.NextInt64();
  const int64_t sceneClasses = args.NextInt64();
  ColliderHit hit;
  S3DCollider::Result &record = hit.record;
  record.Reset();
  record.includeClasses = ColliderClassMask(userClasses, sceneClasses);
  const double d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  // A NaN coordinate makes the length NaN, which fails the comparison below, so the answer is
  // false without a search.
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The record starts with the full length of the segment: from (0, 0, 0) to (3, 4, 0) it is 5.
  record.distance = static_cast<float>(length);
  // A segment without length crosses nothing.
  const bool crossed = length >= 1e-8 && collider->HitTestSegment(start, end, record, static_cast<float>(radius));
  if (crossed) {
    // The inner object is preferred when the record has one, so classes and item come from it and
    // not from the object around it.
    TakeHitObject(hit, record.innerObject != nullptr ? record.innerObject : record.object);
    FillHitStructure(resultObject.Get(), hit);
  }
  context.SetResultBoolean(crossed);
}

namespace {

LNativeFuncEntry colliderNatives[] = {
    {U"RuxalTez4_Collider_isHitAgainstSphere", &sorvath_func_RuxalTez4_Collider_isHitAgainstSphere, nullptr},
    {U"RuxalTez4_Collider_isSegmentCrossing", &sorvath_func_RuxalTez4_Collider_isSegmentCrossing, nullptr},
};

// Registers both queries during static initialisation; the value itself is not read.
const bool colliderRegistered = [] {
  for (LNativeFuncEntry &entry : colliderNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
