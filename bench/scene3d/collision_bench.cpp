// The collision set's segment test (radius 0 and 0.1) and sphere contact test on one
// 20,000-triangle height field, next to Bullet's ray test, sphere sweep and contact test on
// the same triangles, in one run. Before timing, the answers are compared query by query.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/movenagl/peer_ratio.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/thread/system_locks.h"

namespace {

using MovenaGL::S3DCollider;
using MovenaGL::S3DCollision;

constexpr int kCells = 100;  // 100 x 100 quads: 20,000 triangles
constexpr int kQueries = 1024;
// Both Bullet's sweepSphere and the radius handed to OursSegment come from this, so the two sides
// sweep the same sphere.
constexpr float kSweepRadius = 0.1f;
constexpr float kContactRadius = 0.5f;

// The result stays within -2.5 to 2.5, the sum of the two amplitudes, so a ray from z = 10 down to
// z = -10 spans the whole height range of the mesh.
float Height(float x, float y) { return 2.0f * std::sin(x * 0.15f) * std::cos(y * 0.12f) + 0.5f * std::sin(0.4f * x + 0.3f * y); }

// The length is kept because Bullet reports a hit as a fraction of the segment, while the
// collision set reports a distance.
struct Ray {
  double from[3], to[3];
  double length;
};

// One mesh in the layouts that both libraries read, plus the fixed queries. The constructor fills
// it once; afterwards the query methods run their tests against it without changing the geometry.
struct Scene {
  std::vector<float> vertices;  // four floats a vertex
  // Three scalars a vertex, without the fourth float. Bullet's mesh interface reads this array and
  // bulletIndices in place, so neither may grow or move once mesh has been built.
  std::vector<btScalar> bulletVertices;
  std::vector<int> bulletIndices;
  std::vector<uint32_t> indices, tiledIndices;
  // The same triangles; the second lists them tile by tile (8 x 8 quads) instead of row by
  // row: the set stores both in its own spatial order, so both answer alike and as fast.
  S3DCollision ours, tiled;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  btDefaultCollisionConfiguration configuration;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  std::unique_ptr<btCollisionWorld> world;
  btCollisionObject object;
  btSphereShape sweepSphere{kSweepRadius};
  btSphereShape contactSphere{kContactRadius};
  std::vector<Ray> rays;
  std::vector<std::array<double, 3>> centres;

  Scene() {
    // Creates the locks only while the pointer is still null, so a set made earlier is kept.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    // There is one more vertex than quads along each side: 101 x 101 = 10,201 vertices, one unit
    // apart, with x and y running from -50 to 50.
    for (int j = 0; j <= kCells; ++j) {
      for (int i = 0; i <= kCells; ++i) {
        const float x = static_cast<float>(i - kCells / 2), y = static_cast<float>(j - kCells / 2);
        const float z = Height(x, y);
        vertices.insert(vertices.end(), {x, y, z, 0.0f});
        bulletVertices.insert(bulletVertices.end(), {x, y, z});
      }
    }
    for (int j = 0; j < kCells; ++j) {
      for (int i = 0; i < kCells; ++i) {
        // The corners of quad (i, j), whose two triangles share the diagonal a-d and wind the same
        // way. For i = 2, j = 1: a = 1 * 101 + 2 = 103, b = 104, c = 204, d = 205.
        const uint32_t a = static_cast<uint32_t>(j * (kCells + 1) + i), b = a + 1, c = a + kCells + 1, d = c + 1;
        for (uint32_t k : {a, b, d, a, d, c}) {
          indices.push_back(k);
          bulletIndices.push_back(static_cast<int>(k));
        }
      }
    }
    // 100 is not a multiple of 8, so std::min cuts the last tile of each row and column to 4
    // quads. Each quad owns six indices in row order: quad i = 2, j = 1 starts at 6 * (1 * 100 +
    // 2) = 612.
    for (int tj = 0; tj < kCells; tj += 8)
      for (int ti = 0; ti < kCells; ti += 8)
        for (int j = tj; j < std::min(tj + 8, kCells); ++j)
          for (int i = ti; i < std::min(ti + 8, kCells); ++i)
            for (int k = 0; k < 6; ++k) tiledIndices.push_back(indices[6 * (j * kCells + i) + k]);
    ours.AddIndexedPrimitiveList(nullptr, 0, 4, indices.size(), vertices.size() / 4, vertices.data(), nullptr,
                                 nullptr, nullptr, indices.data());
    tiled.AddIndexedPrimitiveList(nullptr, 0, 4, tiledIndices.size(), vertices.size() / 4, vertices.data(), nullptr,
                                  nullptr, nullptr, tiledIndices.data());
    // Bullet takes both strides in bytes and counts triangles, not indices: 60,000 / 3 = 20,000.
    // The triangle numbers it later reports therefore follow the row order of indices.
    mesh = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices.size() / 3), bulletIndices.data(),
                                                         3 * sizeof(int), static_cast<int>(bulletVertices.size() / 3),
                                                         bulletVertices.data(), 3 * sizeof(btScalar));
    shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
    world = std::make_unique<btCollisionWorld>(dispatcher.get(), &broadphase, &configuration);
    object.setCollisionShape(shape.get());
    world->addCollisionObject(&object);
    world->updateAabbs();

