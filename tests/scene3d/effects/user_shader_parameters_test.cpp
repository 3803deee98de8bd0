// The parameters a shader's uniform declarations give a controller, and what goes to the
// render context before an item draws with the shader: values, the timer, array packing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "system/object/s_smart_object.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/render/s3d_shader_value.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/resource/s3d_user_shader.h"
#include "scene3d/composer/shaders/s3d_user_shader_serializer.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/effects/effect_fakes.h"
#include "tests/scene3d/scene_test_support.h"

namespace {

using MovenaGL::S3DUserShaderSerializer;
using C = MovenaGL::S3DSceneComposer;

// A controller with two fixed parameters before the generated ones, as the user shader's.
class TwoFixed : public C::Controller {
 public:
  // These take indices 0 and 1. Their number must agree with the 2 given to the fixture's
  // serializer, which is where it starts counting its records.
  TwoFixed() : Controller(L"two_fixed") {
    AppendParameter({L"a", C::typeScalar, 0, L"a", nullptr, 0, 1});
    AppendParameter({L"b", C::typeScalar, 0, L"b", nullptr, 0, 1});
  }
};

// One uniform call as the context received it. The values are copied out, since the data pointer
// belongs to the caller and need not outlive the call. A texture leaves both vectors empty.
struct Upload {
  std::wstring name;
  uint32_t kind;
  uint64_t count;
  std::vector<float> floats;
  std::vector<int32_t> ints;
};

// Stands in for a render context: it draws nothing and records the attached programs and the
// uniform calls in order, across all draws of a test.
class UniformContext : public scene_test::FrameContext {
 public:
  std::vector<Upload> uploads;
  std::vector<MovenaGL::S3DCustomShader *> attached;
  int32_t AttachCustomShader(MovenaGL::S3DCustomShader *shader) override {
    attached.push_back(shader);
    return 0;
  }
  // The element size is in bytes, so a float kind holds size / 4 floats: a vec3 with count 3 is 36
  // bytes and gives 9. Ints are picked out first, and the kinds below uniformTexture that remain
  // are read as floats. From uniformTexture on, the data is not touched, as it is no array of
  // numbers.
  int32_t SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data, uint64_t count) override {
    Upload u{name, kind, count, {}, {}};
    const uint64_t size = MovenaGL::ShaderValueElementSize(kind) * count;
    if (kind == MovenaGL::uniformInt) {
      u.ints.assign(static_cast<const int32_t *>(data), static_cast<const int32_t *>(data) + count);
    } else if (kind < MovenaGL::uniformTexture) {
      u.floats.assign(static_cast<const float *>(data), static_cast<const float *>(data) + size / sizeof(float));
    }
    uploads.push_back(u);
    return 0;
  }
  // Gives the first upload of that name, so after a second draw it still shows the first draw's
  // values. The pointer goes into the vector and may dangle after the next upload.
  const Upload *Find(const wchar_t *name) const {
    for (const Upload &u : uploads)
      if (u.name == name) return &u;
    return nullptr;
  }
};

// A program that can be registered with a device by name, so a test can draw without compiling
// anything.
class ProgramStub : public effects_test::FakeEffect<MovenaGL::S3DShaderParameterInterface> {};

// A program whose compiler said why it failed.
class BrokenProgram : public ProgramStub {
 public:
  const SSystem::SString &GetInfoLog() const override { return log_; }
  const SSystem::SString &GetFailedSource() const override { return source_; }

 private:
  SSystem::SString log_{L"0:3: syntax error\n"};
  SSystem::SString source_{L"void main() {\n"};
};

// Runs every build on the spot, and every compile fails.
class FailingDevice : public scene_test::FrameDevice {
 public:
  int builds = 0;
  // Execute and OnEnd run before this returns, so the outcome of a compile is already known within
  // the draw that asked for it. The count shows whether a later draw starts another build.
  int32_t Procedure(SSystem::SProcedure *procedure, int32_t) override {
    ++builds;
    procedure->Execute();
    procedure->OnEnd();
    return 0;
  }
  MovenaGL::S3DCustomShader *CreateCustomShader(int32_t) override { return new BrokenProgram; }
  // Any result but 0 counts as a failure here; the reasons are then read from the BrokenProgram
  // that CreateCustomShader made.
  int32_t CompileCustomShader(MovenaGL::S3DCustomShader *, const ShaderDescriptor *,
                              MovenaGL::MGLCompileListener *) override {
    return 1;
  }
};

