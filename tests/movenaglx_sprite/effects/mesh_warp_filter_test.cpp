// The mesh-warp filter: the regular grid, the tick with its effectors and kept border, mesh
// drawing with the second parameter, saved bodies (including cut and oversized counts), and
// effector records of classes that are not effectors.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_mesh_warp.h"
#include "sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLSpriteFilterMeshWarp;
using WarpPoint = MGLSpriteFilterMeshWarp::MeshPoint;

class MeshWarpFilterTest : public sprite_test::SpriteTest {};

// Records the meshes it is asked to draw.
class MeshWarpRecordingContext : public sprite_test::RecordingPaintContext {
 public:
  // One recorded draw: the points are copied, so tests can read them after the call has returned,
  // and textured only says whether source points were given.
  struct MeshCall {
    std::vector<float> dst;
    bool textured;
    uint32_t columns, rows;
    int32_t transparency;
  };
  std::vector<MeshCall> meshes;
  int32_t DrawMesh(const float *dst, const float *src, uint32_t columns, uint32_t rows,
                   const MovenaGL::MGLPaintParam *param, MovenaGL::MGLImageObject *, const MovenaGL::MGLRect *) override {
    // A mesh has one more point than cells each way and two floats per point, so a 1 x 1 mesh is 2
    // * 2 * 2 = 8 floats.
    const size_t n = 2 * static_cast<size_t>(columns + 1) * (rows + 1);
    meshes.push_back(MeshCall{std::vector<float>(dst, dst + n), src != nullptr, columns, rows, param->nTransparency});
    return 0;
  }
};

// Pushes the centre point of a 2 x 2 grid down by 10 for a given number of ticks.
class MeshWarpPushEffector : public MGLSpriteFilterMeshWarp::Effector {
 public:
  // Tests leave this at 2: Advance then answers false twice and true on the third call, which the
  // filter takes as finished.
  int ticksLeft = 2;
  bool Advance(MovenaGL::MGLSprite *, MGLSpriteFilterMeshWarp *, uint32_t) override { return ticksLeft-- <= 0; }
  void Apply(MGLSpriteFilterMeshWarp *, WarpPoint *warped, const WarpPoint *, int32_t columns, int32_t rows) override {
    // Indices 4 and 1 are the centre and the top middle point only in a 3 x 3 point grid; in any
    // other grid they mean something else or lie past the end, so such grids are left alone.
    if (columns == 2 && rows == 2) {
      warped[4].y += 10;
      warped[1].y += 10;  // a border point: put back when the border is kept
    }
  }
};

// A registered class that is not an effector, counting how often it is made.
std::atomic<int> meshWarpStrangerMade{0};
class MeshWarpStranger : public MovenaGL::MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(MeshWarpStranger)
 public:
  MeshWarpStranger() { ++meshWarpStrangerMade; }
  int32_t SaveObject(SSystem::SFileInterface *stream) override {
    // The record needs a body of its own: a loader that refuses the class must still step over
    // these four bytes to find the next record.
    const uint32_t payload = 0xABCDEF01u;
    return stream->Write(&payload, 4) == 4 ? 0 : 1;
  }
};
BSLObject *MeshWarpMakeStranger() { return new MeshWarpStranger(); }
// The class gets a working factory, so a loader that did create it from its name would run the
// constructor and raise the counter.
BSL_IMPLEMENT_CREATABLE_CLASS(MeshWarpStranger, "MeshWarpTest::Stranger", MeshWarpMakeStranger, MovenaGL::MGLObject)
const MovenaGL::MGLClassRegistration kMeshWarpStrangerRegistration(MeshWarpStranger::kClassRecord);

