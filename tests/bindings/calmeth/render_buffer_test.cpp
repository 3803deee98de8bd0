// RenderBuffer as programs use it: transformations on the engine's vertex buffer, and what
// reaches the engine from arrays, uniforms and features, seen by a recording buffer.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace CalmethBindingsTest {
namespace {

using Calmeth::CMContext;
using Calmeth::CMObject;

// Keeps what the last calls handed over.
class RecordingBuffer : public MovenaGL::S3DRenderBufferInterface {
 public:
  // Copies the first 8 bytes whatever the count says, which is enough for one native address.
  // Non-null data must therefore hold at least 8 bytes; the programs below use buffers of 8 and
  // 32. Null data leaves uniformData empty, and uniformHadData tells the two cases apart. The
  // return of 0 reaches the script as true.
  int32_t SetCustomShaderUniform(const wchar_t *, uint32_t kind, const void *data, uint64_t count) override {
    uniformKind = kind;
    uniformCount = count;
    uniformData.clear();
    if (data != nullptr) uniformData.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + 8);
    uniformHadData = data != nullptr;
    return 0;
  }
  // Copies the record, so that a test can read it once the program has ended. Null data with a
  // size above 0 gives an empty copy, because the end of the range then adds 0.
  int32_t SetOptionalFeature(int32_t feature, int32_t, const void *data, uint64_t size) override {
    featureCode = feature;
    featureSize = size;
    featureData.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + (data ? size : 0));
    return 0;
  }
  // Answers one request only, feature 1 with 64 bytes and a destination; everything else returns
  // 1, which the script sees as false. The record is an 8-byte address, a 4-byte type at byte 8
  // and three rows of 16 bytes from byte 12, so it fills bytes 0 to 59 and leaves the last four as
  // they were.
  int32_t GetOptionalFeature(int32_t feature, int32_t, void *out, uint64_t size) override {
    if (feature != 1 || size != 64 || out == nullptr) return 1;
    // The cast to MGLImageObject comes before the conversion to a number, since a base class may
    // sit at another address than the whole object. The test that compares addresses uses the same
    // cast.
    const uint64_t address = reinterpret_cast<uintptr_t>(static_cast<MovenaGL::MGLImageObject *>(&envImage));
    std::memcpy(out, &address, 8);
    const int32_t type = 0x102;
    std::memcpy(static_cast<uint8_t *>(out) + 8, &type, 4);
    // The fourth float is padding. 99 is easy to spot if it ever leaks into the script's matrix or
    // comes back in a record the script sends.
    const float row[4] = {1.5f, 2.5f, 3.5f, 99.0f};
    for (int r = 0; r < 3; ++r) std::memcpy(static_cast<uint8_t *>(out) + 12 + 16 * r, row, 16);
    return 0;
  }
  // Keeps only whether each array arrived, not its pointer, so nothing here refers to script
  // memory after the call.
  int32_t AddIndexedPrimitiveList(MovenaGL::S3DMaterial *, uint32_t, int32_t, uint64_t indexCount, uint64_t vertexCount,
                                  const float *positions, const float *normals, const float *, const uint32_t *,
                                  const uint32_t *indices) override {
    listed = {indexCount, vertexCount, positions != nullptr, normals != nullptr, indices != nullptr};
    return 0;
  }

  struct Listed {
    uint64_t indexCount = 0, vertexCount = 0;
    bool positions = false, normals = false, indices = false;
  } listed;
  // 99 is neither a kind nor a count that a test expects, so a uniform call that never arrived
  // can't pass for a good one.
  uint32_t uniformKind = 99;
  uint64_t uniformCount = 99;
  bool uniformHadData = false;
  std::vector<uint8_t> uniformData;
  // Stays -1 until SetOptionalFeature is called, which is how a test shows that a call was stopped
  // before the engine. GetOptionalFeature does not touch it.
  int32_t featureCode = -1;
  uint64_t featureSize = 0;
  std::vector<uint8_t> featureData;
  // A member, so the address handed to scripts is good for exactly as long as the recorder itself.
  MovenaGL::MGLImage envImage;
};

// The recorder made last. It is a plain pointer that nothing here deletes, and the next
// Probe.recorder() points it elsewhere, so tests read it right after the run that made it.
RecordingBuffer *gRecorder = nullptr;

// Runs when a program calls Probe.recorder(). The script gets an ordinary RenderBuffer value whose
// engine side is the recorder, so calls on it pass through the real binding and its checks first.
CMObject *NewRecorder(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  auto *recorder = new RecordingBuffer();
  gRecorder = recorder;
  return Calmeth::NewWrappedResult(ctx, L"RenderBuffer", recorder, true);
}