// Keeps trace texts apart from the messages that the base class records, so a test can tell the
// short report from the log and source that go with it.
class TracingComposer : public composer_test::RecordingComposer {
 public:
  using composer_test::RecordingComposer::RecordingComposer;
  std::vector<std::string> traces;
  void TraceMessage(const wchar_t *message) override { traces.push_back(composer_test::Utf8(SSystem::SString(message))); }
};

// Eight declarations that give ten parameters, because "p" is an array of three. The second enum
// has a number but no name, "tint" has a default whose fourth component is 0, and "m2" is of a
// kind that gets a parameter but no upload.
const char kDeclarations[] =
    "<shader><uniforms>"
    "<uniform type=\"float\" name=\"gain\" sub_type=\"timer\"><name>Gain</name><desc>how much</desc>"
    "<default>0.5</default></uniform>"
    "<uniform type=\"vec4\" name=\"tint\"><default>0.2 0.4 0.6 0</default></uniform>"
    "<uniform type=\"vec3\" name=\"p\" count=\"3\"/>"
    "<uniform type=\"int\" name=\"quality\"><selector><enum name=\"low\" num=\"0\"/><enum num=\"2\"/>"
    "<enum name=\"high\" num=\"4\"/></selector></uniform>"
    "<uniform type=\"float\" name=\"level\"><range min=\"-2\" max=\"3\"/></uniform>"
    "<uniform type=\"vec3\" name=\"colour\" sub_type=\"color\"/>"
    "<uniform type=\"mat2\" name=\"m2\"/>"
    "<uniform type=\"sampler\" name=\"tex\"/>"
    "</uniforms></shader>";

class UserShaderParameters : public scene_test::SceneTest {
 protected:
  // The holder owns the context from AttachContext on; the raw pointer is kept only to look at
  // what was recorded. The context must know the device, since the programs are looked up in the
  // device's table.
  void SetUp() override {
    scene_test::SceneTest::SetUp();
    context = new UniformContext;
    holder.AttachContext(context);
    context->device = &device;
  }
  // Builds the shader resource straight from XML, without a composer loading it. The default name
  // is the one under which the tests register their programs.
  std::unique_ptr<C::UserShader> Shader(const std::string &xml, const wchar_t *name = L"w") {
    auto shader = std::make_unique<C::UserShader>();
    shader->name = SSystem::SString(name);
    SSystem::SXMLDocument document;
    shader->ReadDescription(composer_test::FirstElement(document, xml));
    return shader;
  }
  // The key as UTF-8, so that a mismatch prints readably; an index without a descriptor gives an
  // empty string.
  std::string Key(int64_t index) {
    const C::ParameterDescriptor *d = owner.GetParameterDescriptor(index);
    return d != nullptr ? composer_test::Utf8(SSystem::SString(d->key)) : "";
  }

  TracingComposer composer{nullptr};
  TwoFixed owner;
  // The 2 is the index of the first generated parameter, so RecordAt(2) is the serializer's first
  // record.
  S3DUserShaderSerializer serializer{2};
  // Declared before the holder and so destroyed after it: the context points at this device for as
  // long as it lives.
  scene_test::FrameDevice device;
  MovenaGL::S3DRenderContext holder;
  UniformContext *context = nullptr;  // owned by the holder
};