    // A fixed seed repeats the same queries from run to run, so timings of one build can be
    // compared.
    std::mt19937 random(85);
    std::uniform_real_distribution<double> across(-45.0, 45.0), drift(-5.0, 5.0), lift(-0.3, 0.3);
    for (int q = 0; q < kQueries; ++q) {
      Ray ray;
      ray.from[0] = across(random), ray.from[1] = across(random), ray.from[2] = 10.0;
      // Starts lie within 45 of the middle and drift by at most 5, so the ends stay inside the
      // mesh's 50. The lengths fall between 20 and sqrt(400 + 25 + 25), about 21.2.
      ray.to[0] = ray.from[0] + drift(random), ray.to[1] = ray.from[1] + drift(random), ray.to[2] = -10.0;
      double d2 = 0;
      for (int k = 0; k < 3; ++k) d2 += (ray.to[k] - ray.from[k]) * (ray.to[k] - ray.from[k]);
      ray.length = std::sqrt(d2);
      rays.push_back(ray);
      const double x = across(random), y = across(random);
      // The centre is at most 0.3 above or below the height function, less than the contact radius
      // of 0.5, so the spheres are placed to reach the surface.
      centres.push_back({x, y, Height(static_cast<float>(x), static_cast<float>(y)) + lift(random)});
    }
  }

  // The distance goes in as the segment's length and comes out as the distance of the hit. Reset
  // must come before that assignment; it also lets callers reuse one result for many queries.
  bool OursSegment(const Ray &ray, float radius, S3DCollider::Result &result, bool tiles = false) {
    result.Reset();
    result.distance = static_cast<float>(ray.length);
    return (tiles ? tiled : ours).HitTestSegment(ray.from, ray.to, result, radius);
  }
  bool OursContact(const std::array<double, 3> &centre, S3DCollider::Result &result, bool tiles = false) {
    result.Reset();
    return (tiles ? tiled : ours).HitTestSphere(centre.data(), result, kContactRadius);
  }
  bool BulletRay(const Ray &ray, double &distance) {
    const btVector3 a(btScalar(ray.from[0]), btScalar(ray.from[1]), btScalar(ray.from[2]));
    const btVector3 b(btScalar(ray.to[0]), btScalar(ray.to[1]), btScalar(ray.to[2]));
    btCollisionWorld::ClosestRayResultCallback callback(a, b);
    world->rayTest(a, b, callback);
    // The fraction starts at 1, so a miss yields the full ray length; the return value, not the
    // distance, tells whether anything was hit. A fraction of 0.45 on a ray of length 20 gives 9.
    distance = callback.m_closestHitFraction * ray.length;
    return callback.hasHit();
  }
  bool BulletSweep(const Ray &ray, double &distance) {
    const btVector3 a(btScalar(ray.from[0]), btScalar(ray.from[1]), btScalar(ray.from[2]));
    const btVector3 b(btScalar(ray.to[0]), btScalar(ray.to[1]), btScalar(ray.to[2]));
    // Both rotations are the identity because a sphere looks the same however it is turned; only
    // the centre moves.
    btTransform start(btQuaternion::getIdentity(), a), end(btQuaternion::getIdentity(), b);
    btCollisionWorld::ClosestConvexResultCallback callback(a, b);
    world->convexSweepTest(&sweepSphere, start, end, callback);
    // This is how far the sphere's centre travels before contact, not the distance to the point it
    // touches.
    distance = callback.m_closestHitFraction * ray.length;
    return callback.hasHit();
  }
  // The deepest contact per triangle.
  struct Contacts : btCollisionWorld::ContactResultCallback {
    // Keyed by Bullet's triangle index. It starts empty and BulletContact adds to it, so each
    // query needs a Contacts of its own.
    std::map<int, double> byTriangle;
    btScalar addSingleResult(btManifoldPoint &point, const btCollisionObjectWrapper *, int, int,
                             const btCollisionObjectWrapper *, int, int index1) override {
      auto [it, added] = byTriangle.emplace(index1, point.getDistance());
      // Distances are negative when the shapes overlap, so the smaller one is the deeper: after
      // -0.1, a contact at -0.3 replaces it.
      if (!added) it->second = std::min<double>(it->second, point.getDistance());
      return 0;
    }
  };
  void BulletContact(const std::array<double, 3> &centre, Contacts &contacts) {
    // The probe is never added to the world; contactTest checks it against the objects there. It
    // is passed as the first body, which puts the mesh's triangle in index1.
    btCollisionObject probe;
    probe.setCollisionShape(&contactSphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                        btVector3(btScalar(centre[0]), btScalar(centre[1]), btScalar(centre[2]))));
    world->contactTest(&probe, contacts);
  }
};

