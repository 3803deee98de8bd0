/*
 * Replays recorded buffers into a RecordingTarget and checks which calls arrive, how often and in
 * what order. RenderBufferTo leaves the records in place and can be repeated, while
 * RenderProgressively consumes fenced records, so its tests call Flush first and may share one
 * buffer between threads. Two derived targets step in during a replay: CuttingTarget stops drawing
 * after a set number of primitives, and GatedTarget holds the replay until it is opened. Other
 * tests cover the buffer's bounds, the objects it holds and changes to single meshes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/context/mgl_drawing_cut.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "recording_target.h"

namespace {

using namespace MovenaGL;
using render_test::RecordingTarget;

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Adds the triangle (0, 0), (1, 0), (0, 1) at depth z. Several tests give each record its own z
// and recognise it later by float 2 of the recorded positions. The function returns void because
// ASSERT_EQ leaves it with a plain return.
void AddTriangle(S3DRenderBuffer &buffer, S3DMaterial *material = nullptr, float z = 0) {
  const float p[12] = {0, 0, z, 0, 1, 0, z, 0, 0, 1, z, 0};
  ASSERT_EQ(buffer.AddIndexedPrimitiveList(material, 0, primitiveTriangle, 3, 3, p, nullptr, nullptr, nullptr,
                                           nullptr),
            0);
}

TEST(RenderBufferReplay, EmptyOrPastTheEndMakesNoCall) {
  S3DRenderBuffer buffer;
  RecordingTarget target;
  EXPECT_EQ(buffer.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr), 0);
  AddTriangle(buffer);
  EXPECT_EQ(buffer.RenderBufferTo(&target, 0, 1, -1, 0, nullptr, nullptr), 0);
  EXPECT_TRUE(target.calls.empty());
  EXPECT_EQ(buffer.RenderBufferTo(nullptr, 0, 0, -1, 0, nullptr, nullptr), 3);

  AddTriangle(buffer);
  // Two records are present now, so an end of 99 is cut to 2 and both are sent between one push
  // and its pop.
  EXPECT_EQ(buffer.RenderBufferTo(&target, 0, 0, 99, 0, nullptr, nullptr), 0);
  ASSERT_FALSE(target.calls.empty());
  EXPECT_EQ(target.calls.front(), "push");
  EXPECT_EQ(target.calls.back(), "pop");
  EXPECT_EQ(target.Count("list"), 2) << "an end past the count stops at the count";
}

// Both triangles are added under the same state, so the feature, the uniform reset and the uniform
// go out once, ahead of two list calls.
TEST(RenderBufferReplay, EqualStatesAreSentOnce) {
  S3DRenderBuffer buffer;
  buffer.SetOptionalFeature(featureBlendOperation, 2, nullptr, 0);
  const float one = 1.0f;
  buffer.SetCustomShaderUniform(L"u_fade", 1, &one, 1);
  AddTriangle(buffer);
  AddTriangle(buffer);
  RecordingTarget target;
  buffer.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr);
  EXPECT_EQ(target.Count("feature 6"), 1);
  EXPECT_EQ(target.Count("reset-uniforms"), 1);
  EXPECT_EQ(target.Count("uniform u_fade"), 1);
  EXPECT_EQ(target.Count("list"), 2);

  // A target that does not report its set gets the set even when it is the default one.
  S3DRenderBuffer plain;
  AddTriangle(plain);
  RecordingTarget silent;
  silent.reportsContextSet = false;
  plain.RenderBufferTo(&silent, 0, 0, -1, 0, nullptr, nullptr);
  EXPECT_EQ(silent.Count("feature 6"), 1);
  RecordingTarget reporting;
  plain.RenderBufferTo(&reporting, 0, 0, -1, 0, nullptr, nullptr);
  EXPECT_EQ(reporting.Count("feature 6"), 0) << "already in force on the target";
}

TEST(RenderBufferReplay, RunsOfOneVertexBufferBecomeInstances) {
  S3DRenderBuffer source;
  AddTriangle(source);
  S3DRenderBuffer buffer;
  const double positions[4][3] = {{1, 2, 3}, {4, 2, 3}, {99, 99, 99}, {1, 7, 3}};
  for (const auto &p : positions) {
    buffer.SetMatrixTransformation(kIdentity, p, nullptr, 0);
    ASSERT_EQ(buffer.AddVertexBuffer(nullptr, 0, &source, 0, 1, 0, nullptr, nullptr), 0);
  }
  // Turns off only record 2, the one at (99, 99, 99), since the end of the range is excluded. It
  // lies inside the run to show that a disabled record does not split it into two calls.
  buffer.EnableToRenderMesh(2, 3, false);
  RecordingTarget target;
  ASSERT_EQ(buffer.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr), 0);
  ASSERT_EQ(target.Count("vertex-buffer"), 1);
  const auto &add = target.adds[0];
  ASSERT_EQ(add.instanceCount, 3u) << "the disabled record adds no instance but keeps the run";
  EXPECT_DOUBLE_EQ(target.lastPosition[0], 1);
  EXPECT_DOUBLE_EQ(target.lastPosition[1], 2);
  // Instances are placed relative to the first record, whose position goes to the target itself:
  // (4, 2, 3) - (1, 2, 3) = (3, 0, 0) and (1, 7, 3) - (1, 2, 3) = (0, 5, 0). In each 4 by 4 matrix
  // the offsets sit at floats 3, 7 and 11.
  const float expected[3][3] = {{0, 0, 0}, {3, 0, 0}, {0, 5, 0}};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(add.instanceMatrices[i * 16 + k * 4 + 3], expected[i][k]) << i;
  }
}

// The mask passed to the replay drops a record whose material carries the flag. An enabled back
// surface must carry it too, otherwise the record is still drawn for that side, as the second row
// shows.
TEST(RenderBufferReplay, ExclusionMaskHonoursAnEnabledBackSurface) {
  struct Case {
    uint64_t front;
    bool backEnabled;
    uint64_t back;
    bool drawn;
  } cases[] = {
      {shadingNoShadowObject, false, 0, false},
      {shadingNoShadowObject, true, 0, true},
      {shadingNoShadowObject, true, shadingNoShadowObject, false},
      {0, false, 0, true},
  };
  for (const Case &c : cases) {
    S3DMaterial material;
    SurfaceAttribute a = DefaultSurfaceAttribute();
    a.flagsShading = c.front;
    material.SetSurfaceAttribute(a);
    a.flagsShading = c.back;
    material.SetBackSurfaceAttribute(a);
    material.EnableBackSurfaceAttribute(c.backEnabled);
    S3DRenderBuffer buffer;
    AddTriangle(buffer, &material);
    RecordingTarget target;
    buffer.RenderBufferTo(&target, shadingNoShadowObject, 0, -1, 0, nullptr, nullptr);
    EXPECT_EQ(target.Count("list"), c.drawn ? 1 : 0) << c.front << " " << c.backEnabled << " " << c.back;
  }
}

TEST(RenderBufferReplay, InstancedCallReplaysTheRangeOncePerInstance) {
  S3DRenderBuffer buffer;
  AddTriangle(buffer);
  float matrices[32] = {};
  for (int i = 0; i < 2; ++i) {
    // Floats 0, 5, 10 and 15 are the diagonal, so each matrix is the identity with an x offset of
    // 0 or 1 in float 3.
    matrices[i * 16 + 0] = matrices[i * 16 + 5] = matrices[i * 16 + 10] = matrices[i * 16 + 15] = 1;
    matrices[i * 16 + 3] = float(i);
  }
  RecordingTarget target;
  ASSERT_EQ(buffer.RenderBufferTo(&target, 0, 0, -1, 2, matrices, nullptr), 0);
  EXPECT_EQ(target.Count("list"), 2);
  EXPECT_EQ(target.Count("append"), 2);
  EXPECT_EQ(target.Count("push"), 4) << "one around each instance, one inside each replay";
  EXPECT_EQ(target.Count("pop"), 4);
}

TEST(RenderBufferBounds, BoxSphereAndClear) {
  S3DRenderBuffer buffer;
  const float p[8] = {1, 2, 3, 0, -1, 0, 5, 0};
  ASSERT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveLine, 2, 2, p, nullptr, nullptr, nullptr, nullptr), 0);
  float lo[3], hi[3], centre[3];
  EXPECT_TRUE(buffer.GetCircumscribedParallelepiped(lo, hi));
  EXPECT_EQ(std::vector<float>(lo, lo + 3), (std::vector<float>{-1, 0, 3}));
  EXPECT_EQ(std::vector<float>(hi, hi + 3), (std::vector<float>{1, 2, 5}));
  // The result is the diameter: the box is 2 wide on each axis, so its diagonal is the square root
  // of 12, about 3.4641, and the radius is half of that.
  EXPECT_NEAR(buffer.GetCircumscribedSphere(centre), 3.4641, 1e-4);
  EXPECT_EQ(std::vector<float>(centre, centre + 3), (std::vector<float>{0, 1, 4}));
  // A record added after the box was asked for counts the next time, also one given no positions
  // (it sits at the origin).
  {
    S3DRenderBuffer later;
    ASSERT_EQ(later.AddIndexedPrimitiveList(nullptr, 0, primitiveLine, 2, 2, p, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(later.GetCircumscribedParallelepiped(lo, hi));
    // The box was already asked for once, so a stored result must be renewed by this add. The
    // point at the origin lies within the old box in x and y and only pulls the lowest z from 3
    // down to 0.
    ASSERT_EQ(later.AddIndexedPrimitiveList(nullptr, 0, primitivePoint, 1, 1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr),
              0);
    ASSERT_TRUE(later.GetCircumscribedParallelepiped(lo, hi));
    EXPECT_EQ(std::vector<float>(lo, lo + 3), (std::vector<float>{-1, 0, 0}));
    EXPECT_EQ(std::vector<float>(hi, hi + 3), (std::vector<float>{1, 2, 5}));
  }

  // A vertex-buffer reference counts with the box of its sphere.
  S3DRenderBuffer scene;
  ASSERT_EQ(scene.AddVertexBuffer(nullptr, 0, &buffer, 0, -1, 0, nullptr, nullptr), 0);
  ASSERT_TRUE(scene.GetCircumscribedParallelepiped(lo, hi));
  // The sphere has centre (0, 1, 4) and radius sqrt(3), so its box starts at 0 - sqrt(3) in x and
  // ends at 4 + sqrt(3) in z, wider than the box of the points themselves.
  EXPECT_NEAR(lo[0], -std::sqrt(3.0f), 1e-5);
  EXPECT_NEAR(hi[2], 4 + std::sqrt(3.0f), 1e-5);

  const double position[3] = {7, 8, 9};
  buffer.SetMatrixTransformation(kIdentity, position, nullptr, 0);
  buffer.PushTransformation();
  ASSERT_EQ(buffer.ClearBuffer(), 0);
  EXPECT_EQ(buffer.GetMeshCount(), 0u);
  EXPECT_TRUE(buffer.IsBufferEmpty());
  EXPECT_FALSE(buffer.GetCircumscribedParallelepiped(lo, hi));
  EXPECT_EQ(std::vector<float>(hi, hi + 3), (std::vector<float>{0, 0, 0}));
  double kept[3];
  buffer.GetMatrixTransformation(nullptr, kept, nullptr, nullptr);
  EXPECT_EQ(kept[0], 7) << "the pushed transformation stays in force";
  EXPECT_EQ(buffer.PopTransformation(), 0);
  // The test pushed once, so this second pop has no push of its own to undo and still returns 0.
  EXPECT_EQ(buffer.PopTransformation(), 0);
  AddTriangle(buffer);
  EXPECT_EQ(buffer.GetMeshCount(), 1u) << "recording goes on after a clear";
}

struct DeletionCounter : BSLObject {
  explicit DeletionCounter(int *n) : n(n) {}
  ~DeletionCounter() override { ++*n; }
  int *n;
};

TEST(RenderBufferBounds, ClearDeletesHeldObjectsOnce) {
  int deleted = 0;
  {
    S3DRenderBuffer buffer;
    // The buffer takes ownership of the object. A clear must also forget it, or the second clear
    // would delete it again; the count then goes from 2 to 3 only through the destructor.
    buffer.AddTemporaryObject(new DeletionCounter(&deleted));
    buffer.AddTemporaryObject(new DeletionCounter(&deleted));
    buffer.ClearBuffer();
    EXPECT_EQ(deleted, 2);
    buffer.ClearBuffer();
    buffer.AddTemporaryObject(new DeletionCounter(&deleted));
  }
  EXPECT_EQ(deleted, 3) << "the destructor releases what is left";
}

TEST(RenderBufferMeshes, EnableAndMaterialPerMesh) {
  S3DRenderBuffer buffer;
  for (int i = 0; i < 3; ++i) AddTriangle(buffer);
  EXPECT_EQ(buffer.EnableToRenderMesh(0, -1, false), 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(buffer.IsEnabledToRenderMesh(i));
  // Returning 1 does not mean that nothing was done: the meshes that exist in the range, 1 and 2,
  // are enabled before the end is found to be too far.
  EXPECT_EQ(buffer.EnableToRenderMesh(1, 5, true), 1) << "ran past the meshes";
  EXPECT_TRUE(buffer.IsEnabledToRenderMesh(2));
  EXPECT_EQ(buffer.EnableToRenderMesh(2, 1, true), 0) << "empty range";
  S3DMaterial material;
  EXPECT_EQ(buffer.SetMaterialToRenderMesh(3, &material), 1);
  EXPECT_EQ(buffer.SetMaterialToRenderMesh(1, &material), 0);
  EXPECT_EQ(buffer.GetMaterialToRenderMesh(1), &material);

  MeshInfo info{};
  float positions[8];
  info.pvVertex = positions;
  info.pvNormal = positions;  // the mesh has no normals: set to null
  // Asks mesh 0 for 2 vertices starting at vertex 1, which fills the 8 floats of positions
  // exactly. countVertex still reports the whole mesh, 3, and not the 2 that were copied.
  EXPECT_EQ(buffer.GetMeshInfoAt(&info, 0, 2, 1, 0), 0);
  EXPECT_EQ(info.countVertex, 3u);
  EXPECT_EQ(info.pvNormal, nullptr);
  EXPECT_EQ(positions[0], 1.0f) << "vertex 1 first";
  EXPECT_EQ(buffer.GetMeshInfoAt(&info, 0, 1, 3, 0), 3) << "first vertex past the end";
  EXPECT_EQ(buffer.GetMeshInfoAt(&info, 7, 0, 0, 0), 1);
}

// Four threads drain one buffer, each into its own target, so the recording itself needs no lock.
// Which thread gets which record is open; together they must hold each fenced one exactly once.
TEST(RenderBufferReplay, ProgressiveReplaySendsEachFencedRecordOnce) {
  S3DRenderBuffer buffer;
  for (int i = 0; i < 200; ++i) AddTriangle(buffer, nullptr, float(i));
  buffer.Flush();
  AddTriangle(buffer, nullptr, 1000);  // not fenced: stays for a later replay
  RecordingTarget targets[4];
  std::vector<std::thread> threads;
  for (RecordingTarget &target : targets) {
    threads.emplace_back([&buffer, &target] { buffer.RenderProgressively(&target, 0); });
  }
  for (std::thread &t : threads) t.join();
  std::vector<float> depths;
  for (const RecordingTarget &target : targets) {
    for (const auto &add : target.adds) depths.push_back(add.positions[2]);
  }
  // The depths arrive grouped by target, so they are sorted first; a record sent twice or lost
  // would then show as a wrong size or a gap in 0 to 199.
  std::sort(depths.begin(), depths.end());
  ASSERT_EQ(depths.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(depths[i], float(i));
  EXPECT_EQ(buffer.GetMeshCount(), 1u) << "the consumed records are no longer meshes";
  RecordingTarget late;
  EXPECT_EQ(buffer.RenderProgressively(&late, 0), 0);
  EXPECT_TRUE(late.calls.empty()) << "nothing fenced is left";
  EXPECT_EQ(buffer.ClearBuffer(), 0) << "no replay runs: the clear does not wait";
}

}  // namespace

namespace {

// Cuts every drawing under way after its `after`-th primitive, as the game's end does.
class CuttingTarget : public RecordingTarget {
 public:
  explicit CuttingTarget(size_t after) : after_(after) {}
  int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount, const float *positions, const float *normals,
                                  const float *texCoords, const uint32_t *colours, const uint32_t *indices) override {
    // The primitive is recorded before the cut, so the one that triggers it still counts: with a
    // limit of 3, adds ends at 3.
    const int32_t result = RecordingTarget::AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount,
                                                                    positions, normals, texCoords, colours, indices);
    if (adds.size() == after_) mglCutDrawing(true);
    return result;
  }

 private:
  size_t after_;
};

// A replay under way when drawing is cut sends nothing more; the buffer stays whole, so the
// rest replays once the cut is lifted and a clear does not wait.
TEST(RenderBufferReplay, ACutReplayStopsAtTheNextRecord) {
  S3DRenderBuffer buffer;
  for (int i = 0; i < 10; ++i) AddTriangle(buffer, nullptr, float(i));
  buffer.Flush();
  CuttingTarget cut(3);
  EXPECT_EQ(buffer.RenderProgressively(&cut, 0), 0);
  // The cut is not tied to one buffer or target, so it has to be lifted before the next replay,
  // which would otherwise be stopped as well.
  mglCutDrawing(false);
  EXPECT_EQ(cut.adds.size(), 3u);
  RecordingTarget rest;
  EXPECT_EQ(buffer.RenderProgressively(&rest, 0), 0);
  ASSERT_EQ(rest.adds.size(), 7u);
  // Depths 0 to 2 were consumed before the cut, so the second replay starts at 3 and sends the
  // remaining 7.
  EXPECT_EQ(rest.adds.front().positions[2], 3.0f);
  EXPECT_EQ(buffer.ClearBuffer(), 0);
}

}  // namespace

namespace {

// Holds its first primitive until opened, so a replay stays under way meanwhile.
class GatedTarget : public RecordingTarget {
 public:
  int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount, const float *positions, const float *normals,
                                  const float *texCoords, const uint32_t *colours, const uint32_t *indices) override {
    // Tells the test that the replay is inside the target. A promise can be set only once, so this
    // target must receive a single primitive; a second would throw.
    entered.set_value();
    std::unique_lock<std::mutex> hold(mutex);
    // The condition is checked before sleeping and after each wake-up, so an Open that comes first
    // is not missed and a spurious wake-up does not let the replay through.
    opened.wait(hold, [this] { return open; });
    return RecordingTarget::AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount, positions,
                                                    normals, texCoords, colours, indices);
  }
  void Open() {
    std::lock_guard<std::mutex> hold(mutex);
    open = true;
    opened.notify_all();
  }
  std::promise<void> entered;

 private:
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
};

// A replay takes the buffer's lock to finish: a merge that waited for it under that lock would
// wait for ever.
TEST(RenderBufferReplay, MergingWaitsForARunningReplayWithoutHoldingTheLock) {
  // The buffer and the target live on the heap because the failure branch leaves threads running
  // that still use them. Only the first triangle is fenced, so the replay takes one record and
  // three are left to merge.
  auto *buffer = new S3DRenderBuffer;
  AddTriangle(*buffer, nullptr, 0);
  buffer->Flush();
  for (int i = 1; i < 4; ++i) AddTriangle(*buffer, nullptr, float(i));
  auto *target = new GatedTarget;
  std::future<void> entered = target->entered.get_future();
  std::thread replay([buffer, target] { buffer->RenderProgressively(target, 0); });
  entered.wait();
  std::promise<int32_t> merged;
  std::future<int32_t> result = merged.get_future();
  std::thread merge([buffer, &merged] { merged.set_value(buffer->MergeAllPrimitives()); });
  // Gives the merge time to start waiting while the replay is still held at the gate, which is the
  // situation under test.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  target->Open();
  // The time limit turns a deadlock into a failed test. It has to come before the joins, which
  // would block for ever in that case.
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Deadlocked: the threads cannot be joined, so they and what they use are left behind.
    replay.detach();
    merge.detach();
    FAIL() << "the merge and the replay wait for each other";
  }
  merge.join();
  replay.join();
  EXPECT_EQ(result.get(), 0);
  EXPECT_EQ(buffer->GetMeshCount(), 1u) << "the three records after the replayed one are one mesh now";
  EXPECT_EQ(target->adds.size(), 1u);
  delete target;
  delete buffer;
}

}  // namespace
