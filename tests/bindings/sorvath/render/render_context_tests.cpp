// RuxalTez4.RenderContext and RuxalTez4.ShadowMapInfo: what each native hands a recording
// render context, the shadow-map camera computed for a light, and the images a context's
// wrapper keeps while the engine points at them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "common/movenagl/render/software/mgl_software_render_device.h"
#include "native_rig.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/movenagl/render/recording_context.h"

namespace sorvath_render_test {
namespace {

using MovenaGL::Light;
using MovenaGL::ShadowMapInfo;

// With %g a whole number prints without a decimal point and a fraction without trailing zeros, so
// 50.0 gives "50" and 0.25 gives "0.25". The expected call strings in the tables below are written
// in that form and are compared as text.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

// Notes every 3D operation the natives reach, with its arguments, and keeps the parameter
// context's state so that reads come back.
class RecordingRenderContext : public render_test::RecordingContext {
 public:
  // Handed out by GetRenderDeviceObject. It is null until a test sets it, and the test keeps
  // ownership of the device.
  MovenaGL::S3DRenderDevice *device = nullptr;

  // The source is noted by identity, as "self" or "other". The rectangle is read without a null
  // check, so a native has to refuse a missing or short one before it calls this.
  int32_t CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x, int32_t y,
                         const MovenaGL::MGLRect *rect) override {
    calls.push_back("copy " + std::string(source == this ? "self" : "other") + " " + std::to_string(flags) + " " +
                    std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(rect->x) + "," +
                    std::to_string(rect->y) + "," + std::to_string(rect->width) + "," + std::to_string(rect->height));
    return 0;
  }
  // Notes the count, then one word per place, so an image, null, null list gives "targets 3 image
  // null null" and an empty list gives "targets 0". The base call then stores the images, which is
  // what getMultiTargetImages reads back.
  int32_t AttachMultiTargetImages(MovenaGL::MGLImageObject *const *images, uint32_t count) override {
    std::string line = "targets " + std::to_string(count);
    for (uint32_t i = 0; i < count; ++i) line += images[i] != nullptr ? " image" : " null";
    calls.push_back(line);
    return S3DRenderParameterContext::AttachMultiTargetImages(images, count);
  }
  int32_t SetParallax(double x, double z, double d) override {
    calls.push_back("parallax " + Number(x) + " " + Number(z) + " " + Number(d));
    return S3DRenderParameterContext::SetParallax(x, z, d);
  }
  // Notes the count and each light's type. With a count of 0 the entries are not touched here, so
  // a native may clear the lights without having an array.
  int32_t SetLightEntries(const Light *entries, uint32_t count) override {
    std::string line = "lights " + std::to_string(count);
    for (uint32_t i = 0; i < count; ++i) line += " " + std::to_string(entries[i].typeLight);
    calls.push_back(line);
    return S3DRenderParameterContext::SetLightEntries(entries, count);
  }
  // The record is read before the base class sees it, so info must not be null here. The word "
  // second" appears when a second image came along.
  int32_t SetShadowMap(int32_t light, MovenaGL::MGLImageObject *depth, const ShadowMapInfo *info,
                       MovenaGL::MGLImageObject *second) override {
    calls.push_back("shadow " + std::to_string(light) + " " + Number(info->zPersFar) + (second != nullptr ? " second" : ""));
    return S3DRenderParameterContext::SetShadowMap(light, depth, info, second);
  }
  // The colour is noted as an unsigned decimal number. Unlike the setters above, this one does not
  // pass its values on to the parameter context.
  int32_t SetFog(uint32_t colour, double fogNear, double fogFar) override {
    calls.push_back("fog " + std::to_string(colour) + " " + Number(fogNear) + " " + Number(fogFar));
    return 0;
  }
  int32_t EnableFog(bool enable) override {
    calls.push_back(std::string("fog ") + (enable ? "on" : "off"));
    return 0;
  }
  // Returns 0, which the begin native is expected to report to the script as true. End3DRenderer
  // returns 2 so that the opposite case, an engine refusal reported as false, is covered too.
  int32_t Begin3DRenderer(uint64_t flags) override {
    calls.push_back("begin " + std::to_string(flags));
    return 0;
  }
  int32_t End3DRenderer(uint64_t flags) override {
    calls.push_back("end " + std::to_string(flags));
    return 2;
  }
  MovenaGL::S3DRenderDevice *GetRenderDeviceObject() override { return device; }
  // The environment map reads back as this image.
  MovenaGL::MGLImageObject *environment = nullptr;
  // Feature 1 is answered with the image pointer itself, not with the image's contents, so out
  // needs room for one pointer. Other features go to the parameter context.
  int32_t GetOptionalFeature(int32_t feature, int32_t param, void *out, uint64_t size) override {
    if (feature != 1) return S3DRenderParameterContext::GetOptionalFeature(feature, param, out, size);
    std::memcpy(out, &environment, sizeof(environment));
    return 0;
  }
};

class SorvathRenderContextNatives : public ::testing::Test {
 protected:
  // The order of these members matters: the initialiser of self calls rig.Wrap with the address of
  // engine, so both have to be declared before it. Each test gets a fresh set.
  NativeRig rig;
  RecordingRenderContext engine;
  // The wrapper that stands for "this" in the calls. The cast settles through which base the
  // engine object becomes the SObject pointer that Wrap takes.
  Sorvath::LObject *self = rig.Wrap(static_cast<MovenaGL::MGLPaintContextInterface *>(&engine));