TEST_F(MeshWarpFilterTest, RegularGridAndTheGridsThatBuildNothing) {
  MGLSpriteFilterMeshWarp fresh;
  // Starting at 9 shows that GetDrawSize really writes the zeros even when no draw rectangle was
  // set.
  int32_t r[4] = {9, 9, 9, 9};
  ASSERT_TRUE(fresh.GetDrawSize(&r[0], &r[1], &r[2], &r[3], nullptr));
  EXPECT_EQ(r[0] | r[1] | r[2] | r[3], 0);
  // Resetting before any grid was set has to leave the grid empty.
  fresh.ResetMesh();
  EXPECT_TRUE(fresh.GetWarpedGrid().empty());

  MGLSpriteFilterMeshWarp filter;
  filter.SetMeshGrid(100, 50, 2, 1);
  // A tick without a sprite and without effectors still builds both the base and the warped grid.
  filter.OnTimer(nullptr, 16);
  // Two columns over 100 and one row over 50 give steps of 50 both ways, so 3 x 2 points, stored
  // row by row from the top left.
  const WarpPoint expected[] = {{0, 0}, {50, 0}, {100, 0}, {0, 50}, {50, 50}, {100, 50}};
  ASSERT_EQ(filter.GetBaseGrid().size(), 6u);
  ASSERT_EQ(filter.GetWarpedGrid().size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(filter.GetBaseGrid()[i].x, expected[i].x) << i;
    EXPECT_EQ(filter.GetBaseGrid()[i].y, expected[i].y) << i;
    EXPECT_EQ(filter.GetWarpedGrid()[i].x, expected[i].x) << i;
    EXPECT_EQ(filter.GetWarpedGrid()[i].y, expected[i].y) << i;
  }

  struct WarpGridCase {
    int32_t columns, rows;
  };
  // Each grid has a count below one or too many points: 1024 x 1024 cells need 1025 * 1025 =
  // 1,050,625 points, INT32_MAX + 1 does not fit 32 bits, and -1 x -1 would multiply out to 0 * 0
  // points.
  const WarpGridCase none[] = {{0, 1}, {1, 0}, {-1, 2}, {2, -3}, {1024, 1024}, {INT32_MAX, 1}, {-1, -1}};
  for (const auto &c : none) {
    MGLSpriteFilterMeshWarp empty;
    empty.SetMeshGrid(100, 100, c.columns, c.rows);
    empty.OnTimer(nullptr, 16);
    EXPECT_TRUE(empty.GetBaseGrid().empty()) << c.columns << " x " << c.rows;
    MeshWarpRecordingContext context;
    MovenaGL::MGLPaintParam param{};
    // Drawing with an empty grid must not reach DrawMesh at all, since there are no points to hand
    // over.
    empty.DrawImage(&context, param, nullptr);
    EXPECT_TRUE(context.meshes.empty()) << c.columns << " x " << c.rows;
  }
  MGLSpriteFilterMeshWarp edge;
  // 1024 * 1024 points is the largest grid shown to be built; one more cell each way is refused
  // above.
  edge.SetMeshGrid(10, 10, 1023, 1023);  // exactly 1,048,576 points
  edge.ResetMesh();
  EXPECT_EQ(edge.GetWarpedGrid().size(), 1048576u);
}

TEST_F(MeshWarpFilterTest, EffectorsMoveTheGridKeepTheBorderAndFinish) {
  MovenaGL::MGLSprite parent;
  // Sprite and effector are made with new and handed over, to the parent and the filter, so the
  // test does not delete them.
  auto *sprite = new sprite_test::WatchedSprite();
  parent.AddOwnedChild(sprite);
  MGLSpriteFilterMeshWarp filter;
  filter.SetMeshGrid(20, 20, 2, 2);
  auto *push = new MeshWarpPushEffector();
  filter.AddEffector(push);
  // The centre's regular y is 10 and the effector adds 10, giving 20. Point 1 is moved too, but
  // returns to 0 because a new filter keeps its border.
  filter.OnTimer(sprite, 16);
  ASSERT_EQ(filter.GetWarpedGrid().size(), 9u);
  EXPECT_EQ(filter.GetWarpedGrid()[4].y, 20.0f) << "the centre moved";
  EXPECT_EQ(filter.GetWarpedGrid()[1].y, 0.0f) << "the border is put back";
  // The second flag selects mesh drawing at display time and the third keeps the border; here the
  // border is released.
  filter.SetFlags(false, true, false);
  filter.OnTimer(sprite, 16);
  // The value is 0 + 10 although this is the second tick: each tick starts again from the regular
  // grid, so moves do not add up.
  EXPECT_EQ(filter.GetWarpedGrid()[1].y, 10.0f) << "without the kept border the effector's move stays";
  EXPECT_EQ(filter.GetEffectorCount(), 1u);
  // On this third tick Advance answers true. The effector is removed before it could be applied,
  // so the centre is back at its regular 10 in the same tick.
  filter.OnTimer(sprite, 16);
  EXPECT_EQ(filter.GetEffectorCount(), 0u);
  EXPECT_EQ(filter.GetWarpedGrid()[4].y, 10.0f) << "a finished effector no longer applies";

  // A base effector is dropped at the first tick.
  filter.AddEffector(new MGLSpriteFilterMeshWarp::Effector());
  filter.OnTimer(sprite, 16);
  EXPECT_EQ(filter.GetEffectorCount(), 0u);
}

