// RuxalTez4.VertexVariantBuffer through its natives: what a recording variant is handed (bone
// matrices widened to rows of four, morph targets copied) and what reaches script memory back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/buffer/s3d_vertex_variant_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "native_rig.h"

namespace sorvath_render_test {
namespace {

using R = NativeRig;

// The engine object a wrapper holds, as T.
template <class T>
T *EngineOf(Sorvath::LObject *wrapper) {
  // The static_cast checks nothing, so the wrapper must already be a native object. Tests that go
  // on to use the result assert first that it is not null.
  return Sorvath::GetEngineObjectAs<T>(static_cast<Sorvath::LNativeObj *>(wrapper)->GetNativeObject());
}

// Gives fixed answers and notes what arrives, so a wrong conversion in a native shows up as a
// wrong value in the test. The int32_t overrides return 0 for success, which the tests expect the
// script to see as 1, and a nonzero code as 0.
class RecordingVariant : public MovenaGL::S3DVertexVariantBuffer {
 public:
  // One line of text per recorded call, newest last. IsEnabledToRenderMesh and
  // GetMaterialToRenderMesh add none, so after them calls.back() is still the line of an earlier
  // call.
  std::vector<std::string> calls;
  std::vector<float> matrices;  // as the engine received them
  uint64_t bones = 2;           // what GetBoneMatrix answers
  // Borrowed pointer, kept to compare identity; the recorder neither dereferences nor frees it.
  MovenaGL::S3DMaterial *material = nullptr;

  int32_t SetBoneMatrix(int64_t mesh, uint64_t count, const float *m, const float *t) override {
    // A bone takes twelve floats here, three rows of four, so two bones copy 24. The copy lets the
    // test compare after the call has returned, whatever became of the caller's buffer.
    matrices.assign(m, m + count * 12);
    // Only the last translation float is noted: for two bones that is t[5], which shows the array
    // was passed through to its end. count must be at least 1, because the unsigned index would
    // wrap at 0.
    calls.push_back("set bones " + std::to_string(mesh) + " " + std::to_string(count) + " " + std::to_string(t[count * 3 - 1]));
    return 0;
  }
  uint64_t GetBoneMatrix(int64_t, uint64_t capacity, float *m, float *t) override {
    // A capacity of 3 with two bones gives n = 2, so the space for a third bone stays as the
    // caller left it.
    const uint64_t n = capacity < bones ? capacity : bones;
    // Each float holds its own index, so a value found in script memory tells which engine slot it
    // came from.
    for (uint64_t i = 0; i < n * 12; ++i) m[i] = static_cast<float>(i);
    // Starting at 100 keeps translations apart from matrix values, which end at 23 for two bones.
    for (uint64_t i = 0; i < n * 3; ++i) t[i] = 100.0f + static_cast<float>(i);
    calls.push_back("get bones " + std::to_string(capacity));
    // A capacity of 0 asks for the bone count: the loops above wrote nothing, yet the answer is 2.
    return capacity == 0 ? bones : n;
  }
  int32_t SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights, uint64_t count) override {
    std::string line = "morph " + std::to_string(mesh) + " " + std::to_string(count);
    for (uint64_t i = 0; i < count; ++i) line += " " + std::to_string(targets[i]) + ":" + std::to_string(weights[i]);
    calls.push_back(line);
    return 0;
  }
  int32_t GetMorphingApplication(int64_t, int64_t *target, float *weight, uint64_t entry) override {
    calls.push_back("get morph " + std::to_string(entry));
    // Only entry 0 exists. Other entries fail before the outputs are touched, which lets the test
    // check that script memory keeps its old value.
    if (entry > 0) return 1;
    *target = -4;
    *weight = 0.75f;
    return 0;
  }
  int32_t EnableToRenderMesh(int64_t first, int64_t end, bool enable) override {
    calls.push_back("enable " + std::to_string(first) + " " + std::to_string(end) + " " + std::to_string(enable));
    // An end of -1 passes and an end of 5 fails, which gives the tests one call of each outcome.
    return end > 3 ? 1 : 0;
  }
  bool IsEnabledToRenderMesh(int64_t mesh) override { return mesh == 1; }
  int32_t SetMaterialToRenderMesh(int64_t mesh, MovenaGL::S3DMaterial *m) override {
    calls.push_back("material " + std::to_string(mesh));
    material = m;
    return 0;
  }
  MovenaGL::S3DMaterial *GetMaterialToRenderMesh(int64_t mesh) override { return mesh == 0 ? material : nullptr; }
};

class SorvathVariantNatives : public ::testing::Test {
 protected:
  NativeRig rig;
  RecordingVariant engine;
  // Must stay declared after rig and engine, since members are initialised in declaration order
  // and this one uses both.
  Sorvath::LObject *self = rig.Wrap(&engine);
};

TEST_F(SorvathVariantNatives, BoneMatricesGoOverAsRowsOfFour) {
  // The script's layout has nine matrix floats a bone, 72 bytes for two, and three translation
  // floats a bone, 24 bytes for two.
  float script[18], translations[6] = {0, 0, 0, 0, 0, 6};
  for (int i = 0; i < 18; ++i) script[i] = static_cast<float>(i + 1);
  rig.Call(U"RuxalTez4_VertexVariantBuffer_setBoneMatrix",
           {R::Obj(self), 0, 2, R::Obj(rig.Pointer(script, 72)), R::Obj(rig.Pointer(translations, 24))});
  EXPECT_EQ(rig.Integer(), 1);
  EXPECT_EQ(engine.calls.back(), "set bones 0 2 6.000000");
  const std::vector<float> rows = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0};
  EXPECT_EQ(engine.matrices, rows);
  // Back: the fourth of each row dropped, only as many bones as the engine gave.
  float back[27] = {}, backT[9] = {};
  back[18] = -1;
  rig.Call(U"RuxalTez4_VertexVariantBuffer_getBoneMatrix",
           {R::Obj(self), 0, 3, R::Obj(rig.Pointer(back, 108)), R::Obj(rig.Pointer(backT, 36))});
  EXPECT_EQ(rig.Integer(), 2);
  EXPECT_EQ(back[3], 4.0f);   // row 1 starts at the engine's fifth float
  // Last column of bone 1's last row: twelve floats of bone 0, two rows of four and two columns
  // lead to slot 22.
  EXPECT_EQ(back[17], 22.0f);
  EXPECT_EQ(back[18], -1.0f);  // past the bones given
  EXPECT_EQ(backT[5], 105.0f);
  // Count 0: the engine's count, nothing written.
  back[0] = -7;
  rig.Call(U"RuxalTez4_VertexVariantBuffer_getBoneMatrix",
           {R::Obj(self), 0, 0, R::Obj(rig.Pointer(back, 108)), R::Obj(rig.Pointer(backT, 36))});
  EXPECT_EQ(rig.Integer(), 2);
  EXPECT_EQ(back[0], -7.0f);
  // One byte short of the translations: the exception, the engine not asked.
  engine.calls.clear();
  rig.Call(U"RuxalTez4_VertexVariantBuffer_setBoneMatrix",
           {R::Obj(self), 0, 2, R::Obj(rig.Pointer(script, 72)), R::Obj(rig.Pointer(translations, 23))});
  EXPECT_TRUE(rig.Raised());
  EXPECT_TRUE(engine.calls.empty());
}