// A script class that exists only for these tests: it gives programs a way to obtain a
// RenderBuffer with a recorder behind it.
class ProbeClass : public Calmeth::CMClass {
 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override {
    Calmeth::CMNativeDeclarer(ctx, this).Function(L"recorder", L"RenderBuffer", L"", &NewRecorder);
  }
};

class RenderBuffers : public ProgramTest {
 protected:
  // A virtual call made while the base class is being constructed can't reach the override below,
  // so the first machine gets its Probe class from here.
  RenderBuffers() { Prepare(); }
  void Prepare() override {
    auto *probe = new ProbeClass(machine_->GetMainContext()->GetCachedClass(Calmeth::kCachedClass), L"Probe");
    machine_->RegisterClass(probe, false);
    // Gives back the count held since new. It has to come after RegisterClass, because the class
    // is still needed by the set-up below and by every program that names Probe.
    CMObject::ReleaseDirect(probe);
    machine_->SetUpQueuedClasses();
  }
};

TEST_F(RenderBuffers, TransformationsRoundTrip) {
  // Destinations start with other values where that matters: t[0] goes from 77 to 0 in the first
  // row, which proves the write. 16777215 is 0xFFFFFF. In the second row m[5] must be 5.5; a
  // transposed copy would give 7.5. The flag 0x1000000000 is 2 to the power 36, so it survives
  // only if all 64 bits are carried. In the last row 8511 is two constants side by side, 8 and
  // 511.
  const Row rows[] = {
      {"RenderBuffer b = new RenderBuffer(); Matrix3D m = new Matrix3D(); Vector3D v = new Vector3D(0, 0, 0); "
       "Color3D c = new Color3D(0); Uint32Pointer t = new Uint32Pointer(new ArrayBuffer(4)); t[0] = 77; "
       "b.getMatrixTransformation(m, v, c, t); return \"\" + m.m[0] + m.m[1] + m.m[4] + m.m[8] + \" \" + v.x + "
       "\" \" + c.rgbMul + \" \" + c.rgbAdd + \" \" + t[0];",
       "1.0.1.1. 0. 16777215 0 0"},
      {"RenderBuffer b = new RenderBuffer(); Matrix3D m = new Matrix3D(); for (int i = 0; i < 9; i++) m.m[i] = i + 0.5; "
       "b.setMatrixTransformation(m, new Vector3D(1, 2, 3)); Matrix3D r = new Matrix3D(); Vector3D v = new "
       "Vector3D(0, 0, 0); b.getMatrixTransformation(r, v, null, null); return \"\" + r.m[0] + \",\" + r.m[5] + "
       "\",\" + r.m[8] + \" \" + v.x + v.y + v.z;",
       "0.5,5.5,8.5 1.2.3."},
      // Only the transparency destination is given: it alone is written.
      {"RenderBuffer b = new RenderBuffer(); b.setMatrixTransformation(new Matrix3D(), new Vector3D(0, 0, 0), null, 40); "
       "Uint32Pointer t = new Uint32Pointer(new ArrayBuffer(4)); b.getMatrixTransformation(null, null, null, t); "
       "return t[0];",
       "40"},
      // A matrix over too few bytes is the identity.
      {"RenderBuffer b = new RenderBuffer(); b.appendMatrixTransformation(new Matrix3D(new ArrayBuffer(32)), null); "
       "Matrix3D r = new Matrix3D(); b.getMatrixTransformation(r, null, null, null); return \"\" + r.m[0] + r.m[1];",
       "1.0."},
      {"RenderBuffer b = new RenderBuffer(); b.setShadingFlag(0x1000000000); b.pushTransformation(); "
       "b.popTransformation(); return \"\" + b.getShadingFlag() + \" \" + b.getCustomShader() + \" \" + "
       "b.attachCustomShader(null);",
       "68719476736 null true"},
      {"RenderBuffer b = new RenderBuffer(); RenderBuffer.OffsetBorderParam o = new RenderBuffer.OffsetBorderParam(); "
       "RenderBuffer.OptionalContextSet s = new RenderBuffer.OptionalContextSet(); RenderBuffer.EnvMappingParam e = "
       "new RenderBuffer.EnvMappingParam(); return \"\" + CustomShader.uniformTexture + RenderBuffer.optionContextAll + "
       "\" \" + (b.getOptionalFeature(RenderBuffer.featureOffsetBorder, 0, o, 12));",
       "8511 true"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(RenderBuffers, TheContextSetNeedsTheEnginesSixtyFourBytes) {
  // Sizes must match exactly, not just be large enough: the offset border takes 12 bytes and
  // refuses 16. In the second row the 0x20 written at byte 8 comes back as shading flag 32.
  const Row rows[] = {
      {"RenderBuffer b = new RenderBuffer(); RenderBuffer.OptionalContextSet s = new RenderBuffer.OptionalContextSet(); "
       "return b.setOptionalFeature(RenderBuffer.featureContextSet, 0, s, 56);",
       "false"},
      {"RenderBuffer b = new RenderBuffer(); Uint8Pointer s = new Uint8Pointer(new ArrayBuffer(64)); s[0] = 1; "
       "s[8] = 0x20; boolean ok = b.setOptionalFeature(RenderBuffer.featureContextSet, 0, s, 64); "
       "return \"\" + ok + \" \" + b.getShadingFlag();",
       "true 32"},
      {"RenderBuffer b = new RenderBuffer(); RenderBuffer.OffsetBorderParam o = new RenderBuffer.OffsetBorderParam(); "
       "return \"\" + b.setOptionalFeature(RenderBuffer.featureOffsetBorder, 0, o, 12) + "
       "b.setOptionalFeature(RenderBuffer.featureOffsetBorder, 0, o, 16);",
       "truefalse"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(RenderBuffers, ArraysTooSmallForTheirCountsReachTheEngineAsNull) {
  // Three vertices of four 4-byte floats need 48 bytes, so 47 is one short. The index buffer holds
  // 3 x 4 = 12 bytes and is large enough in both cases.
  const char *program =
      "RenderBuffer b = Probe.recorder(); Vector3D4 v = new Vector3D4(new ArrayBuffer(%d)); Uint32Pointer i = new "
      "Uint32Pointer(new ArrayBuffer(12)); b.addPrimitiveList(null, 0, RenderBuffer.primitiveTriangle, 3, 3, v, v, null, "
      "null, i); return 1;";
  struct Case {
    int bytes;
    bool passed;
  } cases[] = {{47, false}, {48, true}};
  for (const Case &c : cases) {
    char source[512];
    std::snprintf(source, sizeof source, program, c.bytes);
    // Has to stop the test on failure: a program that ended before Probe.recorder() would leave
    // gRecorder null or pointing at the previous case's recorder.
    ASSERT_EQ(Run(source), "1");
    EXPECT_EQ(gRecorder->listed.positions, c.passed) << c.bytes;
    EXPECT_EQ(gRecorder->listed.normals, c.passed) << c.bytes;
    // Each array is judged by itself. Dropping the positions and normals neither drops the indices
    // nor changes the vertex count.
    EXPECT_TRUE(gRecorder->listed.indices);
    EXPECT_EQ(gRecorder->listed.vertexCount, 3u);
  }
  // A negative count never reaches the engine as a huge one.
  EXPECT_EQ(Run("RenderBuffer b = Probe.recorder(); return b.addPrimitiveList(null, 0, 4, -1, 3, null, null, null, null, "
                "null);"),
            "false");
}

TEST_F(RenderBuffers, UniformDataMustCoverItsCount) {
  // The buffer has 32 bytes and a 4D vector takes 16, so two fit and three (48 bytes) do not; the
  // engine then gets null with a count of 0. A count of -1 ends the same way. A texture is a
  // single address, so its count of 5 arrives as 1. The script gets true in all four cases.
  struct Case {
    const char *call;
    uint32_t kind;
    uint64_t count;
    bool data;
  } cases[] = {
      {"b.setCustomShaderUniform(\"u\", CustomShader.uniformVector4D, p, 2);", 4, 2, true},
      {"b.setCustomShaderUniform(\"u\", CustomShader.uniformVector4D, p, 3);", 4, 0, false},
      {"b.setCustomShaderUniform(\"u\", CustomShader.uniformFloat, p, -1);", 1, 0, false},
      {"b.setCustomShaderUniform(\"u\", CustomShader.uniformTexture, p, 5);", 8, 1, true},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Run(std::string("RenderBuffer b = Probe.recorder(); Uint8Pointer p = new Uint8Pointer(new "
                              "ArrayBuffer(32)); return ") + c.call),
              "true")
        << c.call;
    EXPECT_EQ(gRecorder->uniformKind, c.kind) << c.call;
    EXPECT_EQ(gRecorder->uniformCount, c.count) << c.call;
    EXPECT_EQ(gRecorder->uniformHadData, c.data) << c.call;
  }
}

TEST_F(RenderBuffers, NativeAddressesFromScriptsPassOnlyWhenHandedOut) {
  // The environment record read back hands the image's address to the script.
  ASSERT_EQ(Run("RenderBuffer b = Probe.recorder(); RenderBuffer.EnvMappingParam e = new RenderBuffer.EnvMappingParam(); "
                "boolean ok = b.getOptionalFeature(RenderBuffer.featureEnvMap, 0, e, 0); "
                "Uint8Pointer p = new Uint8Pointer(new ArrayBuffer(8)); Int64Pointer q = new Int64Pointer(p); "
                "q[0] = e.pImage; b.setCustomShaderUniform(\"t\", CustomShader.uniformTexture, p, 1); "
                "return \"\" + ok + \" \" + e.typeMap + \" \" + e.matMap.m[0] + e.matMap.m[4] + e.matMap.m[8];"),
            "true 258 1.52.53.5");
  const uint64_t image = reinterpret_cast<uintptr_t>(static_cast<MovenaGL::MGLImageObject *>(&gRecorder->envImage));
  uint64_t passed = 0;
  // Checked first because the copy below reads 8 bytes, and the vector is empty if the uniform
  // came without data.
  ASSERT_EQ(gRecorder->uniformData.size(), 8u);
  std::memcpy(&passed, gRecorder->uniformData.data(), 8);
  EXPECT_EQ(passed, image);

  // A forged address, and the environment record built from one, reach the engine as none.
  ASSERT_EQ(Run("RenderBuffer b = Probe.recorder(); RenderBuffer.EnvMappingParam e = new RenderBuffer.EnvMappingParam(); "
                "b.getOptionalFeature(RenderBuffer.featureEnvMap, 0, e, 0); Uint8Pointer p = new Uint8Pointer(new "
                "ArrayBuffer(8)); Int64Pointer q = new Int64Pointer(p); q[0] = e.pImage + 16; "
                "b.setCustomShaderUniform(\"t\", CustomShader.uniformTexture, p, 1); e.pImage = e.pImage + 16; "
                "e.typeMap = 3; e.matMap.m[1] = 7; e.matMap.m[3] = 9; return b.setOptionalFeature(RenderBuffer.featureEnvMap, 0, e, 0);"),
            "true");
  // The variable still holds the image's address from the first half, so a 0 now can only have
  // come from the new recorder.
  std::memcpy(&passed, gRecorder->uniformData.data(), 8);
  EXPECT_EQ(passed, 0u);
  ASSERT_EQ(gRecorder->featureSize, 64u);
  // Starts at 1, and the type at 0, so that the expected 0 and 3 must both come out of the record.
  uint64_t envImage = 1;
  int32_t type = 0;
  std::memcpy(&envImage, gRecorder->featureData.data(), 8);
  std::memcpy(&type, gRecorder->featureData.data() + 8, 4);
  EXPECT_EQ(envImage, 0u);
  EXPECT_EQ(type, 3);
  // The matrix goes in as three rows of four floats, the fourth of each 0.
  float rows[12];
  // Twelve floats from byte 12 end at byte 60, within the 64 checked above. The script's m[3]
  // opens the second row and so lands in rows[4], while rows[3] is padding: 0, although the engine
  // had put 99 there.
  std::memcpy(rows, gRecorder->featureData.data() + 12, sizeof rows);
  EXPECT_EQ(rows[0], 1.5f);
  EXPECT_EQ(rows[1], 7.0f);
  EXPECT_EQ(rows[3], 0.0f);
  EXPECT_EQ(rows[4], 9.0f);

  // A feature code past 32 bits names no feature: narrowed, it would carry raw script bytes
  // (a forged image or shader address) into the environment or context-set feature.
  const char *const wide[] = {"setOptionalFeature(4294967297, 0, p, 64)", "setOptionalFeature(4294967302, 0, p, 64)",
                              "getOptionalFeature(4294967297, 0, p, 64)"};
  // 4294967297 is 2 to the power 32 plus 1 and would narrow to 1; 4294967302 would narrow to 6.
  for (const char *call : wide) {
    ASSERT_EQ(Run(std::string("RenderBuffer b = Probe.recorder(); Uint8Pointer p = new Uint8Pointer(new "
                              "ArrayBuffer(64)); Int64Pointer q = new Int64Pointer(p); q[0] = 4096; q[1] = 2; "
                              "q[2] = 4096; return b.") +
                  call + ";"),
              "false")
        << call;
    // This proves the point for the two set calls. For the get call the "false" above does, since
    // the recorder would have answered feature 1 with 64 bytes successfully.
    EXPECT_EQ(gRecorder->featureCode, -1) << call;
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