// Counts the updates posted to it.
class MeshWarpUpdateCounter : public MovenaGL::MGLSprite {
 public:
  int updates = 0;
  // Counts first and then runs the base class, so whatever the base does with an update still
  // happens during the test.
  void PostUpdate(const MovenaGL::MGLSpriteRect *rect) override {
    ++updates;
    MGLSprite::PostUpdate(rect);
  }
};

// A tick with effectors redraws what its mode needs: the sprite's buffer when the warp is
// rendered into it, only the parent's area when the mesh is drawn at display time. A tick
// without effectors posts nothing.
TEST_F(MeshWarpFilterTest, TicksPostTheRedrawTheirModeNeeds) {
  const struct {
    bool meshDrawing;
    bool effector;
    bool ownPosted, parentPosted;
  } cases[] = {{false, true, true, true}, {true, true, false, true}, {false, false, false, false},
               {true, false, false, false}};
  for (const auto &c : cases) {
    MeshWarpUpdateCounter parent;
    auto *sprite = new MeshWarpUpdateCounter();
    parent.AddOwnedChild(sprite);
    MGLSpriteFilterMeshWarp filter;
    filter.SetMeshGrid(20, 20, 2, 2);
    filter.SetFlags(false, c.meshDrawing, true);
    if (c.effector) filter.AddEffector(new MeshWarpPushEffector());
    // Building the scene may post updates as well, so the counters are cleared right before the
    // tick under test.
    sprite->updates = parent.updates = 0;
    filter.OnTimer(sprite, 16);
    // Only whether something was posted matters, not how often, so a tick may post several
    // updates.
    EXPECT_EQ(sprite->updates > 0, c.ownPosted) << c.meshDrawing << c.effector;
    EXPECT_EQ(parent.updates > 0, c.parentPosted) << c.meshDrawing << c.effector;
  }
}

TEST_F(MeshWarpFilterTest, MeshDrawingUsesTheSecondParameterAsTransparency) {
  struct WarpDrawCase {
    int32_t p2, callerTransparency, drawn;  // drawn: -1 nothing
  };
  // Both transparencies combine as 256 - (256 - a) * (256 - b) / 256: 128 with 128 gives 256 - 64
  // = 192. A P2 of zero or less leaves the caller's value alone, and a result of 256 or more draws
  // nothing.
  const WarpDrawCase cases[] = {{64, 0, 64}, {300, 0, -1}, {256, 0, -1}, {0, 40, 40}, {-5, 40, 40}, {128, 128, 192}, {64, 256, -1}};
  for (const auto &c : cases) {
    // No flags are set, so this also shows that a new filter draws its mesh at display time.
    MGLSpriteFilterMeshWarp filter;
    filter.SetMeshGrid(10, 10, 1, 1);
    filter.ResetMesh();
    filter.MapFilterParameters(0, c.p2);
    MeshWarpRecordingContext context;
    MovenaGL::MGLPaintParam param{};
    param.nTransparency = c.callerTransparency;
    filter.DrawImage(&context, param, nullptr);
    if (c.drawn < 0) {
      EXPECT_TRUE(context.meshes.empty()) << c.p2;
      continue;
    }
    ASSERT_EQ(context.meshes.size(), 1u) << c.p2;
    EXPECT_EQ(context.meshes[0].transparency, c.drawn) << c.p2;
    EXPECT_FALSE(context.meshes[0].textured);
    // dst[2] is the x of the second point, the right end of the top row of a grid 10 wide.
    EXPECT_EQ(context.meshes[0].dst[2], 10.0f);
  }
}