TEST_F(SorvathVariantNatives, MorphFlagsAndMaterialsMarshal) {
  int64_t targets[2] = {3, -1};
  float weights[2] = {0.5f, 0.25f};
  rig.Call(U"RuxalTez4_VertexVariantBuffer_setMorphingApplication",
           {R::Obj(self), 1, R::Obj(rig.Pointer(targets, 16)), R::Obj(rig.Pointer(weights, 8)), 2});
  EXPECT_EQ(engine.calls.back(), "morph 1 2 3:0.500000 -1:0.250000");
  // Two weights need 8 bytes, so 7 raise the exception although the targets are long enough.
  rig.Call(U"RuxalTez4_VertexVariantBuffer_setMorphingApplication",
           {R::Obj(self), 1, R::Obj(rig.Pointer(targets, 16)), R::Obj(rig.Pointer(weights, 7)), 2});
  EXPECT_TRUE(rig.Raised());
  // Preset to values the recorder does not answer, so a written output can be told from an
  // untouched one.
  int64_t target = 9;
  float weight = 2;
  rig.Call(U"RuxalTez4_VertexVariantBuffer_getMorphingApplication",
           {R::Obj(self), 0, R::Obj(rig.Pointer(&target, 8)), R::Obj(rig.Pointer(&weight, 4)), 0});
  EXPECT_EQ(rig.Integer(), 1);
  EXPECT_EQ(target, -4);
  EXPECT_EQ(weight, 0.75f);
  target = 9;
  rig.Call(U"RuxalTez4_VertexVariantBuffer_getMorphingApplication",
           {R::Obj(self), 0, R::Obj(rig.Pointer(&target, 8)), R::Obj(rig.Pointer(&weight, 4)), 1});
  EXPECT_EQ(rig.Integer(), 0);
  EXPECT_EQ(target, 9);
  rig.Call(U"RuxalTez4_VertexVariantBuffer_enableToRenderMesh", {R::Obj(self), 0, R::I(-1), 1});
  EXPECT_EQ(engine.calls.back(), "enable 0 -1 1");
  EXPECT_EQ(rig.Integer(), 1);
  rig.Call(U"RuxalTez4_VertexVariantBuffer_enableToRenderMesh", {R::Obj(self), 0, 5, 0});
  EXPECT_EQ(rig.Integer(), 0);
  rig.Call(U"RuxalTez4_VertexVariantBuffer_isEnabledToRenderMesh", {R::Obj(self), 1});
  EXPECT_EQ(rig.Integer(), 1);
  Sorvath::LObject *material = rig.Construct(U"RuxalTez4_Material_<init>");
  rig.Call(U"RuxalTez4_VertexVariantBuffer_setMaterialToRenderMesh", {R::Obj(self), 0, R::Obj(material)});
  EXPECT_EQ(engine.calls.back(), "material 0");
  rig.Call(U"RuxalTez4_VertexVariantBuffer_getMaterialToRenderMesh", {R::Obj(self), 0});
  // The script gets back the very engine material that was set, not a copy of it.
  EXPECT_EQ(rig.ResultAs<MovenaGL::S3DMaterial>(), engine.material);
  rig.Call(U"RuxalTez4_VertexVariantBuffer_getMaterialToRenderMesh", {R::Obj(self), 1});
  EXPECT_EQ(rig.Result(), nullptr);
  // self is a live object of the wrong kind, a variant where a material is needed, and that raises
  // just as short memory does.
  rig.Call(U"RuxalTez4_VertexVariantBuffer_setMaterialToRenderMesh", {R::Obj(self), 0, R::Obj(self)});
  EXPECT_TRUE(rig.Raised());
}

