// RuxalTez4.VertexBuffer through its natives: what each one hands a recording vertex buffer,
// and the primitive-buffer lock, which a script that lets go of its arrays (an exception
// unwinding its frame, a disposed buffer) must not leave held.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "bindings/sorvath/render/primitive_buffer_allocation.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "native_rig.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "tests/movenagl/render/recording_context.h"

namespace sorvath_render_test {
namespace {

using R = NativeRig;

// A vertex buffer over real storage that notes the calls whose arguments the natives build.
class RecordingVertexBuffer : public MovenaGL::S3DVertexBuffer {
 public:
  // Holds one line per recorded call, in call order. A line left over from an earlier call could
  // pass for a new one, so the table test empties this before each row.
  std::vector<std::string> calls;

  // Arrays are noted just as given or not given, in parameter order: positions, normals, uv,
  // colours, list. "update 0 256 6 4 + - - - +" therefore means that positions and the index list
  // arrived and the rest were null.
  int32_t UpdateIndexedPrimitiveList(int64_t mesh, uint32_t flags, uint64_t indices, uint64_t vertices,
                                     const float *positions, const float *normals, const float *uv,
                                     const uint32_t *colours, const uint32_t *list) override {
    calls.push_back("update " + std::to_string(mesh) + " " + std::to_string(flags) + " " + std::to_string(indices) + " " +
                    std::to_string(vertices) + Given(positions) + Given(normals) + Given(uv) + Given(colours) + Given(list));
    return 0;
  }
  // Reads the last float the native promised, so the pointer must really cover width * vertices
  // values. With width 2 and 4 vertices that is data[7], which the test sets to 7. A zero product
  // would wrap the index, so callers need both factors above zero.
  int32_t SetExtendVertexAttribute(int64_t mesh, uint64_t width, uint64_t vertices, const float *data) override {
    calls.push_back("extend " + std::to_string(mesh) + " " + std::to_string(width) + " " + std::to_string(vertices) + " " +
                    std::to_string(data[width * vertices - 1]));
    return 0;
  }
  // Takes the third entry of every map, so each map needs at least three values. With a count of 0
  // the loop never touches maps, and the line ends after the count.
  int32_t SetBoneWeightMap(int64_t mesh, uint64_t count, const float *const *maps) override {
    std::string line = "weights " + std::to_string(mesh) + " " + std::to_string(count);
    for (uint64_t i = 0; i < count; ++i) line += " " + std::to_string(maps[i][2]);
    calls.push_back(line);
    return 0;
  }
  // Same probe as for the weights: entry 2 of each map. The bone count is written before the map
  // count, so swapping the two arguments would change the line.
  int32_t SetBoneJointMap(int64_t mesh, uint64_t bones, uint64_t count, const uint32_t *const *joints) override {
    std::string line = "joints " + std::to_string(mesh) + " " + std::to_string(bones) + " " + std::to_string(count);
    for (uint64_t i = 0; i < count; ++i) line += " " + std::to_string(joints[i][2]);
    calls.push_back(line);
    return 0;
  }
  int32_t SetMorphingTargetMesh(int64_t mesh, uint64_t target, uint64_t count, const float *positions,
                                const float *normals, const float *uv, const uint32_t *colours) override {
    calls.push_back("morph " + std::to_string(mesh) + " " + std::to_string(target) + " " + std::to_string(count) +
                    Given(positions) + Given(normals) + Given(uv) + Given(colours));
    return 0;
  }
  int32_t SetMorphingTargetWeight(int64_t mesh, uint64_t target, uint64_t count, const float *weights) override {
    calls.push_back("morph weights " + std::to_string(mesh) + " " + std::to_string(target) + " " + std::to_string(count) +
                    Given(weights));
    return 0;
  }
  // The range is signed: an end of -1 must come through as "-1" and not as a huge unsigned number.
  // The instance count and the two arrays are noted separately, which shows when the native drops
  // them.
  int32_t RenderBufferTo(MovenaGL::S3DRenderBufferInterface *target, uint64_t flags, int64_t first, int64_t end,
                         uint64_t instances, const float *matrices, const MovenaGL::Color3D *colours) override {
    calls.push_back("render " + std::string(target != nullptr ? "to" : "none") + " " + std::to_string(flags) + " " +
                    std::to_string(first) + " " + std::to_string(end) + " " + std::to_string(instances) + Given(matrices) +
                    Given(colours));
    return 0;
  }
  // The context is ignored; the numbers go through std::to_string, which prints six decimals,
  // hence "0.500000" in the expected text.
  bool IsModelIntoView(MovenaGL::S3DRenderContextInterface *, double scale, double margin) override {
    calls.push_back("view " + std::to_string(scale) + " " + std::to_string(margin));
    return true;
  }
  uint64_t SetBufferUnitSize(uint64_t size) override {
    calls.push_back("unit " + std::to_string(size));
    return size;
  }

