/*
 * Finds what each actor ran into during a step, moves it out and answers the contact.
 * RunCollisionPass spreads the actors over threads, and Process handles one at a time: it sweeps
 * the collision spheres from the previous to the current placement, keeps up to three contacts,
 * corrects the position, calls RespondToContact and limits the spin to what the contacts allow.
 * The collider calls Filter back during its tests to decide what counts. Queries run outside the
 * scene's lock, while changes to actors are made under it. The pass relies on the previous
 * placement that Actor::Step records.
 */
#include "scene3d/scene/physics/s3d_physics_collision_pass.h"

#include <algorithm>
#include <cmath>

#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/physics/s3d_physics_actor.h"
#include "system/platform/processor_count.h"

namespace MovenaGL {

namespace {

using Proc = S3DPhysicsScene::CollisionProc;
using Actor = S3DPhysicsScene::Actor;

constexpr uint64_t kAskingClassBit = 0x04000000;  // user class 5: the actor is asked first
// Bounds the walk along the frame links in Filter.
constexpr int32_t kMaxChain = 256;

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(const float a[3]) { return std::sqrt(Dot(a, a)); }

// Collision shapes carry the object that added them (a BSLObject) as user data, or none.
S3DPhysicsScene::Object *PhysicsObjectOf(void *userData) {
  if (userData == nullptr) return nullptr;
  return BSLCast<S3DPhysicsScene::Object>(static_cast<BSLObject *>(userData));
}

S3DPhysicsScene::Object *PhysicsObjectOf(const S3DCollisionObject *object) {
  return object != nullptr ? PhysicsObjectOf(object->userData) : nullptr;
}

// The rotation matrix of a unit quaternion (w, x, y, z), its columns scaled.
void RotationMatrix(const float q[4], const float scale[3], float m[9]) {
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  const float r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                      2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                      2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
  // Scaling the columns applies the scale in body space, before the turn: with scale (2, 1, 1) the
  // point (1, 0, 0) lands on twice the first column.
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) m[3 * row + c] = r[3 * row + c] * scale[c];
}

void Apply(const float m[9], const float p[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m[3 * i] * p[0] + m[3 * i + 1] * p[1] + m[3 * i + 2] * p[2];
}

// What a filter needs of the actor being processed.
struct FilterContext {
  Actor *actor;
  float direction[3];  // the tested sphere's unit motion
  float velocity[3];   // the actor's velocity when its processing began
};

// Answers 2 when the object does not count for this actor, 1 when the face's normal does not
// oppose the motion, and 0 otherwise. The innermost physics object along the chain is the one met,
// while an asking bit on any visited link is enough to have the actor asked.
int Filter(S3DCollider::Result &result, const float normal[3], S3DCollisionObject *object, bool sweep) {
  auto *context = static_cast<FilterContext *>(result.filterContext);
  S3DPhysicsScene::Object *physics = PhysicsObjectOf(object);
  bool asks = object != nullptr && (object->classWord & kAskingClassBit) != 0;
  int depth = 0;
  for (const S3DCollider::HitFrameLink *link = result.frameLink; link != nullptr && depth < kMaxChain;
       link = link->previous, ++depth) {
    if (physics == nullptr) physics = PhysicsObjectOf(link->object);
    if (link->object != nullptr && (link->object->classWord & kAskingClassBit) != 0) asks = true;
  }
  // The actor's own shapes.
  if (physics == context->actor) return 2;
  if (physics == nullptr) {
    // Shapes of no physics object never collide; the actor still hears of them.
    context->actor->AcceptCollider(result, nullptr, object);
    return 2;
  }
  // An object without the asking bit collides without the actor being consulted.
  if (asks && !context->actor->AcceptCollider(result, physics, object)) return 2;
  S3DCollision::HitObjectFrame frame;
  S3DCollision::GetHitObjectFrame(frame, result, object);
  float world[3];
  // The normal is turned into world space first, because the motion it is compared with is in
  // world space.
  for (int i = 0; i < 3; ++i)
    world[i] = frame.frame[4 * i] * normal[0] + frame.frame[4 * i + 1] * normal[1] + frame.frame[4 * i + 2] * normal[2];
  // A sweep compares with the sphere's own path, so a face parallel to it is refused. An overlap
  // compares with the actor's velocity, so an actor with zero velocity gets no overlap contact.
  if (sweep) return Dot(world, context->direction) >= -1e-8f ? 1 : 0;
  return Dot(world, context->velocity) >= 0.0f ? 1 : 0;
}

int SweepFilter(S3DCollider::Result &result, const float *, const float normal[3], S3DCollisionObject *object,
                uint64_t) {
  return Filter(result, normal, object, true);
}

int OverlapFilter(S3DCollider::Result &result, const float *, const float normal[3], S3DCollisionObject *object,
                  uint64_t) {
  return Filter(result, normal, object, false);
}

// The growth of the touching lists: half as much again and 7, or 8 past the count, in eights.
void AppendTouching(std::vector<Actor *> &list, Actor *actor) {
  if (list.size() == list.capacity()) {
    const uint64_t capacity = list.capacity();
    // From empty this gives max(7, 8) = 8; from a full 8, max(19, 16) = 19, rounded down to 16;
    // from a full 16, 31 becomes 24.
    const uint64_t grown = std::max(capacity + capacity / 2 + 7, uint64_t{list.size()} + 8) & ~uint64_t{7};
    list.reserve(grown);
  }
  list.push_back(actor);
}

}  // namespace

// Keeps the nearest three in rising distance, a newcomer going after its equals. Adding 0.5 to 1,
// 2, 4 leaves 0.5, 1, 2, and adding 5 changes nothing.
void Proc::ContactSet::Add(const Contact &contact) {
  uint32_t at = 0;
  while (at < count && contacts[at].distance <= contact.distance) ++at;
  if (at >= 3) return;
  // Two at most are shifted, so the move never writes past the third slot.
  const uint32_t kept = std::min<uint32_t>(count, 2);
  for (uint32_t i = kept; i > at; --i) contacts[i] = contacts[i - 1];
  contacts[at] = contact;
  count = std::min<uint32_t>(count + 1, 3);
}

// The actor array's address and length are taken once, so the scene's list must not grow or shrink
// while the pass runs.
Proc::CollisionProc(S3DPhysicsScene *scene, S3DCollider *collider, Margins margins, float dt)
    : scene_(scene),
      collider_(collider),
      margins_(margins),
      dt_(dt),
      count_(scene->Actors().size()),
      actors_(scene->Actors().data()) {}

// Each call hands out one actor, so a thread asks for more when it is done instead of being given
// a fixed range. The part is the slot that DoWork then reads.
bool Proc::FetchWork(void *part) {
  if (next_ >= count_) return false;
  *static_cast<Actor **>(part) = actors_[next_++];
  return true;
}

void Proc::DoWork(void *part) { Process(*static_cast<Actor **>(part)); }

void Proc::Process(Actor *actor) {
  if (actor == nullptr || actor->parameters == nullptr || collider_ == nullptr) return;
  // A fixed actor is not tested itself, but another actor that runs into it can still change its
  // velocity.
  if ((actor->parameters->flags & physicsNoMove) != 0) return;
  float R[9], previousR[9];
  RotationMatrix(actor->rotation, actor->scale, R);
  RotationMatrix(actor->previousRotation, actor->scale, previousR);
  // A sphere must stay a sphere, so its radius takes the mean scale: (1, 2, 3) doubles it.
  const float s = (actor->scale[0] + actor->scale[1] + actor->scale[2]) / 3;

  FilterContext context{actor, {0, 0, 0}, {0, 0, 0}};
  {
    // A pair response on another thread may change the velocity meanwhile.
    SSystem::SCriticalSection::ScopedLock hold(&scene_->GetLock());
    for (int i = 0; i < 3; ++i) context.velocity[i] = actor->velocity[i];
  }

  ContactSet set;
  for (uint64_t i = 0; i < actor->collisionPointCount && actor->collisionPoints != nullptr; ++i) {
    const float *point = actor->collisionPoints[i];
    float turned[3], previousTurned[3];
    Apply(R, point, turned);
    Apply(previousR, point, previousTurned);
    double centre[3], previous[3];
    float d[3];
    for (int k = 0; k < 3; ++k) {
      centre[k] = actor->position[k] + turned[k];
      previous[k] = actor->previousPosition[k] + previousTurned[k];
      d[k] = static_cast<float>(centre[k] - previous[k]);
    }
    const float l = Length(d);
    if (l < 1e-8f) continue;  // a resting sphere meets nothing
    for (int k = 0; k < 3; ++k) context.direction[k] = d[k] / l;

    S3DCollider::Result result;
    result.Reset();
    result.distance = l;
    result.filter = SweepFilter;
    result.filterContext = &context;
    Contact contact{};
    // The sweep follows just the sphere's centre and catches surfaces it passed through. If it
    // meets none, the whole sphere is tested at its final place, which catches a surface it merely
    // reaches into.
    bool hit = collider_->HitTestSegment(previous, centre, result, margins_.collision);
    if (hit) {
      contact.kind = 1;
      contact.distance = result.distance;
      for (int k = 0; k < 3; ++k) contact.direction[k] = context.direction[k];
    } else {
      // The result is used a second time, so it is reset and given the overlap filter in place of
      // the sweep's.
      result.Reset();
      result.filter = OverlapFilter;
      result.filterContext = &context;
      hit = collider_->HitTestSphere(centre, result, point[3] * s + margins_.collision);
      if (hit) {
        contact.kind = 0;
        for (int k = 0; k < 3; ++k) contact.direction[k] = static_cast<float>(centre[k] - result.worldPoint[k]);
        contact.distance = Length(contact.direction);
      }
    }
    if (!hit) continue;
    contact.object = PhysicsObjectOf(result.innerObject);
    if (contact.object == nullptr) contact.object = PhysicsObjectOf(result.object);
    // No contact without a physics object enters the set, which lets the response below use
    // contacts[0].object without a null test.
    if (contact.object == nullptr) continue;
    contact.pointIndex = i;
    for (int k = 0; k < 3; ++k) {
      contact.hitPoint[k] = result.worldPoint[k];
      contact.normal[k] = result.worldNormal[k];
    }
    const float n = Length(contact.normal);
    if (n > 0)
      for (float &x : contact.normal) x /= n;
    set.Add(contact);
  }
  if (set.count == 0) return;

  // Held to the end of the function: from here on the touching lists and another actor's motion
  // may be changed, which that actor's own thread could be doing too.
  SSystem::SCriticalSection::ScopedLock hold(&scene_->GetLock());
  const uint32_t n = set.count;
  double contactPoints[3][3];
  float N[3];
  {
    const Contact &c0 = set.contacts[0];
    const float *p0 = actor->collisionPoints[c0.pointIndex];
    float turned[3];
    Apply(R, p0, turned);
    double centre[3];
    for (int k = 0; k < 3; ++k) centre[k] = actor->position[k] + turned[k];
    const float reach = p0[3] * s;
    if (c0.kind == 1) {
      float toCentre[3];
      for (int k = 0; k < 3; ++k) toCentre[k] = static_cast<float>(centre[k] - c0.hitPoint[k]);
      // a is how far the centre lies behind the surface, as a negative number. With a reach of 0.5
      // and the centre 0.2 behind, the actor moves 0.7 and the centre ends 0.5 in front. The
      // contact point is the old centre brought back to the surface.
      const float a = std::min(Dot(toCentre, c0.normal), 0.0f);
      for (int k = 0; k < 3; ++k) {
        actor->position[k] += (reach - a) * c0.normal[k];
        contactPoints[0][k] = centre[k] - a * c0.normal[k];
      }
    } else {
      // b is the centre's height over the contact point along the normal. A reach of 0.5 and a
      // height of 0.3 push the actor out by 0.2.
      const float b = Dot(c0.direction, c0.normal);
      if (reach - b > 0)
        for (int k = 0; k < 3; ++k) actor->position[k] += (reach - b) * c0.normal[k];
      for (int k = 0; k < 3; ++k) contactPoints[0][k] = c0.hitPoint[k];
    }
    for (int k = 0; k < 3; ++k) N[k] = c0.normal[k];
  }
  for (uint32_t j = 1; j < n; ++j) {
    const Contact &cj = set.contacts[j];
    const float *pj = actor->collisionPoints[cj.pointIndex];
    float turned[3];
    Apply(R, pj, turned);
    float toCentre[3];
    double centre[3];
    for (int k = 0; k < 3; ++k) {
      // Uses the position already corrected for the earlier contacts, so only the depth that
      // remains is added. Two spheres equally deep in one floor are both freed by the first push.
      centre[k] = actor->position[k] + turned[k];
      toCentre[k] = static_cast<float>(centre[k] - cj.hitPoint[k]);
    }
    const float reach = pj[3] * s;
    const float e = reach - Dot(toCentre, cj.normal);
    for (int k = 0; k < 3; ++k) contactPoints[j][k] = centre[k] - reach * cj.normal[k];
    if (e > 0)
      for (int k = 0; k < 3; ++k) {
        actor->position[k] += e * cj.normal[k];
        contactPoints[j][k] += e * cj.normal[k];
      }
    for (int k = 0; k < 3; ++k) N[k] += cj.normal[k];
  }
  // The contacts are answered as one, at the mean of their points and along the sum of their
  // normals.
  double Q[3] = {0, 0, 0};
  for (uint32_t j = 0; j < n; ++j)
    for (int k = 0; k < 3; ++k) Q[k] += contactPoints[j][k];
  for (double &q : Q) q /= n;
  // Opposite normals cancel: the nearest contact's stands for them.
  if (Length(N) < 1e-5f)
    for (int k = 0; k < 3; ++k) N[k] = set.contacts[0].normal[k];
  const float length = Length(N);
  if (length > 0)
    for (float &x : N) x /= length;

  // Called with the lock held and the position already corrected. Returning true skips the
  // response, but not the spin limit further down.
  if (!actor->OnContact(set.contacts[0].object, Q, N, dt_)) {
    Actor *other = set.contacts[0].object->GetPhysicsActor();
    if (other == nullptr) {
      // Something that is no actor is treated as standing still and gives the full rebound weight.
      const float still[3] = {0, 0, 0};
      actor->RespondToContact(Q, N, still, 1.0f);
    } else if (std::find(actor->touching.begin(), actor->touching.end(), other) == actor->touching.end()) {
      // The pair is answered once a step, by whichever of the two threads comes first.
      AppendTouching(actor->touching, other);
      // Entered on both sides, so that the other actor's own processing finds the pair and does
      // not answer it again.
      AppendTouching(other->touching, actor);
      if (other->parameters != nullptr) {
        const float mA = actor->parameters->mass, eA = actor->parameters->elasticity;
        const float mB = other->parameters->mass, eB = other->parameters->elasticity;
        // The lighter body rebounds more. With masses 3 and 1 and elasticities of 0.5, f is 0.75,
        // so this actor's weight is 0.25 and the other's 0.75. RespondToContact multiplies in the
        // body's own elasticity, hence the partner's is used here.
        const float f = mA / (mB + mA);
        // Copied before the first response, which overwrites the velocity that the second one
        // needs.
        const float vA[3] = {actor->velocity[0], actor->velocity[1], actor->velocity[2]};
        const float vB[3] = {other->velocity[0], other->velocity[1], other->velocity[2]};
        actor->RespondToContact(Q, N, vB, (1 - f) * eB * 2);
        // N points towards this actor, so the other one sees it reversed.
        const float back[3] = {-N[0], -N[1], -N[2]};
        other->RespondToContact(Q, back, vA, f * eA * 2);
      }
    }
  }

  // A body resting on several points cannot spin freely: on two it can turn about the line through
  // them, on three about the normal of their plane. This comes after the response so that it
  // limits the spin set there.
  if (n >= 2) {
    float k[3][3];
    for (uint32_t j = 0; j < n; ++j) {
      const float *pj = actor->collisionPoints[set.contacts[j].pointIndex];
      float turned[3];
      Apply(R, pj, turned);
      // The contact point relative to the body's centre: the sphere's centre moved back along the
      // normal by its radius.
      for (int c = 0; c < 3; ++c) k[j][c] = turned[c] - pj[3] * s * set.contacts[j].normal[c];
    }
    float u[3];
    const float a[3] = {k[1][0] - k[0][0], k[1][1] - k[0][1], k[1][2] - k[0][2]};
    if (n == 2) {
      for (int c = 0; c < 3; ++c) u[c] = a[c];
    } else {
      const float b[3] = {k[2][0] - k[0][0], k[2][1] - k[0][1], k[2][2] - k[0][2]};
      u[0] = a[1] * b[2] - a[2] * b[1];
      u[1] = a[2] * b[0] - a[0] * b[2];
      u[2] = a[0] * b[1] - a[1] * b[0];
    }
    const float ul = Length(u);
    if (ul > 0)
      for (float &x : u) x /= ul;
    // Keeps the part of the spin that lies along u. If u points against the old axis the speed
    // turns negative, and a speed of 2 about y becomes -2 about -y, the same spin. Coinciding
    // points leave u zero and stop the spin.
    actor->angularSpeed *= Dot(actor->rotationAxis, u);
    for (int c = 0; c < 3; ++c) actor->rotationAxis[c] = u[c];
  }
}

void S3DPhysicsScene::RunCollisionPass(S3DCollider *collider, Margins margins, float dt) {
  if (actors_.empty()) return;
  CollisionProc proc(this, collider, margins, dt);
  // At least one part, even if the processor count comes back as zero or less, and no more than
  // the slot arrays hold.
  const uint32_t parts = static_cast<uint32_t>(
      std::min<int32_t>(std::max(SSystem::GetLogicalProcessorCount(), 1), SSystem::SParallelProcedure::kMaxParts));
  Actor *slots[SSystem::SParallelProcedure::kMaxParts] = {};
  void *records[SSystem::SParallelProcedure::kMaxParts];
  // Each part gets a slot of its own for the actor it has fetched, so threads do not overwrite one
  // another's.
  for (uint32_t i = 0; i < parts; ++i) records[i] = &slots[i];
  proc.ExecuteParallel(records, parts);
}

}  // namespace MovenaGL