  // An empty list gives an empty string, so a check made when nothing was noted compares text and
  // does not call back() on an empty vector.
  std::string Last() const { return engine.calls.empty() ? "" : engine.calls.back(); }
};

TEST_F(SorvathRenderContextNatives, EachNativeHandsItsArgumentsOver) {
  int32_t rect[4] = {1, 2, 3, 4};
  float screen[3] = {160, 120, 300};
  double matrix[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  double vector[3] = {4, 5, 6};
  Light lights[2] = {};
  lights[0].typeLight = 2;
  lights[1].typeLight = 1;
  ShadowMapInfo info{};
  info.zPersFar = 50;
  Sorvath::LObject *image = rig.Construct(U"RuxalTez4_Image_<init>");
  using R = NativeRig;
  // One native call per row. The words leave out "this", which the loop puts in front.
  struct Row {
    const char *what;
    std::u32string_view native;
    std::vector<uint64_t> words;  // after this
    std::string call;              // the last call noted; "" for none
    int64_t result;                // booleans 0/1; -2: none looked at
  };
  // The byte lengths match the records: 16 for four ints, 72 for nine doubles, 128 for two lights
  // of 64 bytes, 120 for a shadow record. "screen", "camera" and "clip" are noted by the base
  // recorder, as the class above does not override those setters. The begin row passes
  // 0x100000001, or 4294967297, so flags cut to 32 bits would be noted as 1.
  const Row rows[] = {
      {"copy", U"RuxalTez4_RenderContext_copyBufferFrom", {R::Obj(self), 0, R::I(-5), 6, R::Obj(rig.Pointer(rect, 16))},
       "copy self 0 -5 6 1,2,3,4", 1},
      {"projection", U"RuxalTez4_RenderContext_setProjectionScreen", {R::Obj(rig.Pointer(screen, 12)), R::D(0.5), R::D(2)},
       "screen", 1},
      {"camera", U"RuxalTez4_RenderContext_setCamera", {R::Obj(rig.Pointer(matrix, 72)), R::Obj(rig.Pointer(vector, 24))},
       "camera", -2},
      {"parallax", U"RuxalTez4_RenderContext_setParallax", {R::D(1.5), R::D(0.25), R::D(-2)}, "parallax 1.5 0.25 -2", -2},
      {"clip", U"RuxalTez4_RenderContext_setZClipRange", {R::D(0.5), R::D(900)}, "clip", -2},
      {"lights", U"RuxalTez4_RenderContext_setLightEntries", {R::Obj(rig.Pointer(lights, 128)), 2}, "lights 2 2 1", -2},
      // A count past the array, a negative one or no array clear the lights instead.
      {"lights past the array", U"RuxalTez4_RenderContext_setLightEntries", {R::Obj(rig.Pointer(lights, 128)), 3},
       "lights 0", -2},
      {"negative lights", U"RuxalTez4_RenderContext_setLightEntries", {R::Obj(rig.Pointer(lights, 128)), R::I(-1)},
       "lights 0", -2},
      {"no lights", U"RuxalTez4_RenderContext_setLightEntries", {0, 2}, "lights 0", -2},
      {"shadow map", U"RuxalTez4_RenderContext_setShadowMap", {3, R::Obj(image), R::Obj(rig.Pointer(&info, 120)), 0},
       "shadow 3 50", -2},
      {"shadow map with its second", U"RuxalTez4_RenderContext_setShadowMap",
       {1, R::Obj(image), R::Obj(rig.Pointer(&info, 120)), R::Obj(image)}, "shadow 1 50 second", -2},
      {"fog", U"RuxalTez4_RenderContext_setFog", {R::I(0x80FF0000), R::D(1), R::D(2)}, "fog 2164195328 1 2", -2},
      {"fog on", U"RuxalTez4_RenderContext_enableFog", {1}, "fog on", -2},
      {"begin", U"RuxalTez4_RenderContext_begin3DRenderer", {R::I(0x100000001)}, "begin 4294967297", 1},
      {"end refused", U"RuxalTez4_RenderContext_end3DRenderer", {7}, "end 7", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // Without this, a native that reached nothing would be judged by the call noted for the row
    // before.
    engine.calls.clear();
    std::vector<uint64_t> words{R::Obj(self)};
    words.insert(words.end(), row.words.begin(), row.words.end());
    ASSERT_TRUE(rig.Call(row.native, words));
    EXPECT_FALSE(rig.Raised());
    EXPECT_EQ(Last(), row.call);
    // Skipped for -2, because the result slot is not looked at for those natives.
    if (row.result != -2) {
      EXPECT_EQ(rig.Integer(), row.result);
    }
  }
  // What the parameter context kept comes back through the reading natives.
  float screenOut[3] = {};
  double scale = 0, aspect = 0;
  // Depends on the projection row above having run: the context still holds its three screen
  // values, scale 0.5 and aspect 2. The natives write through the pointers straight into these
  // locals.
  rig.Call(U"RuxalTez4_RenderContext_getProjectionScreen", {R::Obj(self), R::Obj(rig.Pointer(screenOut, 12)),
                                                            R::Obj(rig.Pointer(&scale, 8)), R::Obj(rig.Pointer(&aspect, 8))});
  EXPECT_EQ(std::vector<float>(screenOut, screenOut + 3), std::vector<float>(screen, screen + 3));
  EXPECT_EQ(scale, 0.5);
  EXPECT_EQ(aspect, 2.0);
  double matrixOut[9] = {}, vectorOut[3] = {};
  rig.Call(U"RuxalTez4_RenderContext_getCamera", {R::Obj(self), R::Obj(rig.Pointer(matrixOut, 72)), R::Obj(rig.Pointer(vectorOut, 24))});
  // Compared byte by byte, so a transposed matrix or a changed sign on a zero would fail as well
  // as a wrong value.
  EXPECT_EQ(std::memcmp(matrixOut, matrix, sizeof(matrix)), 0);
  EXPECT_EQ(std::memcmp(vectorOut, vector, sizeof(vector)), 0);
  rig.Call(U"RuxalTez4_RenderContext_getParallax", {R::Obj(self)});
  // Of the three values set by the parallax row, 1.5, 0.25 and -2, the native's return value is
  // the first.
  EXPECT_EQ(rig.Double(), 1.5);
  double centre[3] = {1, 2, 3};
  // The centre goes in as three doubles, 24 bytes. The checks after the call look at what the
  // recorder stored, so they show that both centre and radius arrived.
  rig.Call(U"RuxalTez4_RenderContext_isSphereIntoView", {R::Obj(self), R::Obj(rig.Pointer(centre, 24)), R::D(4)});
  EXPECT_EQ(rig.Integer(), 1);
  EXPECT_EQ(engine.sphereRadius, 4.0);
  EXPECT_EQ(engine.sphereCentre[2], 3.0f);
  // The automatic view comes back as -1, not as its 32 bits.
  rig.Call(U"RuxalTez4_RenderContext_currentParallaxView", {R::Obj(self)});
  // If the 32 bits were widened without their sign, the result would read 4294967295.
  EXPECT_EQ(rig.Integer(), -1);
}

// Short records, a missing source or image: the exception, and the engine is not reached.
TEST_F(SorvathRenderContextNatives, MissingRecordsAndObjectsRaiseBeforeTheEngine) {
  int32_t rect[4] = {};
  double bytes[9] = {};
  Sorvath::LObject *image = rig.Construct(U"RuxalTez4_Image_<init>");
  using R = NativeRig;
  struct Row {
    const char *what;
    std::u32string_view native;
    std::vector<uint64_t> words;
  };
  // The memory behind the pointers is real and the stated length is what falls short: 15 of 16
  // bytes, 11 of 12, 71 of 72, 23 of 24, 16 of 24 and 72 of 120. In the camera vector row the
  // matrix has its full length, so the second pointer must be checked as well. Some rows stop at
  // the argument that is refused.
  const Row rows[] = {
      {"no source", U"RuxalTez4_RenderContext_copyBufferFrom", {0, 0, 0, 0, R::Obj(rig.Pointer(rect, 16))}},
      {"an image as source", U"RuxalTez4_RenderContext_copyBufferFrom", {R::Obj(image), 0, 0, 0, R::Obj(rig.Pointer(rect, 16))}},
      {"a short rectangle", U"RuxalTez4_RenderContext_copyBufferFrom", {R::Obj(self), 0, 0, 0, R::Obj(rig.Pointer(rect, 15))}},
      {"a short screen", U"RuxalTez4_RenderContext_setProjectionScreen", {R::Obj(rig.Pointer(bytes, 11))}},
      {"a short camera", U"RuxalTez4_RenderContext_setCamera", {R::Obj(rig.Pointer(bytes, 71)), R::Obj(rig.Pointer(bytes, 24))}},
      {"a short camera vector", U"RuxalTez4_RenderContext_getCamera", {R::Obj(rig.Pointer(bytes, 72)), R::Obj(rig.Pointer(bytes, 23))}},
      {"a short look-at", U"RuxalTez4_RenderContext_setCameraAngleVector",
       {R::Obj(rig.Pointer(bytes, 24)), R::Obj(rig.Pointer(bytes, 24)), R::Obj(rig.Pointer(bytes, 16))}},
      {"no depth image", U"RuxalTez4_RenderContext_setShadowMap", {0, 0, R::Obj(rig.Pointer(bytes, 72))}},
      {"a short shadow record", U"RuxalTez4_RenderContext_setShadowMap", {0, R::Obj(image), R::Obj(rig.Pointer(bytes, 72))}},
      {"no array", U"RuxalTez4_RenderContext_attachMultiTargetImages", {R::Obj(image)}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    engine.calls.clear();
    std::vector<uint64_t> words{R::Obj(self)};
    words.insert(words.end(), row.words.begin(), row.words.end());
    // Call returns false for an unknown name before it resets the caught exception. Without this
    // assertion, a misspelt name could pass on the exception left by the previous row.
    ASSERT_TRUE(rig.Call(row.native, words));
    EXPECT_TRUE(rig.Raised());
    // The exception alone is not enough: a native that called the engine first and raised
    // afterwards would fail here.
    EXPECT_TRUE(engine.calls.empty()) << Last();
  }
  // Not a render context at all.
  rig.Call(U"RuxalTez4_RenderContext_begin3DRenderer", {NativeRig::Obj(image), 0});
  EXPECT_TRUE(rig.Raised());
}

TEST_F(SorvathRenderContextNatives, TheDeviceComesBackAsAReferenceOrNull) {
  rig.Call(U"RuxalTez4_RenderContext_getRenderDeviceObject", {NativeRig::Obj(self), 0});
  // A null result could also come from a raised exception, because Call clears the result first.
  // This check tells the two apart.
  EXPECT_FALSE(rig.Raised());
  EXPECT_EQ(rig.Result(), nullptr);
  MovenaGL::MGLSoftwareRenderDevice device;
  engine.device = &device;
  rig.Call(U"RuxalTez4_RenderContext_getRenderDeviceObject", {NativeRig::Obj(self), 0});
  // Compares addresses: the script's object has to refer to the test's own device, not to a copy.
  EXPECT_EQ(rig.ResultAs<MovenaGL::S3DRenderDevice>(), &device);
}

// Additional targets: null elements stay null and come back so; an empty array detaches all.
TEST_F(SorvathRenderContextNatives, MultiTargetsKeepTheirPlacesAndComeBackAsImages) {
  Sorvath::LObject *image = rig.Construct(U"RuxalTez4_Image_<init>");
  // Adopt takes over the reference that comes with new. The raw pointer list is valid as long as
  // array lives.
  auto array = Sorvath::LObjPtr::Adopt(new Sorvath::LArrayObj(rig.vm().m_pArrayClass));
  auto *list = static_cast<Sorvath::LArrayObj *>(array.Get());
  list->Add(image, nullptr);
  list->Add(nullptr, nullptr);
  list->Add(self, nullptr);  // no image: passed as null
  rig.Call(U"RuxalTez4_RenderContext_attachMultiTargetImages", {NativeRig::Obj(self), NativeRig::Obj(list)});
  EXPECT_EQ(rig.Integer(), 1);
  // All three places are still there. Dropping the nulls would move later images to a lower target
  // index.
  EXPECT_EQ(Last(), "targets 3 image null null");
  rig.Call(U"RuxalTez4_RenderContext_getMultiTargetImages", {NativeRig::Obj(self)});
  // Borrowed from the context's result slot, which the next Call resets. That is why got is
  // fetched again after the second read below.
  auto *got = dynamic_cast<Sorvath::LArrayObj *>(rig.Result());
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->GetElementCount(), 3u);
  EXPECT_NE(Sorvath::GetEngineObjectAs<MovenaGL::MGLImageObject>(got->GetNativeObjectAt(0)), nullptr);
  // GetElementAt hands over a reference, so the result is adopted to release it, even where null
  // is expected.
  EXPECT_EQ(Sorvath::LObjPtr::Adopt(got->GetElementAt(1)).Get(), nullptr);
  // Emptying the list must still lead to an engine call with count 0, and the read after it gives
  // an empty array, not null.
  list->RemoveAll();
  rig.Call(U"RuxalTez4_RenderContext_attachMultiTargetImages", {NativeRig::Obj(self), NativeRig::Obj(list)});
  EXPECT_EQ(Last(), "targets 0");
  rig.Call(U"RuxalTez4_RenderContext_getMultiTargetImages", {NativeRig::Obj(self)});
  got = dynamic_cast<Sorvath::LArrayObj *>(rig.Result());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->GetElementCount(), 0u);
}

// The image an environment map reads back as is the structure's to keep, past the call.
TEST_F(SorvathRenderContextNatives, AnEnvironmentMapComesBackAsAnImageTheStructureKeeps) {
  MovenaGL::MGLImage image;
  engine.environment = &image;
  auto structure = Sorvath::LObjPtr::Adopt(new Sorvath::LMapObj(rig.vm().m_pMapClass));
  // The second round replaces the element stored by the first. A reference leaked by the native
  // would show in the count checked below, as 3 instead of 2.
  for (int i = 0; i < 2; ++i) {
    rig.Call(U"RuxalTez4_RenderBuffer_getOptionalFeature", {NativeRig::Obj(self), 1, 0, 0, 0, NativeRig::Obj(structure.Get())});
    EXPECT_EQ(rig.Integer(), 1);
  }
  Sorvath::LObjPtr element = Sorvath::LObjPtr::Adopt(structure->GetElementAs(U"image"));
  ASSERT_TRUE(element);
  EXPECT_EQ(element->GetRefCount(), 2);  // the structure's and ours
  auto *wrapper = dynamic_cast<Sorvath::LNativeObj *>(element.Get());
  ASSERT_NE(wrapper, nullptr);
  // The wrapper must refer to the test's image itself, so the address is compared.
  EXPECT_EQ(Sorvath::GetEngineObjectAs<MovenaGL::MGLImageObject>(wrapper->GetNativeObject()), &image);
}

// The shadow camera of a light straight down, and of a light type that has none.
TEST_F(SorvathRenderContextNatives, ShadowMappingInfoPlacesTheLightCamera) {
  ShadowMapInfo info{};
  Light light{};
  light.typeLight = 2;
  light.vecDirection[1] = -1;
  double target[3] = {0, 0, 0};
  int32_t size[2] = {256, 128};
  using R = NativeRig;
  // The lambda captures by reference and the pointers do not copy, so changes made to light
  // between two calls are seen by the second one.
  auto setInfo = [&](double precision) {
    rig.Call(U"RuxalTez4_ShadowMapInfo_setShadowMappingInfo",
             {R::Obj(rig.Pointer(&info, 120)), R::Obj(self), R::Obj(rig.Pointer(&light, 64)), R::Obj(rig.Pointer(target, 24)),
              R::Obj(rig.Pointer(size, 8)), R::D(100), R::D(50), R::D(2), R::D(1), R::D(500), R::D(precision), R::D(0),
              R::D(0), R::D(0)});
  };
  setInfo(-3);
  EXPECT_EQ(rig.Integer(), 1);
  // 0.125 is 2 to the power of -3, the precision passed in.
  EXPECT_EQ(info.fpFixErrorGap, 0.125f);
  EXPECT_EQ(info.fpVarErrorGap, 1.0f);
  EXPECT_EQ(info.zPersScreen, 0.0f);
  EXPECT_EQ(info.zPersScale, 0.5f);
  // The target is the origin and the rays run along (0, -1, 0), so going 50 back against them
  // gives (0, 50, 0).
  EXPECT_EQ(info.vLight[1], 50.0f);  // zDistance back against the rays
  double camera[9] = {};
  rig.Call(U"RuxalTez4_ShadowMapInfo_getCameraMatrix", {R::Obj(rig.Pointer(&info, 120)), R::Obj(rig.Pointer(camera, 72))});
  // Row by row. Multiplying the ray (0, -1, 0) by this matrix gives (0, 0, 1), so depth in the
  // light's view grows along the rays.
  const double rows[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(camera[i], rows[i], 1e-6) << i;
  // Element 5 is the second row's third column, the one nonzero value of that row.
  EXPECT_NEAR(engine.camera[5], 1.0, 1e-9);  // the context got the same camera
  // Type 1 has no camera: the record is zero and the context keeps its camera.
  engine.calls.clear();
  light.typeLight = 1;
  setInfo(0);
  EXPECT_EQ(rig.Integer(), 0);
  const ShadowMapInfo zero{};
  // The record still held the first light's values, so equal bytes show that it was cleared and
  // not just left unwritten.
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof(info)), 0);
  EXPECT_TRUE(engine.calls.empty());
  rig.Call(U"RuxalTez4_ShadowMapInfo_getCameraMatrix", {R::Obj(rig.Pointer(&info, 120)), R::Obj(rig.Pointer(camera, 72))});
  // A record of zeros has no inverse. The native gives zeros in place of a division by zero, and
  // it overwrites the camera left in the array from before.
  for (double value : camera) EXPECT_EQ(value, 0.0);
  // One byte short of the record: the exception.
  rig.Call(U"RuxalTez4_ShadowMapInfo_getCameraMatrix", {R::Obj(rig.Pointer(&info, 119)), R::Obj(rig.Pointer(camera, 72))});
  EXPECT_TRUE(rig.Raised());
}

// The camera matrix of any record is the inverse of the matrix whose columns are its axes:
// checked by the product, for axes that are neither unit nor at right angles.
TEST_F(SorvathRenderContextNatives, TheCameraMatrixInvertsTheRecordsAxes) {
  ShadowMapInfo info{};
  // As columns these axes have determinant 25, so an inverse exists. Its first row is (12, 1, -3)
  // / 25, or 0.48, 0.04, -0.12: times x it gives 1, times y and r it gives 0. A plain transpose,
  // which would do for unit axes at right angles, gives 5 for x times x.
  const float x[3] = {2, 1, 0}, y[3] = {0, 3, 1}, r[3] = {1, 0, 4};
  for (int i = 0; i < 3; ++i) {
    info.vAxisX[i] = x[i];
    info.vAxisY[i] = y[i];
    info.vRay[i] = r[i];
  }
  double camera[9] = {};
  rig.Call(U"RuxalTez4_ShadowMapInfo_getCameraMatrix",
           {NativeRig::Obj(rig.Pointer(&info, 120)), NativeRig::Obj(rig.Pointer(camera, 72))});
  ASSERT_FALSE(rig.Raised());
  const float *columns[3] = {x, y, r};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += camera[row * 3 + k] * columns[column][k];
      // The small whole numbers are exact as floats, so the tight tolerance leaves room for little
      // more than rounding in double arithmetic.
      EXPECT_NEAR(sum, row == column ? 1.0 : 0.0, 1e-12) << row << "," << column;
    }
  }
}