// A vertex buffer answers the variant's natives with its own pose: the variant part of its
// engine object, reached by interface, is the one its drawing reads.
TEST(SorvathVariantOfABuffer, AVertexBufferTakesTheVariantNativesForItsOwnPose) {
  NativeRig rig;
  Sorvath::LObject *vb = rig.Construct(U"RuxalTez4_VertexBuffer_<init>");
  auto *buffer = EngineOf<MovenaGL::S3DVertexBufferInterface>(vb);
  ASSERT_NE(buffer, nullptr);
  MovenaGL::PrimitiveBuffer record{};
  ASSERT_EQ(buffer->AllocatePrimitiveBuffer(&record, 4, 3, 3), 0);
  for (uint32_t i = 0; i < 3; ++i) record.pIndexedList[i] = i;
  ASSERT_EQ(buffer->AddPrimitiveBuffer(nullptr, 0, 4, &record, 3, 3), 0);
  // The mesh has to start enabled, or the false read after the native call would prove nothing.
  ASSERT_TRUE(buffer->IsEnabledToRenderMesh(0));
  rig.Call(U"RuxalTez4_VertexVariantBuffer_enableToRenderMesh", {R::Obj(vb), 0, R::I(-1), 0});
  EXPECT_FALSE(rig.Raised());
  EXPECT_EQ(rig.Integer(), 1);
  // Read through the buffer's own interface rather than a native, so it shows that the call
  // changed the buffer itself.
  EXPECT_FALSE(buffer->IsEnabledToRenderMesh(0));
  rig.Call(U"RuxalTez4_VertexVariantBuffer_isEnabledToRenderMesh", {R::Obj(vb), 0});
  EXPECT_EQ(rig.Integer(), 0);
  Sorvath::LObject *material = rig.Construct(U"RuxalTez4_Material_<init>");
  rig.Call(U"RuxalTez4_VertexVariantBuffer_setMaterialToRenderMesh", {R::Obj(vb), 0, R::Obj(material)});
  EXPECT_EQ(rig.Integer(), 1);
  rig.Call(U"RuxalTez4_VertexVariantBuffer_getMaterialToRenderMesh", {R::Obj(vb), 0});
  EXPECT_EQ(rig.ResultAs<MovenaGL::S3DMaterial>(), EngineOf<MovenaGL::S3DMaterial>(material));
}

// The material's users learn of a change from its listeners: the back switch, a layer set and
// updateBuffer tell them; a layer index out of range changes nothing and tells nobody.
TEST(SorvathMaterialNatives, ChangesMarkTheMaterialsListeners) {
  NativeRig rig;
  Sorvath::LObject *material = rig.Construct(U"RuxalTez4_Material_<init>");
  auto *engine = EngineOf<MovenaGL::S3DMaterial>(material);
  ASSERT_NE(engine, nullptr);
  auto *listener = new MovenaGL::S3DMaterialListener;
  engine->AttachListener(listener);
  const struct {
    const char *name;
    std::u32string_view native;
    std::vector<uint64_t> args;
    bool marks;
  } rows[] = {
      {"updateBuffer", U"RuxalTez4_Material_updateBuffer", {}, true},
      {"enableBackAttr", U"RuxalTez4_Material_enableBackAttr", {1}, true},
      {"setTexture", U"RuxalTez4_Material_setTexture", {0, 2, 7}, true},
      {"setBackTexture", U"RuxalTez4_Material_setBackTexture", {0, 4, 7}, true},
      {"setTexture past the layers", U"RuxalTez4_Material_setTexture", {0, 5, 7}, false},
      {"getTextureType", U"RuxalTez4_Material_getTextureType", {2}, false},
  };
  for (const auto &row : rows) {
    // The rows share one listener. Without this reset, the mark left by updateBuffer would still
    // be there for the rows that expect none.
    listener->modified = 0;
    // The receiver comes first, then the row's own arguments.
    std::vector<uint64_t> words{R::Obj(material)};
    words.insert(words.end(), row.args.begin(), row.args.end());
    ASSERT_TRUE(rig.Call(row.native, words)) << row.name;
    // This holds for the refused layer index too: it leaves no mark and also raises no exception.
    EXPECT_FALSE(rig.Raised()) << row.name;
    EXPECT_EQ(listener->modified.load() != 0, row.marks) << row.name;
  }
}

}  // namespace
}  // namespace sorvath_render_test
