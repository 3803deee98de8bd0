/*
 * Exercises the render-context natives through the virtual machine, comparing what a program sees
 * (the returned message and R0) with the state of the host objects behind its addresses. Contexts
 * come from NewContext, from the class natives, or from host code that wraps its own context. The
 * tests then cover argument sizes, object kinds, records that round-trip, and drawing through the
 * paint natives. Several tests delete images while a context still refers to them and check that
 * the references are dropped. The last one runs a small assembled program, so the calls also go
 * through the machine's own stack and registers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "common/movenagl/render/context/s3d_hybrid_render_context.h"
#include "common/movenagl/render/context/s3d_render_parameter_context.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/image_object.h"
#include "bindings/lindrel/natives/render_context_object.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

// Passes a double by its bits in a 64-bit argument slot; the same helper builds the expected value
// when a native returns a real in R0.
uint64_t RenderRealSlot(double value) {
  uint64_t slot = 0;
  std::memcpy(&slot, &value, sizeof slot);
  return slot;
}

class RenderContextNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
    // Contexts of mode 0 are software renderers here: they need no device.
    MovenaGL::mglDefaultRenderMode = MovenaGL::renderModeSoftware;
  }
  // The default mode is a global shared by every test in the process, so it must not stay on
  // software. It is set to hybrid outright, not to a saved value.
  void TearDown() override {
    MovenaGL::mglDefaultRenderMode = MovenaGL::renderModeHybrid;
    NativeCallTest::TearDown();
  }
  // The mode fills a whole 64-bit slot, so a test can also put bits above the low 32. The result
  // is the address left in R0.
  uint64_t NewContext(uint64_t mode) {
    EXPECT_EQ(Call(L"MovenaGL_RenderContext_NewContext", {mode}), L"");
    return R0();
  }
  // An address that names no object gives "(none)", so a failed lookup shows up as a name mismatch
  // and not as a null dereference.
  std::wstring TypeNameOf(uint64_t address) {
    BVSMovena2::Object *object = ObjectAt<BVSMovena2::Object>(address);
    return object != nullptr ? object->GetTypeName() : L"(none)";
  }
  // Gives the host-side view of the context, so a test can check what was really stored without
  // relying on the getters' natives. The pointer belongs to the object at the address and must not
  // be used after that object is removed.
  MovenaGL::S3DRenderParameterContext *Parameters(uint64_t address) {
    return ObjectAt<MovenaGL::S3DRenderParameterContext>(address);
  }
  // Entries are 64 bytes apart with the type in the first four; nothing else in them is written
  // here. An entry that would not fit whole is skipped: with two types and 127 bytes, the second
  // would end at 128, so only the first type is stored and the block stays one byte short.
  uint64_t Lights(std::initializer_list<uint32_t> types, uint32_t bytes) {
    const uint64_t block = ExactBlock(bytes);
    uint32_t offset = 0;
    for (uint32_t type : types) {
      if (offset + 64 > bytes) break;
      std::memcpy(vmtest::Bytes(Context(), block + offset, 4), &type, 4);
      offset += 64;
    }
    return block;
  }
};

TEST_F(RenderContextNativesTest, NewContextAndClassRowsNameTheirKind) {
  // Mode 0 follows the default that SetUp made software, and mode 1 gives a hybrid. The last row
  // sets all upper 32 bits around a low word of 2 and still gets a plain context, so only the low
  // half selects the kind.
  struct KindRow {
    uint64_t mode;
    const wchar_t *typeName;
    bool hybrid;
  } rows[] = {{1, L"MovenaGL::HybridRenderContext", true},
              {0, L"MovenaGL::RenderContext", false},
              {0xFFFFFFFF00000002ull, L"MovenaGL::RenderContext", false}};
  for (const KindRow &row : rows) {
    const uint64_t context = NewContext(row.mode);
    ASSERT_NE(context, 0u);
    EXPECT_EQ(TypeNameOf(context), row.typeName) << row.mode;
    // ObjectAt gives null when the object is not of the asked type, which makes it usable as a
    // type test here.
    EXPECT_EQ(ObjectAt<MovenaGL::S3DHybridRenderContext>(context) != nullptr, row.hybrid) << row.mode;
    // The object answers for all three faces of its context.
    EXPECT_NE(ObjectAt<MovenaGL::S3DRenderContextInterface>(context), nullptr);
    EXPECT_NE(ObjectAt<MovenaGL::MGLPaintContextInterface>(context), nullptr);
    EXPECT_NE(ObjectAt<MovenaGL::S3DRenderBufferInterface>(context), nullptr);
    // Contexts made by the native sit in the owner kind of object, unlike the plain
    // RenderContextObject that a later test wraps around a context it keeps itself.
    EXPECT_NE(ObjectAt<BVSMovena2::RenderContextOwnerObject>(context), nullptr);
  }
  EXPECT_EQ(TypeNameOf(New(L"MovenaGL_RenderContext")), L"MovenaGL::RenderContext");
  const uint64_t hybrid = New(L"MovenaGL_HybridRenderContext");
  EXPECT_EQ(TypeNameOf(hybrid), L"MovenaGL::HybridRenderContext");
  EXPECT_NE(ObjectAt<MovenaGL::S3DHybridRenderContext>(hybrid), nullptr);
  // A paint context is no render context.
  const uint64_t paint = New(L"MovenaGL_PaintContext");
  // Both blocks have their full size, so the receiver is the only thing left to refuse.
  EXPECT_EQ(Call(L"MovenaGL_RenderContext_SetCamera", {paint, Block(72), Block(24)}),
            L"invalid this pointer at RenderContext::SetCamera");
  EXPECT_EQ(Call(L"MovenaGL_RenderContext_GetShadingFlag", {ExactBlock(8)}),
            L"invalid this pointer at RenderContext::GetShadingFlag");
}

TEST_F(RenderContextNativesTest, LightEntriesAreTakenWholeOrNotAtAll) {
  const uint64_t context = NewContext(MovenaGL::renderModeStandard);
  MovenaGL::S3DRenderParameterContext *parameters = Parameters(context);
  ASSERT_NE(parameters, nullptr);
  // Two entries of 64 bytes fill the 128 exactly. The single list is split by type, one light into
  // each of the context's two lists.
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetLightEntries",
                 {context, Lights({MovenaGL::lightTypeVector, MovenaGL::lightTypePoint}, 128), 2}), L"");
  EXPECT_EQ(parameters->VectorLights().size(), 1u);
  EXPECT_EQ(parameters->PointLights().size(), 1u);

  // One byte short of two entries: refused, the lights stay.
  EXPECT_EQ(Call(L"MovenaGL_RenderContext_SetLightEntries",
                 {context, Lights({MovenaGL::lightTypeVector, MovenaGL::lightTypeVector}, 127), 2}),
            L"invalid pointer for RenderContext::SetLightEntries");
  // A null pointer is refused as soon as the count is not zero.
  EXPECT_EQ(Call(L"MovenaGL_RenderContext_SetLightEntries", {context, 0, 1}),
            L"invalid pointer for RenderContext::SetLightEntries");
  // The refused list held two vector lights. Had its first entry been taken, there would still be
  // one vector light but no point light, so it is the point count that proves nothing changed.
  EXPECT_EQ(parameters->VectorLights().size(), 1u);
  EXPECT_EQ(parameters->PointLights().size(), 1u);

  // No entries and no pointer clears them without a message.
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetLightEntries", {context, 0, 0}), L"");
  EXPECT_TRUE(parameters->VectorLights().empty());
  EXPECT_TRUE(parameters->PointLights().empty());
}

TEST_F(RenderContextNativesTest, RecordsRoundTripAndShortRecordsAreRefused) {
  const uint64_t context = NewContext(0);
  const uint64_t screen = Block(12);
  const float values[3] = {160, 120, 400};
  std::memcpy(vmtest::Bytes(Context(), screen, 12), values, 12);
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetProjectionScreen",
                 {context, screen, RenderRealSlot(2.0), RenderRealSlot(1.0)}), L"");
  // The results go to fresh blocks, so the values compared below cannot be left over from the
  // input.
  const uint64_t screenOut = Block(12), scaleOut = Block(8), aspectOut = Block(8);
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_GetProjectionScreen", {context, screenOut, scaleOut, aspectOut}), L"");
  float read[3] = {};
  std::memcpy(read, vmtest::Bytes(Context(), screenOut, 12), 12);
  EXPECT_EQ(read[2], 400.0f);
  double scale = 0;
  std::memcpy(&scale, vmtest::Bytes(Context(), scaleOut, 8), 8);
  EXPECT_EQ(scale, 2.0);

  // Without an explicit matrix the matrix is still filled from the projection screen.
  const uint64_t matrix = Block(64);
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_GetPerspectiveMatrix", {context, matrix}), L"");
  float filled[16] = {};
  std::memcpy(filled, vmtest::Bytes(Context(), matrix, 64), 64);
  // Asks only for one nonzero element and leaves the exact projection open.
  bool anyNonZero = false;
  for (float f : filled) anyNonZero = anyNonZero || f != 0;
  EXPECT_TRUE(anyNonZero);
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetPerspectiveMatrix", {context, 0xFFFFFFFF, matrix, 1}), L"");
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_GetPerspectiveMatrix", {context, matrix}), L"");
  // The 32-bit all-ones value comes back as 64 ones, as a signed -1 does when it is widened.
  EXPECT_EQ(R0(), ~uint64_t{0});

  // All 64 bits of the shading flags come back; only the low 32 bits of a buffer size go in.
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetShadingFlag", {context, 0x8000000100000002ull}), L"");
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_GetShadingFlag", {context}), L"");
  EXPECT_EQ(R0(), 0x8000000100000002ull);
  // A real slot goes in as the double its bits hold, and comes back the same way.
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetParallax",
                 {context, RenderRealSlot(0.25), RenderRealSlot(1), RenderRealSlot(0)}),
            L"");
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_GetParallax", {context}), L"");
  // Compares bit patterns, so a value converted to an integer on the way would fail.
  EXPECT_EQ(R0(), RenderRealSlot(0.25));

  // The tail holds the arguments after the context. In each row exactly one block is a byte too
  // short and the other blocks are whole, so the message can be blamed on that block, wherever it
  // stands in the list.
  struct ShortRecordRow {
    const wchar_t *native;
    std::initializer_list<uint64_t> tail;
    const wchar_t *message;
  };
  const ShortRecordRow rows[] = {
      {L"MovenaGL_RenderContext_SetProjectionScreen", {ExactBlock(11)},
       L"invalid pointer for RenderContext::SetProjectionScreen"},
      {L"MovenaGL_RenderContext_GetProjectionScreen", {Block(12), Block(8), ExactBlock(7)},
       L"invalid pointer for RenderContext::GetProjectionScreen"},
      {L"MovenaGL_RenderContext_GetPerspectiveMatrix", {ExactBlock(63)},
       L"invalid pointer for RenderContext::GetPerspectiveMatrix"},
      {L"MovenaGL_RenderContext_SetCamera", {Block(72), ExactBlock(23)}, L"invalid pointer for RenderContext::SetCamera"},
      {L"MovenaGL_RenderContext_GetCamera", {ExactBlock(71), Block(24)}, L"invalid pointer for RenderContext::GetCamera"},
      {L"MovenaGL_RenderContext_SetRayTracingParameter", {ExactBlock(19)},
       L"invalid pointer for RenderContext::SetRayTracingParameter"},
      {L"MovenaGL_RenderContext_SetEnvironmentMappingMatrix", {ExactBlock(47)},
       L"invalid pointer for RenderContext::SetEnvironmentMappingMatrix"},
      {L"MovenaGL_RenderContext_GetRenderingCapacity", {ExactBlock(127)},
       L"invalid pointer for RenderContext::GetRenderingCapacity"},
      {L"MovenaGL_RenderContext_SetMatrixTransformation", {Block(72), Block(24), ExactBlock(7), 256},
       L"invalid pointer for RenderContext::SetMatrixTransformation"},
  };
  for (const ShortRecordRow &row : rows) {
    // The rows differ in length, so the slots are built at run time and the native is looked up
    // and called directly.
    std::vector<uint64_t> slots{context};
    slots.insert(slots.end(), row.tail.begin(), row.tail.end());
    BVSMovena2::SystemCallNative native = machine_->FindSystemCall(row.native);
    ASSERT_NE(native, nullptr);
    // Natives read their slots by position, and some rows leave out trailing arguments: the
    // SetProjectionScreen row gives two slots where the call above gave four. The zeros keep such
    // reads inside the vector.
    slots.resize(slots.size() + 8, 0);
    const wchar_t *message = native(Context(), slots.data());
    // A native reports success with a null message, and building a std::wstring from null is
    // undefined.
    EXPECT_EQ(std::wstring(message != nullptr ? message : L""), row.message);
  }
  // Whole records pass.
  EXPECT_EQ(Call(L"MovenaGL_RenderContext_GetRenderingCapacity", {context, ExactBlock(128)}), L"");
  EXPECT_EQ(Call(L"MovenaGL_RenderContext_SetRayTracingParameter", {context, ExactBlock(20)}), L"");
}

// The environment map's image and the context set's shader are object addresses to the
// context: from a program only a machine address of a live object of that kind names one.
TEST_F(RenderContextNativesTest, OptionalFeatureAddressesPassOnlyAsObjectsTheProgramHolds) {
  const uint64_t context = NewContext(0);
  MovenaGL::S3DRenderContextInterface *render = ObjectAt<MovenaGL::S3DRenderContextInterface>(context);
  ASSERT_NE(render, nullptr);
  const uint64_t image = New(L"MovenaGL_Image");
  MovenaGL::MGLImageObject *imageObject = ObjectAt<MovenaGL::MGLImageObject>(image);
  ASSERT_NE(imageObject, nullptr);
  // This is the genuine host pointer of a live image. It is wrong only in being no machine
  // address, which makes it the hardest case for the check.
  const uint64_t hostImage = reinterpret_cast<uintptr_t>(imageObject);
  const uint64_t block = ExactBlock(64);
  // Writes at a byte offset with the width of the argument's own type, so callers must spell the
  // type: uint32_t{3} writes four bytes.
  auto put = [&](uint32_t at, auto value) { std::memcpy(vmtest::Bytes(Context(), block + at, sizeof value), &value, sizeof value); };

  // Only the first row names an image properly; the other three are expected to be stored as no
  // image.
  struct EnvRow {
    const char *what;
    uint64_t address;
    MovenaGL::MGLImageObject *expected;
  } envRows[] = {{"the image's machine address", image, imageObject},
                 {"the image's host address", hostImage, nullptr},
                 {"an object of another kind", context, nullptr},
                 {"a made-up address", 0x4141414141414141ull, nullptr}};
  for (const EnvRow &row : envRows) {
    put(0, row.address);
    put(8, uint32_t{3});
    ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetOptionalFeature", {context, MovenaGL::featureEnvMap, 0, block, 64}), L"")
        << row.what;
    // An address that is not accepted does not fail the call; it is replaced by null.
    EXPECT_EQ(R0(), 0u) << row.what;
    MovenaGL::EnvMappingParam read{};
    // Reads through the host interface to see the pointer the context really holds.
    ASSERT_EQ(render->GetOptionalFeature(MovenaGL::featureEnvMap, 0, &read, sizeof read), 0);
    EXPECT_EQ(read.pImage, static_cast<void *>(row.expected)) << row.what;
    // The rest of the record is kept even when its image is dropped.
    EXPECT_EQ(read.typeMap, 3u) << row.what;
  }

  // No program object is a shader: a shader address goes in as none, and the rest of the set
  // still applies. The feature code is its low 32 bits, so a wide code is checked the same.
  for (const uint64_t feature : std::initializer_list<uint64_t>{MovenaGL::featureContextSet, 0x100000000ull | MovenaGL::featureContextSet}) {
    for (const uint64_t shader : std::initializer_list<uint64_t>{hostImage, 0x4141414141414141ull}) {
      // Asks for a custom shader and face culling together. Only the shader is turned away, so the
      // culling value of 2 read back below shows that the set was applied and not discarded whole.
      put(0, uint64_t{MovenaGL::optionCustomShader | MovenaGL::optionFaceCulling});
      put(16, shader);
      put(36, int32_t{2});
      ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetOptionalFeature", {context, feature, 0, block, 64}), L"");
      EXPECT_EQ(R0(), 0u);
      MovenaGL::OptionalContextSet read{};
      ASSERT_EQ(render->GetOptionalFeature(MovenaGL::featureContextSet, 0, &read, sizeof read), 0);
      EXPECT_EQ(read.pShader, nullptr) << std::hex << feature << " " << shader;
      EXPECT_EQ(read.faceCulling, 2);
      put(36, int32_t{0});
    }
  }
  // The program's own block is left as it was written.
  uint64_t kept = 0;
  std::memcpy(&kept, vmtest::Bytes(Context(), block + 16, 8), 8);
  EXPECT_EQ(kept, 0x4141414141414141ull);
}

// The render context's paint face: the paint natives draw through it into its target.
TEST_F(RenderContextNativesTest, ARenderContextPaintsAsAPaintContext) {
  const uint64_t context = NewContext(0);
  const uint64_t image = New(L"MovenaGL_Image");
  const uint64_t info = Block(40);
  const uint32_t fields[4] = {0, 32, 8, 8};
  std::memcpy(vmtest::Bytes(Context(), info, 16), fields, 16);
  ASSERT_EQ(Call(L"MovenaGL_Image_CreateBuffer", {image, info, 0, 1, 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_AttachTargetImage", {context, image, 0, 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_FillRectangle", {context, 2, 2, 4, 4, 0xFF102030, RenderRealSlot(0), 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_Finish", {context}), L"");
  const MovenaGL::MGLImageMemory *block = ObjectAt<BVSMovena2::BVSImageObject>(image)->GetImageMemory();
  ASSERT_NE(block, nullptr);
  uint32_t inside = 0, outside = 0;
  // Twelve bytes into the fourth row is pixel (3, 3) at four bytes each, inside the rectangle that
  // starts at (2, 2). The other read takes pixel (0, 0), which lies outside it.
  std::memcpy(&inside, block->pixels + 3 * block->info.pitchLine + 12, 4);
  std::memcpy(&outside, block->pixels, 4);
  EXPECT_EQ(inside, 0xFF102030u);
  EXPECT_EQ(outside, 0u);
}

// A program that deletes the images it gave its context (an environment map, a refraction
// image, a shadow map's two) leaves the context naming none of them; the context still draws.
TEST_F(RenderContextNativesTest, ImagesAProgramDeletesLeaveItsContext) {
  const uint64_t context = NewContext(0);
  MovenaGL::S3DRenderParameterContext *parameters = Parameters(context);
  // This lookup works because mode 0 gives a software renderer under this fixture.
  auto *software = ObjectAt<MovenaGL::S3DSoftwareBufferedRenderer>(context);
  ASSERT_NE(parameters, nullptr);
  ASSERT_NE(software, nullptr);
  // The software context keeps its shadow maps in the renderer it replays into.
  const auto &shadowMaps = software->Renderer().ShadowMaps();
  const uint64_t env = New(L"MovenaGL_Image"), refraction = New(L"MovenaGL_Image");
  const uint64_t depth = New(L"MovenaGL_Image"), second = New(L"MovenaGL_Image");
  // The images reach the context by three routes: this native, an optional feature whose record
  // starts with the image's address, and the shadow map call with its two images. Each route has
  // to let go of its image on deletion.
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetEnvironmentMappingImage", {context, env, 1}), L"");
  const uint64_t block = ExactBlock(64);
  std::memcpy(vmtest::Bytes(Context(), block, 8), &refraction, 8);
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetOptionalFeature",
                 {context, MovenaGL::featureEnvMap, MovenaGL::envMappingRefraction, block, 64}), L"");
  const uint64_t info = ExactBlock(sizeof(MovenaGL::ShadowMapInfo));
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetShadowMap", {context, 2, depth, info, second}), L"");
  ASSERT_EQ(shadowMaps.size(), 1u);
  // Shows that the second image was really stored, so the null found after the deletion means it
  // was removed.
  ASSERT_NE(shadowMaps[0].second, nullptr);
  for (const uint64_t image : {env, refraction, depth, second}) machine_->RemoveObject(image, Context());

  for (const uint32_t slot : {0u, MovenaGL::envMappingRefraction}) {
    MovenaGL::EnvMappingParam read{};
    // Starts the field off non-null, so a call that left the record untouched could not pass the
    // null check.
    read.pImage = &read;
    ASSERT_EQ(parameters->GetOptionalFeature(MovenaGL::featureEnvMap, static_cast<int32_t>(slot), &read, sizeof read), 0);
    EXPECT_EQ(read.pImage, nullptr) << slot;
  }
  // The shadow map entry itself stays in the list; only its two image pointers are cleared.
  ASSERT_EQ(shadowMaps.size(), 1u);
  EXPECT_EQ(shadowMaps[0].depth, nullptr);
  EXPECT_EQ(shadowMaps[0].second, nullptr);

  const uint64_t target = New(L"MovenaGL_Image");
  const uint64_t targetInfo = Block(40);
  const uint32_t fields[4] = {0, 32, 4, 4};
  std::memcpy(vmtest::Bytes(Context(), targetInfo, 16), fields, 16);
  ASSERT_EQ(Call(L"MovenaGL_Image_CreateBuffer", {target, targetInfo, 0, 1, 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_AttachTargetImage", {context, target, 0, 0}), L"");
  // Attaches a new image and paints after all the deletions. The fill covers the whole 4 x 4
  // target, so its first pixel is enough to check.
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_FillRectangle", {context, 0, 0, 4, 4, 0xFF102030, RenderRealSlot(0), 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_Finish", {context}), L"");
  uint32_t pixel = 0;
  std::memcpy(&pixel, ObjectAt<BVSMovena2::BVSImageObject>(target)->GetImageMemory()->pixels, 4);
  EXPECT_EQ(pixel, 0xFF102030u);
}

// A program that deletes the target or z-buffer its render context draws into leaves the
// context detached: it names neither, paints and finishes touching neither, and draws into the
// next target the program gives it.
TEST_F(RenderContextNativesTest, DeletingTheTargetDetachesTheRenderContext) {
  // The format is a parameter because the z-buffer needs formatZ while the targets use 0; every
  // image is 8 x 8.
  const auto newImage = [&](uint32_t format) {
    const uint64_t image = New(L"MovenaGL_Image");
    const uint64_t info = Block(40);
    const uint32_t fields[4] = {format, 32, 8, 8};
    std::memcpy(vmtest::Bytes(Context(), info, 16), fields, 16);
    EXPECT_EQ(Call(L"MovenaGL_Image_CreateBuffer", {image, info, 0, 1, 0}), L"");
    return image;
  };
  for (const bool zBuffer : {false, true}) {
    SCOPED_TRACE(zBuffer ? "z-buffer deleted" : "target deleted");
    const uint64_t context = NewContext(0);
    const uint64_t target = newImage(0), depth = newImage(MovenaGL::formatZ);
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_AttachTargetImage", {context, target, depth, 0}), L"");
    ASSERT_EQ(R0(), 0u);
    // There is no Finish before the deletion, so this fill may still be outstanding when its
    // target goes.
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_FillRectangle", {context, 0, 0, 8, 8, 0xFF102030, RenderRealSlot(0), 0}), L"");
    machine_->RemoveObject(zBuffer ? depth : target, Context());
    // Both pointers are null whichever of the two images was deleted: the target and z-buffer are
    // let go as a pair.
    ASSERT_EQ(Parameters(context)->GetTargetImage(), nullptr);
    ASSERT_EQ(Parameters(context)->GetTargetZBuffer(), nullptr);
    // With no target the fill and the Finish are still accepted without a message.
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_FillRectangle", {context, 0, 0, 8, 8, 0xFF405060, RenderRealSlot(0), 0}), L"");
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_Finish", {context}), L"");
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_GetTargetImage", {context}), L"");
    EXPECT_EQ(R0(), 0u);

    const uint64_t next = newImage(0);
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_AttachTargetImage", {context, next, 0, 0}), L"");
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_FillRectangle", {context, 2, 2, 4, 4, 0xFF708090, RenderRealSlot(0), 0}), L"");
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_Finish", {context}), L"");
    const MovenaGL::MGLImageMemory *block = ObjectAt<BVSMovena2::BVSImageObject>(next)->GetImageMemory();
    uint32_t inside = 0;
    std::memcpy(&inside, block->pixels + 3 * block->info.pitchLine + 12, 4);
    // The two earlier fills covered all 8 x 8 pixels in other colours. Finding the third colour
    // here shows that neither was replayed over the new target afterwards.
    EXPECT_EQ(inside, 0xFF708090u);
    machine_->RemoveObject(context, Context());
  }
}

TEST_F(RenderContextNativesTest, PrimitivesRecordThroughTheRenderBuffer) {
  const uint64_t context = NewContext(0);
  const uint64_t buffer = New(L"MovenaGL_VertexBuffer");
  // Instance arrays are bounded by the instance count: 2 matrices need 128 bytes.
  EXPECT_EQ(Call(L"MovenaGL_RenderContext_AddVertexBuffer", {context, 0, 0, buffer, 0, -1ull, 2, ExactBlock(127), 0}),
            L"invalid pointer for RenderContext::AddVertexBuffer");
  // The context is a live object but no vertex buffer. A wrong kind of argument gets the "object
  // pointer" message, while a wrong receiver gets "this pointer".
  EXPECT_EQ(Call(L"MovenaGL_RenderContext_AddVertexBuffer", {context, 0, 0, context, 0, -1ull, 0, 0, 0}),
            L"invalid object pointer at RenderContext::AddVertexBuffer");
  EXPECT_EQ(Call(L"MovenaGL_RenderContext_AddVertexBuffer", {context, 0, 0, buffer, 0, -1ull, 2, ExactBlock(128), 0}),
            L"");
  EXPECT_EQ(Call(L"MovenaGL_RenderContext_AddTriangleStrip", {context, buffer, 0, 1, 0, 0, 0, 0}),
            L"invalid object pointer at RenderContext::AddTriangleStrip");
  // A transformation set through the context reads back through it.
  const uint64_t matrix = Block(72), vector = Block(24);
  const double m[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2}, v[3] = {1, 2, 3};
  std::memcpy(vmtest::Bytes(Context(), matrix, 72), m, 72);
  std::memcpy(vmtest::Bytes(Context(), vector, 24), v, 24);
  // The third record is optional and may be passed as 0, but one that is given must be whole: the
  // short-record rows have a seven-byte block refused in the same place.
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetMatrixTransformation", {context, matrix, vector, 0, 256}), L"");
  const uint64_t matrixOut = Block(72), vectorOut = Block(24);
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_GetMatrixTransformation", {context, matrixOut, vectorOut, 0, 0}), L"");
  double readBack[3] = {};
  std::memcpy(readBack, vmtest::Bytes(Context(), vectorOut, 24), 24);
  // The last of the three doubles is checked, so a copy that stopped early would be noticed.
  EXPECT_EQ(readBack[2], 3.0);
}

// A plain object wraps a context someone else keeps: freeing the object leaves the context.
TEST_F(RenderContextNativesTest, APlainObjectNeverDestroysItsContext) {
  // Lives on the stack for the whole test, so it must not be deleted by any object that wraps it.
  MovenaGL::S3DSoftwareBufferedRenderer kept;
  auto *object = new BVSMovena2::RenderContextObject(L"MovenaGL::Window::RenderContext", &kept);
  const uint64_t address = machine_->AddObject(object, 0);
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetFog", {address, 0xFF808080, RenderRealSlot(1), RenderRealSlot(10)}), L"");
  ASSERT_EQ(Call(L"MovenaGL_RenderContext_SetShadingFlag", {address, 4}), L"");
  machine_->RemoveObject(address, Context());
  // The flag was set through the native and is read from the host context after its wrapper is
  // gone, which shows both that the calls reached this context and that it survived.
  EXPECT_EQ(kept.GetShadingFlag(), 4u);
  object = new BVSMovena2::RenderContextObject(L"MovenaGL::Window::RenderContext", &kept);
  // Once detached, the object is still live in the machine but offers no context, so the native
  // refuses it just as it refuses a block that is no object.
  object->DetachContext();
  const uint64_t detached = machine_->AddObject(object, 0);
  EXPECT_EQ(Call(L"MovenaGL_RenderContext_GetShadingFlag", {detached}),
            L"invalid this pointer at RenderContext::GetShadingFlag");
}

// A whole program makes a context and gives it lights through the natives' import names.
TEST_F(RenderContextNativesTest, AProgramMakesAContextAndLightsIt) {
  // Three entries of 64 bytes make 192, so the list is exactly whole.
  const uint64_t lights = Lights({MovenaGL::lightTypeVector, MovenaGL::lightTypeVector, MovenaGL::lightTypePoint}, 192);
  vmtest::Program code;
  // Arguments are pushed last to first, so the context ends up on top of the stack. The caller
  // then drops eight bytes for each: 8 after one argument, 24 after three.
  code.MoveImm(1, MovenaGL::renderModeStandard).Push(1);
  code.SyscallTo(u"MovenaGL_RenderContext_NewContext").AddSp(8);
  // The new context's address arrives in register 0, which later calls may overwrite, so it is
  // kept in register 20 and moved back just before the return.
  code.Move(20, 0);
  code.MoveImm(1, 3).Push(1).MoveImm(1, lights).Push(1).Push(20);
  code.SyscallTo(u"MovenaGL_RenderContext_SetLightEntries").AddSp(24);
  code.Move(0, 20).Ret();
  BVSMovena2::ExecutableModule *module = Module(code.Spec());
  ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
  // The module's code starts at offset 0 of its selector, which serves as the entry point. A null
  // result means the program ran to its return without a message.
  ASSERT_EQ(Context()->CallFunction(BVSMovena2::MakeAddress(module->GetCode().GetSelector(), 0), nullptr, 0), nullptr);
  const uint64_t context = Context()->registers[0];
  EXPECT_EQ(TypeNameOf(context), L"MovenaGL::RenderContext");
  MovenaGL::S3DRenderParameterContext *parameters = Parameters(context);
  ASSERT_NE(parameters, nullptr);
  EXPECT_EQ(parameters->VectorLights().size(), 2u);
  EXPECT_EQ(parameters->PointLights().size(), 1u);
}

}  // namespace