TEST_F(UserShaderParameters, DeclarationsBecomeKeyedParametersWithTheirKindsAndTexts) {
  auto shader = Shader(kDeclarations);
  serializer.BuildParameters(owner, &composer, L"w", shader.get(), C::attrCategory1, true);
  // Two fixed parameters and ten generated ones.
  ASSERT_EQ(owner.GetParameterCount(), 12u);
  struct Row {
    const char *key;
    int32_t kind;
    uint32_t attributes;
  };
  // An element of an array gets a key of its own form, with "ufeid" in front and its index at the
  // end. In the attributes each row has 0x1000; the range adds 0x40, the selector 0xc and the
  // sampler 0x4.
  const Row rows[] = {
      {"ufid_gain", C::typeScalar, 0x1000},      {"ufid_tint", C::typeVector4, 0x1000},
      {"ufeid_p_0", C::typePosition, 0x1000},    {"ufeid_p_1", C::typePosition, 0x1000},
      {"ufeid_p_2", C::typePosition, 0x1000},    {"ufid_quality", C::typeSelector, 0x100c},
      {"ufid_level", C::typeScalar, 0x1040},     {"ufid_colour", C::typeColor, 0x1000},
      {"ufid_m2", C::typeMatrix, 0x1000},        {"ufid_tex", C::typeSelector, 0x1004},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const C::ParameterDescriptor *d = owner.GetParameterDescriptor(static_cast<int64_t>(i + 2));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Key(static_cast<int64_t>(i + 2)), rows[i].key);
    EXPECT_EQ(static_cast<int32_t>(d->type), rows[i].kind) << rows[i].key;
    EXPECT_EQ(d->attributes, rows[i].attributes) << rows[i].key;
  }
  EXPECT_EQ(owner.GetParameterDescriptor(8)->rangeMin, -2);
  EXPECT_EQ(owner.GetParameterDescriptor(8)->rangeMax, 3);
  // One entry for each declaration: the number of its first record, counted without the two fixed
  // parameters. "p" starts at 2 and takes three records, so "quality" follows at 5.
  EXPECT_EQ(serializer.GetUniformMap(), (std::vector<uint64_t>{0, 1, 2, 5, 6, 7, 8, 9}));
  // RecordAt takes the parameter index, not the record number: 6 less the two fixed ones is record
  // 4, the third element of "p".
  EXPECT_EQ(serializer.RecordAt(6)->uniformName, L"p[2]");
  EXPECT_EQ(serializer.RecordAt(9)->value[0], 1.0);  // a colour starts white

  // The texts stay with the records after the resource goes.
  shader.reset();
  EXPECT_STREQ(owner.GetParameterDescriptor(2)->friendlyName, L"Gain");
  EXPECT_STREQ(owner.GetParameterDescriptor(2)->description, L"how much");
  // Without a <name> the uniform's own name is shown; without a <desc> the description stays null.
  EXPECT_STREQ(owner.GetParameterDescriptor(3)->friendlyName, L"tint");
  EXPECT_EQ(owner.GetParameterDescriptor(3)->description, nullptr);
}