// From a whole program: the light records, a look-at camera, and images the context keeps.
TEST(SorvathRenderContext, AProgramSetsItsCameraAndLights) {
  // The program drops its own references to depth and targets after attaching them, so reading a
  // width of 4 from back[0] shows that the context kept the image alive. The last call passes a
  // null depth image and catches the exception, which lets the program still end with exit code 0.
  const auto ran = sorvath_image_test::RunWithPackage(
      "void out(String s) { Console.print(s + \" \"); }"
      "RuxalTez4.SoftwareRenderDevice dev = new RuxalTez4.SoftwareRenderDevice();"
      "RuxalTez4.RenderContext rc = dev.newRenderer();"
      "double* target = new double[3]; double* view = new double[3]; double* top = new double[3];"
      "view[2] = -10.0; top[1] = 1;"
      "rc.setCameraAngleVector(target, view, top);"
      "double* m = new double[9]; double* v = new double[3]; rc.getCamera(m, v);"
      "out(\"\" + m[0] + \",\" + m[4] + \",\" + m[8] + \" \" + v[2]);"
      "RuxalTez4.RenderContext.Light* lights = new RuxalTez4.RenderContext.Light[2];"
      "lights[0].typeLight = RuxalTez4.RenderContext.lightTypeVector; lights[0].vecDirection.y = -1;"
      "rc.setLightEntries(lights, 2);"
      "RuxalTez4.Image depth = new RuxalTez4.Image(); depth.createImage(4, 4, RuxalTez4.Image.formatARGB, 32);"
      "RuxalTez4.ShadowMapInfo* info = new RuxalTez4.ShadowMapInfo[1];"
      "RuxalTez4.Image[] targets = new Array<RuxalTez4.Image>(); targets.add(depth);"
      "out(\"\" + rc.attachMultiTargetImages(targets));"
      "int* size = new int[2]; size[0] = 4; size[1] = 4;"
      "out(\"\" + info.setShadowMappingInfo(rc, lights, target, size, 10, 50, 1, 1, 100, 0, 0));"
      "rc.setShadowMap(0, depth, info); depth = null; targets = null;"
      "RuxalTez4.Image[] back = rc.getMultiTargetImages(); out(\"\" + back[0].getImageWidth());"
      "out(\"\" + rc.currentParallaxView() + \" \" + (rc.getRenderDeviceObject() != null));"
      "try { rc.setShadowMap(0, null, info); } catch (Exception e) { out(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // In order: the camera's diagonal and the view position's z of -10, the results of attaching the
  // targets and of computing the shadow record, the image width, the automatic view with the
  // device check, and the name of the caught exception.
  EXPECT_EQ(ran.out, "-1.,-1.,1. -10. 1 1 4 -1 1 NullPointerException ");
}

}  // namespace
}  // namespace sorvath_render_test