 private:
  // Takes a void pointer so that float, integer and colour arrays all fit; the leading space lets
  // the results be appended directly.
  static std::string Given(const void *p) { return p != nullptr ? " +" : " -"; }
};

// Shared setup for all tests here. Some drive the recording buffer through self; others construct
// a real buffer through the script constructor, because they need its lock and its memory
// accounting.
class SorvathVertexBufferNatives : public ::testing::Test {
 protected:
  NativeRig rig;
  RecordingVertexBuffer engine;
  // The initializer uses both rig and engine, so those two members have to be declared before this
  // one.
  Sorvath::LObject *self = rig.Wrap(static_cast<MovenaGL::S3DRenderBufferInterface *>(&engine));

  // A mesh of four vertices to give the maps a vertex count.
  void AddMesh() {
    // The ASSERT lines return from this helper and not from the test that called it; the caller
    // carries on after a failure.
    MovenaGL::PrimitiveBuffer record{};
    // The arguments after the record are the primitive kind, 3 indices and 4 vertices. The add
    // below repeats the same numbers, and it also closes what this call opened.
    ASSERT_EQ(engine.AllocatePrimitiveBuffer(&record, 4, 3, 4), 0);
    // Four floats per vertex, so 4 vertices fill 16 values.
    for (int i = 0; i < 16; ++i) record.pvVertex[i] = static_cast<float>(i);
    for (uint32_t i = 0; i < 3; ++i) record.pIndexedList[i] = i;
    ASSERT_EQ(engine.AddPrimitiveBuffer(nullptr, 0, 4, &record, 3, 4), 0);
  }
  Sorvath::LObject *PointerArray(std::vector<Sorvath::LObject *> elements) {
    auto *array = new Sorvath::LArrayObj(rig.vm().m_pArrayClass);
    // The rig takes ownership here, so the raw pointer returned below stays valid in a row's words
    // for as long as the rig keeps it.
    rig.kept.push_back(Sorvath::LObjPtr::Adopt(array));
    for (Sorvath::LObject *element : elements) array->Add(element, nullptr);
    return array;
  }
};

TEST_F(SorvathVertexBufferNatives, EachNativeHandsItsArgumentsOver) {
  AddMesh();
  // Entry 2 of weights and of joints carries the marked value because that is the entry the
  // recording buffer reads back.
  float vertices[16] = {}, weights[4] = {0, 0, 0.5f, 0}, attributes[8] = {};
  attributes[7] = 7;
  uint32_t joints[4] = {0, 0, 9, 0}, indices[6] = {};
  // The rows pass 128 as a length in bytes, which is 32 of these floats: two matrices of 16. Two
  // instances fit; three would need 192 bytes, so that row expects a count of 0 and no matrices.
  float matrices[128] = {};
  uint32_t colours[4] = {};
  render_test::RecordingContext context;
  Sorvath::LObject *rc = rig.Wrap(static_cast<MovenaGL::MGLPaintContextInterface *>(&context));
  // A refusal can show in two ways, and the row tells them apart: an empty call with raises false
  // is a quiet refusal, while an empty call with raises true is a script exception.
  struct Row {
    const char *what;
    std::u32string_view native;
    std::vector<uint64_t> words;  // after this
    std::string call;              // "" when the engine must not be reached
    bool raises;
  };
  // Pointer lengths are in bytes and pick the outcome. Four vertices need 64 bytes of positions,
  // so 63 bytes of normals count as not given; six indices need 24. Attributes need 2 * 4 * 4 = 32
  // bytes, and 28 is one float short. A weight map needs 16 bytes for the mesh's four vertices,
  // and 12 covers three.
  const Row rows[] = {
      {"update, arrays as far as they reach", U"RuxalTez4_VertexBuffer_updateIndexedPrimitive",
       {0, 256, 6, 4, R::Obj(rig.Pointer(vertices, 64)), R::Obj(rig.Pointer(vertices, 63)), 0, 0,
        R::Obj(rig.Pointer(indices, 24))},
       "update 0 256 6 4 + - - - +", false},
      {"update with negative counts", U"RuxalTez4_VertexBuffer_updateIndexedPrimitive", {0, 0, R::I(-1), 4}, "", false},
      {"extension attributes", U"RuxalTez4_VertexBuffer_setExtendVertexAttribute",
       {0, 2, 4, R::Obj(rig.Pointer(attributes, 32))}, "extend 0 2 4 7.000000", false},
      {"extension attributes too short", U"RuxalTez4_VertexBuffer_setExtendVertexAttribute",
       {0, 2, 4, R::Obj(rig.Pointer(attributes, 28))}, "", true},
      {"weight maps", U"RuxalTez4_VertexBuffer_setBoneWeightMap",
       {0, 2, R::Obj(PointerArray({rig.Pointer(weights, 16), rig.Pointer(weights, 16)}))}, "weights 0 2 0.500000 0.500000",
       false},
      // A map shorter than the mesh, a missing element or a count past the array: refused.
      {"a short weight map", U"RuxalTez4_VertexBuffer_setBoneWeightMap",
       {0, 1, R::Obj(PointerArray({rig.Pointer(weights, 12)}))}, "", false},
      {"weight maps past the array", U"RuxalTez4_VertexBuffer_setBoneWeightMap",
       {0, 2, R::Obj(PointerArray({rig.Pointer(weights, 16)}))}, "", false},
      {"no weight maps", U"RuxalTez4_VertexBuffer_setBoneWeightMap", {0, 0, R::Obj(PointerArray({}))}, "weights 0 0", false},
      {"no array", U"RuxalTez4_VertexBuffer_setBoneWeightMap", {0, 0, R::Obj(self)}, "", true},
      {"joint maps", U"RuxalTez4_VertexBuffer_setBoneJointMap",
       {0, 12, 1, R::Obj(PointerArray({rig.Pointer(joints, 16)}))}, "joints 0 12 1 9", false},
      {"morph target, optional arrays", U"RuxalTez4_VertexBuffer_setMorphingTargetMesh",
       {0, 1, 4, R::Obj(rig.Pointer(vertices, 64)), 0, R::Obj(rig.Pointer(vertices, 32))}, "morph 0 1 4 + - + -", false},
      {"morph target without positions", U"RuxalTez4_VertexBuffer_setMorphingTargetMesh",
       {0, 1, 4, R::Obj(rig.Pointer(vertices, 63))}, "", true},
      {"morph weights", U"RuxalTez4_VertexBuffer_setMorphingTargetWeight", {0, 1, 4, R::Obj(rig.Pointer(weights, 16))},
       "morph weights 0 1 4 +", false},
      {"render with instances", U"RuxalTez4_VertexBuffer_renderBufferTo",
       {R::Obj(rc), 3, 1, R::I(-1), 2, R::Obj(rig.Pointer(matrices, 128)), R::Obj(rig.Pointer(colours, 16))},
       "render to 3 1 -1 2 + +", false},
      // Instances the matrices do not hold are not announced.
      {"render with short instances", U"RuxalTez4_VertexBuffer_renderBufferTo",
       {R::Obj(rc), 0, 0, R::I(-1), 3, R::Obj(rig.Pointer(matrices, 128))}, "render to 0 0 -1 0 - -", false},
      {"render without a context", U"RuxalTez4_VertexBuffer_renderBufferTo", {R::Obj(self)}, "", true},
      {"view test", U"RuxalTez4_VertexBuffer_isModelIntoView", {R::Obj(rc), R::D(0.5), R::D(2)},
       "view 0.500000 2.000000", false},
      {"unit size", U"RuxalTez4_VertexBuffer_setBufferUnitSize", {300}, "unit 300", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    engine.calls.clear();
    // The natives take the script object first, so it is put in front of the row's own words.
    std::vector<uint64_t> words{R::Obj(self)};
    words.insert(words.end(), row.words.begin(), row.words.end());
    ASSERT_TRUE(rig.Call(row.native, words));
    EXPECT_EQ(rig.Raised(), row.raises);
    // Compares the last recorded line; a row whose native never reached the engine yields the
    // empty string.
    EXPECT_EQ(engine.calls.empty() ? "" : engine.calls.back(), row.call);
  }
}

// The arrays of an open primitive buffer keep its closing: once the script holds none of them
// (its frame unwound), the lock goes on the thread that took it, and another thread gets in.
TEST_F(SorvathVertexBufferNatives, AnAbandonedPrimitiveBufferLetsTheLockGo) {
  // A buffer made by the script constructor, not the recording one, so that the native allocation
  // path and its lock are both in play.
  Sorvath::LObject *vb = rig.Construct(U"RuxalTez4_VertexBuffer_<init>");
  auto *buffer = Sorvath::GetEngineObjectAs<MovenaGL::S3DVertexBufferInterface>(
      static_cast<Sorvath::LNativeObj *>(vb)->GetNativeObject());
  ASSERT_NE(buffer, nullptr);
  {
    // This map is the test's sole hold on the arrays. Leaving the block drops it on the same
    // thread that allocated, which is what should release the lock.
    auto primitives = Sorvath::LObjPtr::Adopt(new Sorvath::LMapObj(rig.vm().m_pMapClass));
    ASSERT_TRUE(rig.Call(U"RuxalTez4_VertexBuffer_allocatePrimitiveBuffer", {R::Obj(vb), R::Obj(primitives.Get()), 4, 3, 3}));
    EXPECT_EQ(rig.Integer(), 1);
    // Asks for 48 bytes: three vertices of four floats.
    EXPECT_NE(primitives->GetPointerAs(U"pvVertex", 48), nullptr);
  }
  // The async policy forces a new thread. Under the default policy the call could be deferred to
  // this thread, and the wait below would never report it ready.
  auto other = std::async(std::launch::async, [buffer] { return buffer->GetMeshCount(); });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the lock stayed held";
  // The abandoned buffer was dropped, not turned into a mesh.
  EXPECT_EQ(other.get(), 0u);
  // Nothing is open any more.
  auto primitives = Sorvath::LObjPtr::Adopt(new Sorvath::LMapObj(rig.vm().m_pMapClass));
  rig.Call(U"RuxalTez4_VertexBuffer_freePrimitiveBuffer", {R::Obj(vb), R::Obj(primitives.Get())});
  EXPECT_EQ(rig.Integer(), 0);
}

// A context destroyed on another thread leaves what it opened listed, since only the opening
// thread can close it; a later context made at the same address closes only its own buffers.
TEST_F(SorvathVertexBufferNatives, ALaterContextAtADeadOnesAddressClosesOnlyItsOwnBuffers) {
  MovenaGL::S3DVertexBuffer first;
  MovenaGL::S3DVertexBuffer second;
  // Opens a primitive buffer on the calling thread and registers it with the context. The caller
  // keeps a shared pointer too, so it can ask later whether the allocation is still open. Checks
  // use EXPECT because ASSERT cannot be used in a function that returns a value.
  auto open = [](MovenaGL::S3DVertexBuffer &buffer, Sorvath::LContext &context) {
    MovenaGL::PrimitiveBuffer record{};
    EXPECT_EQ(buffer.AllocatePrimitiveBuffer(&record, 4, 3, 3), 0);
    auto allocation = std::make_shared<Sorvath::LPrimitiveAllocation>(&buffer, record, 3, 3,
                                                                      MovenaGL::MGLImageMemoryCharge());
    Sorvath::LPrimitiveAllocation::Register(&buffer, allocation, context);
    return allocation;
  };
  // Raw aligned storage lets two contexts be built in turn at one address. Nothing destroys them
  // automatically, so each needs an explicit destructor call.
  alignas(Sorvath::LContext) unsigned char storage[sizeof(Sorvath::LContext)];
  auto *dead = ::new (storage) Sorvath::LContext(&rig.vm(), 8);
  const std::shared_ptr<Sorvath::LPrimitiveAllocation> left = open(first, *dead);
  // The join matters: the first context must be fully gone before the storage is used again. The
  // buffer itself was opened on the test's thread, so this one cannot close it.
  std::thread([dead] { dead->~LContext(); }).join();
  auto *later = ::new (storage) Sorvath::LContext(&rig.vm(), 8);
  // The case depends on the two addresses being equal, so that the address alone cannot tell the
  // contexts apart.
  ASSERT_EQ(static_cast<void *>(later), static_cast<void *>(dead));
  const std::shared_ptr<Sorvath::LPrimitiveAllocation> own = open(second, *later);
  later->GiveBackHolds();
  // Free answers false for an allocation that is already closed, so false here shows that
  // GiveBackHolds closed it.
  EXPECT_FALSE(own->Free()) << "the later context's buffer stayed open past its end";
  // True means it was still open until now. This call also closes it, on the thread that opened
  // it, before the buffer goes out of scope.
  EXPECT_TRUE(left->Free()) << "the later context closed a buffer the dead one opened";
  later->~LContext();
}

// Disposing the buffer's wrapper ends the open buffer's arrays, and the buffer goes.
TEST_F(SorvathVertexBufferNatives, DisposeClosesAnOpenPrimitiveBuffer) {
  Sorvath::LObject *vb = rig.Construct(U"RuxalTez4_VertexBuffer_<init>");
  auto primitives = Sorvath::LObjPtr::Adopt(new Sorvath::LMapObj(rig.vm().m_pMapClass));
  ASSERT_TRUE(rig.Call(U"RuxalTez4_VertexBuffer_allocatePrimitiveBuffer", {R::Obj(vb), R::Obj(primitives.Get()), 4, 3, 3}));
  EXPECT_EQ(rig.Integer(), 1);
  // The map still holds the arrays at this point, so the closing has to come from the wrapper and
  // not from the arrays being let go.
  vb->Dispose();
  // Asking for a single byte shows that nothing of the array is reachable any more, whatever its
  // former length.
  EXPECT_EQ(primitives->GetPointerAs(U"pvVertex", 1), nullptr);
  EXPECT_EQ(primitives->GetPointerAs(U"pIndexedList", 1), nullptr);
  // With the wrapper disposed, the native raises an exception; on a live buffer with nothing open
  // it would answer 0.
  rig.Call(U"RuxalTez4_VertexBuffer_addPrimitiveBuffer", {R::Obj(vb), 0, 0, 4, R::Obj(primitives.Get()), 3, 3});
  EXPECT_TRUE(rig.Raised());
}

// What a script's meshes hold counts against the image memory budget, so that a loop of meshes
// (or of morph targets on meshes of one vertex) is refused in time; clearing gives it back, and
// so does the buffer's end.
TEST_F(SorvathVertexBufferNatives, MeshesCountAgainstTheImageMemoryBudget) {
  // The budget is shared by the whole process, so the old value is kept and put back at the end.
  const uint64_t before = MovenaGL::mglGetImageMemoryBudget();
  // Memory already in use is the baseline; the limit and the later checks are relative to it.
  const auto inUse = static_cast<uint64_t>(MovenaGL::mglGetImageMemoryStatistics().bytes);
  // Leaves room for 1,048,576 more bytes. 17 meshes take 1,020,000; an 18th would bring the total
  // to 1,080,000.
  MovenaGL::mglSetImageMemoryBudget(inUse + (uint64_t{1} << 20));
  Sorvath::LObject *vb = rig.Construct(U"RuxalTez4_VertexBuffer_<init>");
  auto primitives = Sorvath::LObjPtr::Adopt(new Sorvath::LMapObj(rig.vm().m_pMapClass));
  // 1000 vertices, 3000 indices: 60,000 bytes a mesh; the budget holds 17 of them.
  auto addMesh = [&] {
    // The budget refuses at allocation, so a refused mesh returns before the add and leaves
    // nothing open.
    rig.Call(U"RuxalTez4_VertexBuffer_allocatePrimitiveBuffer", {R::Obj(vb), R::Obj(primitives.Get()), 4, 3000, 1000});
    if (rig.Integer() == 0) return false;
    rig.Call(U"RuxalTez4_VertexBuffer_addPrimitiveBuffer", {R::Obj(vb), 0, 0, 4, R::Obj(primitives.Get()), 3000, 1000});
    return rig.Integer() == 1;
  };
  // The cap of 100 ends the loop even if the budget never refuses.
  int added = 0;
  while (added < 100 && addMesh()) ++added;
  EXPECT_EQ(added, 17);
  // A freed primitive buffer gives its bytes back at once.
  rig.Call(U"RuxalTez4_VertexBuffer_clearBuffer", {R::Obj(vb)});
  rig.Call(U"RuxalTez4_VertexBuffer_allocatePrimitiveBuffer", {R::Obj(vb), R::Obj(primitives.Get()), 4, 3000, 1000});
  ASSERT_EQ(rig.Integer(), 1);
  // If these 60,000 bytes stayed charged, only 16 meshes would fit in the next round, so the
  // second count of 17 checks this free as well as the clear.
  rig.Call(U"RuxalTez4_VertexBuffer_freePrimitiveBuffer", {R::Obj(vb), R::Obj(primitives.Get())});
  added = 0;
  while (added < 100 && addMesh()) ++added;
  EXPECT_EQ(added, 17);
  rig.Call(U"RuxalTez4_VertexBuffer_clearBuffer", {R::Obj(vb)});
  // Morph targets of a one-vertex mesh: 100 bytes a target, counted once per mesh.
  rig.Call(U"RuxalTez4_VertexBuffer_allocatePrimitiveBuffer", {R::Obj(vb), R::Obj(primitives.Get()), 0, 0, 1});
  // One vertex and no indices: a mesh that costs 48 bytes, so nearly all that is charged below
  // comes from the morph targets.
  rig.Call(U"RuxalTez4_VertexBuffer_addPrimitiveBuffer", {R::Obj(vb), 0, 0, 0, R::Obj(primitives.Get()), 0, 1});
  ASSERT_EQ(rig.Integer(), 1);
  rig.Call(U"RuxalTez4_VertexBuffer_allocateMorphing", {R::Obj(vb), 0, 20000});
  EXPECT_EQ(rig.Integer(), 0);  // 2,000,000 bytes
  rig.Call(U"RuxalTez4_VertexBuffer_allocateMorphing", {R::Obj(vb), 0, 5000});
  EXPECT_EQ(rig.Integer(), 1);
  rig.Call(U"RuxalTez4_VertexBuffer_allocateMorphing", {R::Obj(vb), 0, 5000});
  EXPECT_EQ(rig.Integer(), 1);  // allocated already: nothing new to count
  const auto charged = static_cast<uint64_t>(MovenaGL::mglGetImageMemoryStatistics().bytes) - inUse;
  // 500,000 bytes of targets plus the 48-byte mesh. Counting the repeated request again would give
  // 1,000,048, which still fits the budget, so this exact sum is what would reveal it.
  EXPECT_EQ(charged, 5000u * 100 + 48);
  vb->Dispose();
  // Back to the baseline exactly, though the primitives map is still alive.
  EXPECT_EQ(static_cast<uint64_t>(MovenaGL::mglGetImageMemoryStatistics().bytes), inUse);
  MovenaGL::mglSetImageMemoryBudget(before);
}

}  // namespace
}  // namespace sorvath_render_test