Scene &TheScene() {
  // Built at the first call. In main that is CompareAnswers, so the cost of building both meshes
  // stays out of the timed loops.
  static Scene scene;
  return scene;
}

// Query by query: rays must agree within 1e-4; a swept sphere hits a face where its centre is
// r / |cos| short of the plane the collision set reports; a contact's depth is compared with
// Bullet's for the same triangle.
void CompareAnswers() {
  Scene &s = TheScene();
  int rayBoth = 0, rayDisagree = 0, rayWithin = 0;
  double rayWorst = 0;
  int sweepBoth = 0, sweepDisagree = 0, sweepWithin = 0;
  double sweepWorst = 0;
  int contactOurs = 0, contactMissing = 0, contactWithin = 0, contactBulletOnly = 0;
  double contactWorst = 0;
  for (const Ray &ray : s.rays) {
    S3DCollider::Result result;
    double theirs;
    const bool a = s.OursSegment(ray, 0.0f, result), b = s.BulletRay(ray, theirs);
    // Hit or miss is tallied apart from distance; gaps are measured only where both sides hit,
    // since a miss has no meaningful distance.
    if (a != b) ++rayDisagree;
    if (a && b) {
      ++rayBoth;
      const double gap = std::fabs(result.distance - theirs);
      rayWorst = std::max(rayWorst, gap);
      if (gap <= 1e-4) ++rayWithin;
    }
    const bool c = s.OursSegment(ray, kSweepRadius, result), d = s.BulletSweep(ray, theirs);
    if (c != d) ++sweepDisagree;
    if (c && d) {
      ++sweepBoth;
      const double u[3] = {(ray.to[0] - ray.from[0]) / ray.length, (ray.to[1] - ray.from[1]) / ray.length,
                           (ray.to[2] - ray.from[2]) / ray.length};
      // The absolute value makes the side to which the normal points irrelevant.
      const double cosine = std::fabs(u[0] * result.worldNormal[0] + u[1] * result.worldNormal[1] +
                                      u[2] * result.worldNormal[2]);
      // With r = 0.1 and a cosine of 0.8 the centre stops 0.125 before the plane. This holds for a
      // face; a sphere that first touches an edge or a corner need not fit it and can raise the
      // worst gap.
      const double gap = std::fabs(result.distance - kSweepRadius / cosine - theirs);
      sweepWorst = std::max(sweepWorst, gap);
      if (gap <= 1e-4) ++sweepWithin;
    }
  }
  for (const auto &centre : s.centres) {
    S3DCollider::Result result;
    Scene::Contacts contacts;
    const bool ours = s.OursContact(centre, result);
    s.BulletContact(centre, contacts);
    if (!ours) {
      if (!contacts.byTriangle.empty()) ++contactBulletOnly;
      continue;
    }
    ++contactOurs;
    // The lookup needs both sides to number triangles alike, which is why this comparison uses the
    // row-ordered set and not the tiled one.
    const auto it = contacts.byTriangle.find(static_cast<int>(result.index));
    if (it == contacts.byTriangle.end()) {
      ++contactMissing;
      continue;
    }
    double d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += (centre[k] - result.worldPoint[k]) * (centre[k] - result.worldPoint[k]);
    // Given Bullet's sign: a nearest point 0.3 from the centre gives 0.3 - 0.5 = -0.2, an overlap.
    const double depth = std::sqrt(d2) - kContactRadius;
    const double gap = std::fabs(depth - it->second);
    contactWorst = std::max(contactWorst, gap);
    if (gap <= 1e-4) ++contactWithin;
  }
  std::printf("rays: %d of %d hit on both sides, %d disagree on hitting; %d within 1e-4 (worst %.2e)\n", rayBoth,
              kQueries, rayDisagree, rayWithin, rayWorst);
  std::printf("sweeps r=%.1f: %d hit on both sides, %d disagree on hitting; %d within 1e-4 after r/|cos| "
              "(worst %.2e)\n",
              kSweepRadius, sweepBoth, sweepDisagree, sweepWithin, sweepWorst);
  std::printf("contacts r=%.1f: %d found by ours, %d by Bullet alone, %d without Bullet's triangle; %d depths "
              "within 1e-4 (worst %.2e)\n\n",
              kContactRadius, contactOurs, contactBulletOnly, contactMissing, contactWithin, contactWorst);
}

