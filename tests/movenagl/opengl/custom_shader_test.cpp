// Building custom shaders by name: the device's table, the program-binary library and the
// compile, on a test device whose shader operations make a minimal program.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include <GLES3/gl32.h>

#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary_library.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "tools/gl_rig/gl_rig.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/lock_order_check.h"
#include "system/thread/system_locks.h"
#include "tests/system/log_capture.h"

namespace {

using namespace MovenaGL;
using Descriptor = S3DRenderDevice::ShaderDescriptor;

class TestProgram : public gltest::TestProgram {
 public:
  using gltest::TestProgram::TestProgram;
  ~TestProgram() override {
    // The GL objects go on the render thread, as the device's shader release does.
    MGLOpenGLContext *context = GetOwner();
    gltest::Lambda release([this] { ReleaseProgram(); });
    context->Procedure(&release, procedureSync);
  }
};

// A program made where a removed one lived: one slot of memory serves every such program, as
// an allocator hands a freed block to the next object of its size.
class SlotProgram : public TestProgram {
 public:
  using TestProgram::TestProgram;
  static void *operator new(size_t size) {
    EXPECT_LE(size, sizeof(slot));
    return slot;
  }
  static void operator delete(void *) {}
  alignas(std::max_align_t) static inline unsigned char slot[4096];
};

// The context's shader operations as far as these tests need them.
class TestDevice : public MGLOpenGLWindowProducer {
 public:
  S3DCustomShader *CreateCustomShader(int32_t) override {
    return slotPrograms ? new SlotProgram(this) : new TestProgram(this);
  }
  int32_t CompileCustomShader(S3DCustomShader *shader, const ShaderDescriptor *d, MGLCompileListener *l) override {
    ++compiles;
    auto *program = static_cast<TestProgram *>(shader);
    return program->CompileProgram(&d->pieces[Descriptor::stageVertex], 1, nullptr, 0,
                                   &d->pieces[Descriptor::stageFragment], 1, l);
  }
  int32_t LoadCustomShader(S3DCustomShader *shader, S3DShaderBinary *binary, MGLCompileListener *l) override {
    ++loads;
    return static_cast<TestProgram *>(shader)->LoadProgramBinary(binary, l);
  }
  int32_t SaveCustomShaderBinary(S3DShaderBinary *binary, S3DCustomShader *shader) override {
    return static_cast<TestProgram *>(shader)->SaveProgramBinary(binary);
  }
  int compiles = 0;
  int loads = 0;
  bool slotPrograms = false;
};

void ReadShader(Descriptor *descriptor, const std::string &inner) {
  std::string text = "<shader>" + inner + "</shader>";
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  SSystem::SXMLDocument document;
  ASSERT_EQ(document.ReadDocument(&file, nullptr, 1), 0);
  descriptor->ReadDescription(document.FindElement(SSystem::SXMLDocument::xmlTag, L"shader"));
}

const char *kShader =
    "<feature language='glsl'/>"
    "<vertex_shader><![CDATA[#version 300 es\nin vec2 a_pos;\nvoid main() { gl_Position = vec4(a_pos, 0.0, 1.0); }\n]]>"
    "</vertex_shader>"
    "<fragment_shader><![CDATA[#version 300 es\nprecision mediump float;\nuniform vec4 u_tint;\nout vec4 o;\n"
    "void main() { o = u_tint; }\n]]></fragment_shader>"
    "<uniforms><uniform type='vec4' name='u_tint'/><uniform type='float' name='u_absent'/></uniforms>";

class CustomShaders : public ::testing::Test {
 protected:
  void SetUp() override {
    gltest::EnsureSystemLocks();
    SDL_Init(SDL_INIT_VIDEO);
    window = new gltest::TestWindow;
    device = new TestDevice;
    device->AttachWindow(window);
    mglSetShaderBinaryLibrary(&library);
    ReadShader(&descriptor, kShader);
  }
  void TearDown() override {
    window->RunOnRenderThread([this] { device->DetachWindow(window); });
    delete device;
    delete window;
    mglSetShaderBinaryLibrary(nullptr);
    SDL_Quit();
  }
  gltest::KeptRenderDefaults keptDefaults;
  gltest::TestWindow *window = nullptr;
  TestDevice *device = nullptr;
  Descriptor descriptor;
  S3DShaderBinaryLibrary library;
};

TEST_F(CustomShaders, BuiltOnceThenFoundByName) {
  ruxal_test::LogCapture log;
  S3DCustomShader *first = device->BuildCustomShader(L"tint", &descriptor, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(device->BuildCustomShader(L"tint", &descriptor, nullptr, nullptr, nullptr), first);
  EXPECT_EQ(device->compiles, 1);
  EXPECT_EQ(device->GetCustomShaderAs(L"tint"), first);
  EXPECT_GE(first->FindUniform(L"u_tint"), 0);
  EXPECT_EQ(first->FindUniform(L"u_absent"), -1);  // not used by the program
  const std::vector<std::string> lines = log.Texts();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "compiling custom shader 'tint'..."), lines.end());
  // The linked program went into the library under its name, as a GL program binary.
  EXPECT_EQ(mglGetShaderBinaryLibrary()->FindBinary(L"tint", 1), 0);
  device->RemoveCustomShader(0, 100);
  EXPECT_EQ(device->GetCustomShaderCount(), 0u);
}