TEST_F(UserShaderParameters, ValuesAreUploadedWithTheTimeAddedAndArraysPackedInOneCall) {
  auto shader = Shader(kDeclarations);
  auto *program = new ProgramStub;
  // Registered before the draw, so the serializer finds a program under the shader's name and has
  // nothing to compile.
  device.RegisterCustomShader(L"w", program);
  serializer.BuildParameters(owner, &composer, L"w", shader.get(), C::attrCategory1, true);
  serializer.RecordAt(4)->value[0] = 7;  // p[0].x
  serializer.SetTime(2.0);
  serializer.ApplyToRenderContext(context, &composer);
  ASSERT_EQ(context->attached, (std::vector<MovenaGL::S3DCustomShader *>{program}));

  const Upload *gain = context->Find(L"gain");
  ASSERT_NE(gain, nullptr);
  // The timer uniform is sent as its value plus the time, 0.5 + 2.0; the record itself is only the
  // offset.
  EXPECT_EQ(gain->floats, (std::vector<float>{2.5f}));
  const Upload *tint = context->Find(L"tint");
  ASSERT_NE(tint, nullptr);
  // The declared default ends in 0, yet the fourth component goes out as 1.
  EXPECT_EQ(tint->floats, (std::vector<float>{0.2f, 0.4f, 0.6f, 1.0f}));
  const Upload *p = context->Find(L"p");
  ASSERT_NE(p, nullptr);
  // The three records of "p" go out as one call with count 3 and nine floats in a row, under the
  // plain name and not as "p[0]" and so on.
  EXPECT_EQ(p->count, 3u);
  EXPECT_EQ(p->floats, (std::vector<float>{7, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(context->Find(L"m2"), nullptr);
  const Upload *tex = context->Find(L"tex");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->kind, MovenaGL::uniformTexture);
  // Eight declarations less "m2". The sampler is sent even though no texture has been named for
  // it.
  EXPECT_EQ(context->uploads.size(), 7u);

  // The second draw takes the same program; once it has left the device's table (a script's
  // removal by name, the device's release) the next draw takes the table's program again.
  serializer.ApplyToRenderContext(context, &composer);
  EXPECT_EQ(context->attached.size(), 2u);
  EXPECT_EQ(context->attached[1], program);
  auto *again = new ProgramStub;  // made first, so never at the deleted one's address
  ASSERT_TRUE(device.RemoveCustomShaderNamed(L"w"));
  device.RegisterCustomShader(L"w", again);
  serializer.ApplyToRenderContext(context, &composer);
  ASSERT_EQ(context->attached.size(), 3u);
  EXPECT_EQ(context->attached[2], again);
  EXPECT_TRUE(composer.messages.empty());
}

TEST_F(UserShaderParameters, ChoicesAreSetByNameOnly) {
  auto shader = Shader(kDeclarations);
  serializer.BuildParameters(owner, &composer, L"w", shader.get(), C::attrCategory1, true);
  const int64_t quality = owner.FindParameter(L"ufid_quality");
  serializer.SetParameterText(&composer, quality, L"high");
  EXPECT_EQ(serializer.RecordAt(quality)->GetInteger(), 4);
  // An unknown name and a null one both leave the value alone, so it is still 4 afterwards.
  serializer.SetParameterText(&composer, quality, L"medium");
  serializer.SetParameterText(&composer, quality, nullptr);
  EXPECT_EQ(serializer.RecordAt(quality)->GetInteger(), 4);
  SSystem::SStringArray choices;
  EXPECT_TRUE(serializer.ListParameterChoices(&composer, quality, choices));
  // The enum without a name cannot be chosen by text, so it is left out of the list and two of
  // three remain.
  ASSERT_EQ(choices.count, 2u);
  EXPECT_STREQ(choices.items[0]->GetWideCharArray(), L"low");
  EXPECT_STREQ(choices.items[1]->GetWideCharArray(), L"high");
  SSystem::SStringArray none;
  EXPECT_FALSE(serializer.ListParameterChoices(&composer, owner.FindParameter(L"ufid_gain"), none));
  serializer.SetParameterText(&composer, 999, L"high");  // past the records: ignored
}

// A texture is named by text; its object is looked up only when the name changes and a
// composer is given, so without one the old object stays beside the new name.
TEST_F(UserShaderParameters, ATextureIsLookedUpWhenItsNameChangesWithAComposer) {
  auto shader = Shader(kDeclarations);
  serializer.BuildParameters(owner, &composer, L"w", shader.get(), C::attrCategory1, true);
  auto *image = new MovenaGL::MGLImage();
  composer.GetResourceAssets().SetResource(
      L"img", new C::ResourceContainer(new SSystem::SSmartObject(static_cast<SSystem::SObject *>(image)), L"image",
                                       nullptr, nullptr, nullptr));
  const int64_t tex = owner.FindParameter(L"ufid_tex");
  // Kept for the whole test: setting a text changes the record in place and rebuilds nothing, so
  // the pointer stays good.
  const S3DUserShaderSerializer::ValueRecord *record = serializer.RecordAt(tex);
  ASSERT_NE(record, nullptr);
  serializer.SetParameterText(nullptr, tex, L"img");
  EXPECT_EQ(record->textureName, L"img");
  EXPECT_EQ(record->texture, nullptr);
  serializer.SetParameterText(&composer, tex, L"img");  // the same name: nothing is looked up
  EXPECT_EQ(record->texture, nullptr);
  // Besides finding nothing, this changes the stored name, which makes the next "img" a change
  // again and so brings about the lookup.
  serializer.SetParameterText(&composer, tex, L"missing");
  EXPECT_EQ(record->texture, nullptr);
  serializer.SetParameterText(&composer, tex, L"img");
  EXPECT_EQ(record->texture, static_cast<MovenaGL::MGLImageObject *>(image));
  serializer.SetParameterText(nullptr, tex, L"other");
  EXPECT_EQ(record->textureName, L"other");
  EXPECT_EQ(record->texture, static_cast<MovenaGL::MGLImageObject *>(image));
  // A null text takes away the name's effect and the object together, unlike a new name without a
  // composer, which leaves the object.
  serializer.SetParameterText(&composer, tex, nullptr);
  EXPECT_FALSE(record->hasTexture);
  EXPECT_EQ(record->texture, nullptr);
  SSystem::SStringArray ids;
  // For a sampler the choices are the ids of the images among the composer's assets, here the one
  // set above.
  EXPECT_TRUE(serializer.ListParameterChoices(&composer, tex, ids));
  ASSERT_EQ(ids.count, 1u);
  EXPECT_STREQ(ids.items[0]->GetWideCharArray(), L"img");
}

TEST_F(UserShaderParameters, ARebuildKeepsUnchangedUniformsAndADiscardStartsFromDefaults) {
  auto shader = Shader(
      "<shader><uniforms><uniform type=\"float\" name=\"a\"><default>1</default></uniform>"
      "<uniform type=\"float\" name=\"b\"><default>2</default></uniform></uniforms></shader>");
  serializer.BuildParameters(owner, &composer, L"w", shader.get(), C::attrCategory1, true);
  serializer.RecordAt(2)->value[0] = 10;
  serializer.RecordAt(3)->value[0] = 20;
  auto changed = Shader(
      "<shader><uniforms><uniform type=\"float\" name=\"a\"><default>1</default></uniform>"
      "<uniform type=\"float\" name=\"c\"><default>3</default></uniform></uniforms></shader>");
  serializer.BuildParameters(owner, &composer, L"w", changed.get(), C::attrCategory1, false);
  ASSERT_EQ(owner.GetParameterCount(), 4u);
  EXPECT_EQ(serializer.RecordAt(2)->value[0], 10);
  // "c" now stands where "b" stood but takes its own default 3, not the 20 left at that index: a
  // value is carried over only for a uniform that is still declared.
  EXPECT_EQ(serializer.RecordAt(3)->value[0], 3);
  EXPECT_EQ(Key(3), "ufid_c");
  // The last argument discards the old values, so "a" falls from 10 back to 1 although its
  // declaration did not change.
  serializer.BuildParameters(owner, &composer, L"w", changed.get(), C::attrCategory1, true);
  EXPECT_EQ(serializer.RecordAt(2)->value[0], 1);
  // Without a shader the generated parameters are all removed, and the controller's own two are
  // left untouched.
  serializer.BuildParameters(owner, &composer, L"w", nullptr, C::attrCategory1, true);
  EXPECT_EQ(owner.GetParameterCount(), 2u);
  EXPECT_EQ(serializer.GetRecordCount(), 0u);
}

TEST_F(UserShaderParameters, OversizedDeclarationsAreBounded) {
  const std::string longName(5000, 'n');
  auto shader = Shader("<shader><uniforms><uniform type=\"float\" name=\"" + longName +
                       "\"/><uniform type=\"vec3\" name=\"huge\" count=\"60000\"/>"
                       "<uniform type=\"vec3\" name=\"negative\" count=\"-4\"/></uniforms></shader>");
  serializer.BuildParameters(owner, &composer, L"w", shader.get(), C::attrCategory1, true);
  // The long name is cut to the limit and keeps its record. An array count that is too large or
  // negative drops the whole declaration instead of being clamped, so neither "huge" nor
  // "negative" gives a record.
  ASSERT_EQ(serializer.GetRecordCount(), 1u);
  EXPECT_EQ(serializer.RecordAt(2)->uniformName.size(), S3DUserShaderSerializer::kMaxNameLength);
  EXPECT_EQ(owner.GetParameterCount(), 3u);
}

TEST_F(UserShaderParameters, AFailedCompileIsReportedWithItsLogAndSourceOncePerDevice) {
  auto shader = Shader(kDeclarations);
  FailingDevice failing;
  context->device = &failing;
  serializer.BuildParameters(owner, &composer, L"w", shader.get(), C::attrCategory1, true);
  serializer.ApplyToRenderContext(context, &composer);
  serializer.ApplyToRenderContext(context, &composer);
  // Two draws but one build: the failure is remembered, so a broken shader is neither compiled nor
  // reported again on every frame.
  EXPECT_EQ(failing.builds, 1);
  EXPECT_EQ(composer.messages, (std::vector<std::string>{"failed to compile shader 'w'"}));
  EXPECT_EQ(composer.traces, (std::vector<std::string>{
                                 "\n--------error--------\n0:3: syntax error\n--------source--------\n"
                                 "void main() {\n--------end of source--------\n"}));
  // Each draw still attaches, with null for the program, and sends no uniforms, as there is no
  // program to take them.
  EXPECT_EQ(context->attached, (std::vector<MovenaGL::S3DCustomShader *>{nullptr, nullptr}));
  EXPECT_TRUE(context->uploads.empty());
  // The failing device is a local that dies before the fixture's members, so its release is
  // announced while it still exists and the context is pointed back at the fixture's device.
  failing.NotifyReleaseDevice();
  context->device = &device;
}

}  // namespace