void SegmentOurs(benchmark::State &state) {
  Scene &s = TheScene();
  const float radius = state.range(0) == 0 ? 0.0f : kSweepRadius;
  const bool tiles = state.range(1) != 0;
  size_t q = 0;
  S3DCollider::Result result;
  for (auto _ : state) {
    // DoNotOptimize keeps the compiler from dropping a call whose answer nobody reads.
    benchmark::DoNotOptimize(s.OursSegment(s.rays[q], radius, result, tiles));
    // The library picks the number of iterations, so the queries are taken in turn and start over
    // after the last.
    q = (q + 1) % s.rays.size();
  }
}

void RayTheirs(benchmark::State &state) {
  Scene &s = TheScene();
  size_t q = 0;
  double distance;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.BulletRay(s.rays[q], distance));
    q = (q + 1) % s.rays.size();
  }
}

void SweepTheirs(benchmark::State &state) {
  Scene &s = TheScene();
  size_t q = 0;
  double distance;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.BulletSweep(s.rays[q], distance));
    q = (q + 1) % s.rays.size();
  }
}

void ContactOurs(benchmark::State &state) {
  Scene &s = TheScene();
  size_t q = 0;
  S3DCollider::Result result;
  const bool tiles = state.range(0) != 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.OursContact(s.centres[q], result, tiles));
    q = (q + 1) % s.centres.size();
  }
}

void ContactTheirs(benchmark::State &state) {
  Scene &s = TheScene();
  size_t q = 0;
  for (auto _ : state) {
    // A fresh map for each query, so its allocations are part of the time measured for Bullet.
    Scene::Contacts contacts;
    s.BulletContact(s.centres[q], contacts);
    benchmark::DoNotOptimize(contacts.byTriangle.size());
    q = (q + 1) % s.centres.size();
  }
}

// Arguments: 0 a ray, 1 a sphere of 0.1 swept; then 0 rows, 1 tiles.
BENCHMARK(SegmentOurs)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});
BENCHMARK(RayTheirs);
BENCHMARK(SweepTheirs);
BENCHMARK(ContactOurs)->Arg(0)->Arg(1);
BENCHMARK(ContactTheirs);

}  // namespace

int main(int argc, char **argv) {
  // It receives pointers to argc and argv and may change them, so it has to run before Initialize
  // parses them.
  peer_bench::AddPeerDefaults(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  // Differences are printed but do not stop the run or change the exit code.
  CompareAnswers();
  peer_bench::PeerRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nours / Bullet (CPU time; 20,000 triangles, %d queries in turn)\n", kQueries);
  std::printf("(the last number of ours: 0 triangles row by row, 1 tile by tile)\n");
  for (const char *order : {"0", "1"}) {
    const std::string o = order;
    // The names must match those the library forms from function and arguments, such as
    // SegmentOurs/0/1. Bullet's runs take no order argument, so both orders are set against the
    // same figure.
    reporter.PrintRatio("SegmentOurs/0/" + o, "RayTheirs");
    reporter.PrintRatio("SegmentOurs/1/" + o, "SweepTheirs");
    reporter.PrintRatio("ContactOurs/" + o, "ContactTheirs");
  }
  benchmark::Shutdown();
  return 0;
}