// The default shaders' names stay theirs: a game's build under one answers the default shader
// and never compiles the game's sources, also after the game removed the default from the table.
TEST_F(CustomShaders, ADefaultShadersNameAnswersTheDefaultShader) {
  for (int32_t kind = 0; kind < 3; ++kind) {
    const wchar_t *name = S3DRenderDevice::kDefaultShaderNames[kind];
    for (int round = 0; round < 2; ++round) {
      S3DCustomShader *built = device->BuildCustomShader(name, &descriptor, nullptr, nullptr, nullptr);
      ASSERT_NE(built, nullptr) << kind << " " << round;
      EXPECT_EQ(built, device->GetDefaultShader(kind)) << kind << " " << round;
      EXPECT_EQ(device->GetCustomShaderAs(name), built) << kind << " " << round;
      EXPECT_EQ(device->CreateEffectShader(name), built) << kind << " " << round;
      ASSERT_TRUE(device->RemoveCustomShaderNamed(name)) << kind;
    }
  }
  EXPECT_EQ(device->compiles, 0);
}

// Names are kept in UTF-16: one above U+FFFF is still found by its name, in the table and in
// the binary library, instead of being built and added again on every call.
TEST_F(CustomShaders, NamesAboveTheBasicPlaneAreFoundByTheirName) {
  const wchar_t *const name = L"w\U0001F30A";
  const uint32_t before = device->GetCustomShaderCount();
  S3DCustomShader *first = device->BuildCustomShader(name, &descriptor, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(device->BuildCustomShader(name, &descriptor, nullptr, nullptr, nullptr), first);
  EXPECT_EQ(device->GetCustomShaderAs(name), first);
  EXPECT_EQ(device->GetCustomShaderCount(), before + 1);
  EXPECT_EQ(device->compiles, 1);
  ASSERT_GE(library.FindBinary(name, 1), 0);
  // Removed from the table, it comes back from its binary without a compile.
  ASSERT_TRUE(device->RemoveCustomShaderNamed(name));
  ASSERT_NE(device->BuildCustomShader(name, &descriptor, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(device->compiles, 1);
  EXPECT_EQ(device->loads, 1);
}

TEST_F(CustomShaders, CachedBinaryIsLoadedWithoutCompiling) {
  ASSERT_NE(device->BuildCustomShader(L"tint", &descriptor, nullptr, nullptr, nullptr), nullptr);
  // The table also holds the default shader the probe built ("DEFAULT_NON_SHADING" sorts first).
  device->RemoveCustomShader(device->GetCustomShaderCount() - 1, 1);
  ASSERT_EQ(device->GetCustomShaderAs(L"tint"), nullptr);
  ASSERT_EQ(device->compiles, 1);
  S3DCustomShader *loaded = device->BuildCustomShader(L"tint", &descriptor, nullptr, nullptr, nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(device->compiles, 1);
  EXPECT_EQ(device->loads, 1);
  EXPECT_GE(loaded->FindUniform(L"u_tint"), 0);
}

TEST_F(CustomShaders, CompileFailureHandsOutTheLogAndSource) {
  Descriptor broken;
  ReadShader(&broken,
             "<vertex_shader>#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n</vertex_shader>"
             "<fragment_shader>#version 300 es\nvoid main() { nonsense; }\n</fragment_shader>");
  SSystem::SString infoLog, failedSource;
  ruxal_test::LogCapture log;
  EXPECT_EQ(device->BuildCustomShader(L"broken", &broken, nullptr, &infoLog, &failedSource), nullptr);
  EXPECT_GT(infoLog.GetLength(), 0u);
  EXPECT_GT(failedSource.GetLength(), 0u);
  const std::vector<std::string> lines = log.Texts();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "failed to make custom shader 'broken'"), lines.end());
  EXPECT_EQ(device->GetCustomShaderAs(L"broken"), nullptr);
}


TEST_F(CustomShaders, StaleCachedBinaryGivesWayToTheSources) {
  ASSERT_NE(device->BuildCustomShader(L"tint", &descriptor, nullptr, nullptr, nullptr), nullptr);
  device->RemoveCustomShader(device->GetCustomShaderCount() - 1, 1);
  // The stored program's bytes spoilt: its format stays, the driver refuses the rest.
  const int64_t index = library.FindBinary(L"tint", 1);
  ASSERT_GE(index, 0);
  S3DShaderBinary *stored = library.GetBinary(static_cast<uint32_t>(index));
  const std::vector<uint8_t> header(stored->GetHeader().items, stored->GetHeader().items + stored->GetHeader().count);
  const std::vector<uint8_t> junk(64, 0x5A);
  ASSERT_TRUE(stored->SetBlocks(header.data(), header.size(), junk.data(), junk.size()));
  S3DCustomShader *rebuilt = device->BuildCustomShader(L"tint", &descriptor, nullptr, nullptr, nullptr);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(device->loads, 1);
  EXPECT_EQ(device->compiles, 2);
  EXPECT_GE(rebuilt->FindUniform(L"u_tint"), 0);
  // The fresh program's binary replaced the spoilt one.
  const int64_t replaced = library.FindBinary(L"tint", 1);
  ASSERT_GE(replaced, 0);
  EXPECT_NE(library.GetBinary(static_cast<uint32_t>(replaced))->GetBinary().count, junk.size());
}
// The context forgets a program that ends: the next one at its address is bound when it is
// asked for, not taken as bound already.
TEST_F(CustomShaders, AProgramMadeWhereARemovedOneWasIsBoundWhenAskedFor) {
  device->slotPrograms = true;
  S3DCustomShader *first = device->BuildCustomShader(L"first", &descriptor, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  gltest::Lambda bindFirst([&] { device->UseShaderProgram(static_cast<SlotProgram *>(first)); });
  ASSERT_EQ(device->Procedure(&bindFirst, procedureSync), 0);
  ASSERT_EQ(device->GetCurrentProgram(), static_cast<SlotProgram *>(first));
  ASSERT_TRUE(device->RemoveCustomShaderNamed(L"first"));
  // It ends where the render thread next takes the context.
  gltest::Lambda nextFrame([] {});
  ASSERT_EQ(device->Procedure(&nextFrame, procedureSync), 0);
  EXPECT_EQ(device->GetCurrentProgram(), nullptr);

  auto *second = static_cast<SlotProgram *>(device->BuildCustomShader(L"second", &descriptor, nullptr, nullptr, nullptr));
  ASSERT_EQ(static_cast<void *>(second), static_cast<void *>(first));
  GLint bound = 0;
  gltest::Lambda bindSecond([&] {
    device->SwitchCompanionProgram(second);
    glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
  });
  ASSERT_EQ(device->Procedure(&bindSecond, procedureSync), 0);
  EXPECT_EQ(static_cast<GLuint>(bound), second->GetProgramName());
  EXPECT_EQ(device->GetCurrentProgram(), second);
  ASSERT_TRUE(device->RemoveCustomShaderNamed(L"second"));
}

TEST_F(CustomShaders, DeviceWithoutWindowAnswersAtOnce) {
  TestDevice unbound;
  EXPECT_EQ(unbound.BuildCustomShader(L"tint", &descriptor, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(unbound.compiles, 0);
}

}  // namespace

namespace {

// A shader whose deletion takes and lets go of the system lock, as a GL program's deletion does
// while it waits for the rendering thread.
class LockingShader : public MovenaGL::S3DCustomShader {
 public:
  ~LockingShader() override {
    SSystem::SystemLock->Lock(-1);
    SSystem::SystemLock->Unlock();
  }
  const SSystem::SString &GetInfoLog() const override { return text_; }
  const SSystem::SString &GetFailedSource() const override { return text_; }
  void DeclareUniform(const wchar_t *, uint32_t, uint64_t) override {}
  int64_t FindUniform(const wchar_t *) const override { return -1; }
  int32_t SetUniform(int64_t, uint32_t, const void *, uint64_t) override { return 1; }

 private:
  SSystem::SString text_;
};

TEST_F(CustomShaders, RemovedShadersAreDeletedOutsideReferenceLock) {
  SSystem::SetLockOrderChecks(true);  // an inversion stops the process
  const uint32_t before = device->GetCustomShaderCount();
  device->RegisterCustomShader(L"locking a", new LockingShader);
  device->RegisterCustomShader(L"locking b", new LockingShader);
  ASSERT_EQ(device->GetCustomShaderCount(), before + 2);
  device->RemoveCustomShader(0, before + 2);
  EXPECT_EQ(device->GetCustomShaderCount(), 0u);
  // They end on the render thread's next turn, still outside the lock.
  gltest::Lambda nextFrame([] {});
  ASSERT_EQ(device->Procedure(&nextFrame, procedureSync), 0);
  SSystem::SetLockOrderChecks(false);
}

}  // namespace