TEST_F(MeshWarpFilterTest, SavedFilterRoundTripsAndRefusesBrokenBodies) {
  MGLSpriteFilterMeshWarp filter;
  filter.SetMeshGrid(100, 50, 2, 1);
  filter.SetDrawRect(1, 2, 100, 50);
  filter.ResetMesh();  // the regular grid, then kept as the fixed texture grid
  filter.SetFlags(true, false, true);
  // Point 4 is the middle of the bottom row, regularly at x = 50. The value 77 tells a saved warp
  // from a grid that was merely rebuilt on loading.
  filter.GetWarpedGrid()[4].x = 77;
  filter.AddEffector(new MGLSpriteFilterMeshWarp::Effector());
  sprite_test::MemoryStream saved;
  ASSERT_EQ(filter.SaveObject(&saved.file), 0);
  const std::vector<uint8_t> bytes = saved.Written();

  SSystem::SByteBuffer input;
  sprite_test::LoadStream(&input, bytes);
  MGLSpriteFilterMeshWarp loaded;
  ASSERT_EQ(loaded.LoadObject(&input), 0);
  EXPECT_FALSE(loaded.IsDrawingFilter());
  EXPECT_EQ(loaded.GetWarpedGrid()[4].x, 77.0f);
  EXPECT_EQ(loaded.GetBaseGrid()[2].x, 100.0f);
  EXPECT_EQ(loaded.GetEffectorCount(), 1u);
  ASSERT_NE(loaded.GetEffectorAt(0), nullptr);
  int32_t r[4];
  loaded.GetDrawSize(&r[0], &r[1], &r[2], &r[3], nullptr);
  EXPECT_EQ(r[1], 2);
  // The tick rebuilds the warp from the base grid, and the loaded base effector adds nothing, so x
  // returns to 50.
  loaded.OnTimer(nullptr, 16);
  EXPECT_EQ(loaded.GetWarpedGrid()[4].x, 50.0f) << "the loaded warp is overwritten at the first tick";

  // Every cut inside the counts or points fails cleanly.
  const size_t baseFields = 6 * 4 + 2 * 4;
  // A step of 3 shifts against the four-byte fields, so the cuts fall inside fields as well as
  // between them.
  for (size_t cut = baseFields; cut < bytes.size(); cut += 3) {
    SSystem::SByteBuffer truncated;
    sprite_test::LoadStream(&truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    MGLSpriteFilterMeshWarp broken;
    EXPECT_EQ(broken.LoadObject(&truncated), 1) << "cut at " << cut;
  }
  // A count claiming far more points than the body holds.
  std::vector<uint8_t> huge = bytes;
  // This comes to byte 68, where a point count is stored.
  const size_t countAt = baseFields + 4 + 8 + 8 + 16;
  // About 268 million points, far beyond both the grid limit and the bytes that follow. Loading
  // must fail and leave the base grid empty.
  const uint32_t claim = 0x10000000u;
  std::memcpy(huge.data() + countAt, &claim, 4);
  SSystem::SByteBuffer hugeInput;
  sprite_test::LoadStream(&hugeInput, huge);
  MGLSpriteFilterMeshWarp refused;
  EXPECT_EQ(refused.LoadObject(&hugeInput), 1);
  EXPECT_TRUE(refused.GetBaseGrid().empty());
}

TEST_F(MeshWarpFilterTest, RecordOfAnotherClassIsSkippedWithoutBeingMade) {
  MGLSpriteFilterMeshWarp filter;
  sprite_test::MemoryStream saved;
  ASSERT_EQ(filter.SaveObject(&saved.file), 0);
  std::vector<uint8_t> bytes = saved.Written();
  // Replace the effector count (last field, 0) by 2 records: a stranger, then a base effector.
  bytes.resize(bytes.size() - 4);
  const uint32_t two = 2;
  bytes.insert(bytes.end(), reinterpret_cast<const uint8_t *>(&two), reinterpret_cast<const uint8_t *>(&two) + 4);
  sprite_test::MemoryStream records;
  MeshWarpStranger stranger;
  MGLSpriteFilterMeshWarp::Effector effector;
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(&stranger, &records.file), 0);
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(&effector, &records.file), 0);
  const std::vector<uint8_t> tail = records.Written();
  bytes.insert(bytes.end(), tail.begin(), tail.end());

  // Read after the stranger above was constructed, because that object has raised the counter
  // itself.
  const int madeBefore = meshWarpStrangerMade.load();
  SSystem::SByteBuffer input;
  sprite_test::LoadStream(&input, bytes);
  MGLSpriteFilterMeshWarp loaded;
  ASSERT_EQ(loaded.LoadObject(&input), 0);
  EXPECT_EQ(meshWarpStrangerMade.load(), madeBefore) << "the stranger is refused by name";
  // A refused record still takes a slot, holding null, so later effectors keep their index and
  // callers must expect null entries.
  ASSERT_EQ(loaded.GetEffectorCount(), 2u);
  EXPECT_EQ(loaded.GetEffectorAt(0), nullptr);
  // The second record loads only if the stranger's body was skipped to its exact end.
  EXPECT_NE(loaded.GetEffectorAt(1), nullptr);
}

}  // namespace
