// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// A user shader's "uniforms" from arbitrary XML text: read into a shader resource, turned into
// a user-shader controller's parameters, every generated parameter set by text and read back,
// rebuilt keeping values, saved and restored by key, and uploaded through a device that hands
// out a registered program.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "scene3d/composer/parameter/s3d_keyed_value_list.h"
#include "scene3d/composer/resource/s3d_user_shader.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/shaders/s3d_user_shader_controller.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/movenagl/render/recording_context.h"
#include "tests/support/stub_render_device.h"

namespace {

using C = MovenaGL::S3DSceneComposer;

C *Composer() {
  static MovenaGL::S3DCompositionManager manager;
  static std::unique_ptr<C> composer(manager.CreateComposer());
  return composer.get();
}

// A program that takes every uniform.
class Program : public MovenaGL::S3DCustomShader {
 public:
  const SSystem::SString &GetInfoLog() const override { return empty_; }
  const SSystem::SString &GetFailedSource() const override { return empty_; }
  void DeclareUniform(const wchar_t *, uint32_t, uint64_t) override {}
  int64_t FindUniform(const wchar_t *) const override { return 0; }
  int32_t SetUniform(int64_t, uint32_t, const void *, uint64_t) override { return 0; }

 private:
  SSystem::SString empty_;
};

// Builds nothing: the shader "fuzz" is registered, so every resource of that name gets it.
class Device : public test_support::StubRenderDevice {
 public:
  int32_t Procedure(SSystem::SProcedure *procedure, int32_t) override {
    procedure->Execute();
    procedure->OnEnd();
    return 0;
  }
};

class Context : public render_test::RecordingContext {
 public:
  explicit Context(MovenaGL::S3DRenderDevice *device) : device_(device) {}
  MovenaGL::S3DRenderDevice *GetRenderDeviceObject() override { return device_; }

 private:
  MovenaGL::S3DRenderDevice *device_;
};

Device *FuzzDevice() {
  static Device *device = [] {
    auto *d = new Device;
    d->RegisterCustomShader(L"fuzz", new Program);
    return d;
  }();
  return device;
}

const wchar_t *const kTexts[] = {L"low", L"high", L"", L"0 0 0", L"1", L"tex", nullptr};

void Exercise(MovenaGL::S3DUserShaderController &u) {
  C *composer = Composer();
  const uint64_t count = u.GetParameterCount();
  // From the generated ones: a text at "shader_id" would rebuild for another resource.
  for (uint64_t i = u.GetFirstParameter(); i < count && i < 256; ++i) {
    const auto at = static_cast<int64_t>(i);
    u.SetStringValue(at, kTexts[i % (sizeof(kTexts) / sizeof(kTexts[0]))]);
    u.GetStringValue(at);
    u.SetVectorValue(at, C::Vector3{{255, 128, 0}});
    u.GetVectorValue(at);
    u.GetMatrixValue(at);
    u.SetRealValue(at, 0.5);
    u.SetIntegerValue(at, static_cast<int32_t>(i));
    double buffer[16] = {};
    const uint32_t size = u.GetValue(nullptr, 0, at);
    if (size <= sizeof(buffer)) {
      u.GetValue(buffer, size, at);
      u.SetValue(at, buffer, size);
    }
    SSystem::SStringArray choices;
    u.ListParameterChoices(composer, at, choices);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  SSystem::SXMLDocument document;
  document.ReadDocument(&file, &document, 1);
  C *composer = Composer();
  MovenaGL::S3DUserShaderController u;
  // Each top element is a shader; the second is built over the first without discarding.
  std::unique_ptr<C::UserShader> shaders[2];
  uint32_t built = 0;
  for (uint32_t i = 0; i < document.GetChildCount() && built < 2; ++i) {
    const SSystem::SXMLDocument *element = document.GetChildAt(i);
    if (element == nullptr || element->type != SSystem::SXMLDocument::xmlTag) continue;
    shaders[built] = std::make_unique<C::UserShader>();
    shaders[built]->name = SSystem::SString(L"fuzz");
    shaders[built]->ReadDescription(element);
    MovenaGL::S3DKeyedValueList kept;
    u.SaveParameterValues(u, kept);
    u.BuildParameters(u, composer, L"fuzz", shaders[built].get(), C::attrCategory1, built == 0);
    u.RestoreParameterValues(u, kept);
    Exercise(u);
    u.SetTime(1.5);
    Context context(FuzzDevice());
    u.ApplyToRenderContext(&context, composer);
    u.ApplyToRenderContext(&context, composer);
    ++built;
  }
  // Gone before the controller: its texts must not point into the resources.
  shaders[0].reset();
  shaders[1].reset();
  for (uint64_t i = 0; i < u.GetParameterCount(); ++i) {
    u.GetParameterFriendlyName(static_cast<int64_t>(i));
    u.GetParameterDescription(static_cast<int64_t>(i));
  }
  return 0;
}
