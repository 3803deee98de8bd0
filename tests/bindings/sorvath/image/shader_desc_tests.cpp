// RuxalTez4.RenderDevice.ShaderDesc and the device's custom-shader natives: descriptions read
// from "shader" documents inside the host's folders, and a software device that builds none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenagl/render/software/mgl_software_render_device.h"
#include "package_run.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/file/file_confinement.h"
#include "system/thread/system_locks.h"

namespace sorvath_image_test {
namespace {

using Descriptor = MovenaGL::S3DRenderDevice::ShaderDescriptor;

// Walks the linked list of registered natives and compares whole names. Call invokes the result
// directly, so a name passed there must be a registered one.
Sorvath::LNativeFunction NativeNamed(std::u32string_view name) {
  for (const Sorvath::LNativeFuncEntry *e = Sorvath::LNativeFuncEntry::s_pHead; e != nullptr; e = e->pNext) {
    if (name == e->pwszName) return e->pfnNative;
  }
  return nullptr;
}

// Calls the natives directly on a hand-made context, without compiling a script. Each test gets
// its own machine, context, folder and description object.
class SorvathShaderDesc : public ::testing::Test {
 protected:
  std::filesystem::path root;
  Sorvath::LObjPtr m_vm = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  Sorvath::LVirtualMachine &vm() { return *static_cast<Sorvath::LVirtualMachine *>(m_vm.Get()); }
  std::unique_ptr<Sorvath::LContext> context;
  // Starts without an engine object; the constructor native called at the end of SetUp gives it
  // the one that Desc reads.
  Sorvath::LObjPtr desc = Sorvath::LObjPtr::Adopt(new Sorvath::LNativeObj(nullptr));

  void SetUp() override {
    // The locks outlive a single test, so they are created only when no earlier test has done so.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    vm().Initialize();
    Sorvath::g_pCurrentMachine = &vm();
    context = std::make_unique<Sorvath::LContext>(&vm(), 16);
    // The process id keeps test processes running at the same time out of each other's folder.
    root = std::filesystem::temp_directory_path() / ("sorvath_shader_desc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    // The limits 4 here and 5 in the next file differ from the default of 16, so boneLimit alone
    // shows which file, if any, was read.
    std::ofstream(root / "lit.xml") << "<shader><feature limit_bone=\"4\"/></shader>";
    std::ofstream(root / "other.xml") << "<Shader><feature limit_bone=\"5\"/></Shader>";
    std::ofstream(root / "broken.xml") << "<shader><feature";
    SSystem::SetConfinementRoots({SSystem::ResolveNativePath(root.string())}, {});
    // Has to come last: Call needs the context, and the context needs the initialized machine.
    Call(U"RuxalTez4_RenderDevice_ShaderDesc_<init>", {desc.Get()});
  }
  // The objects and the context are dropped while their machine still exists, and ReleaseAll comes
  // after them. The roots are cleared as well, so that the next test does not inherit a deleted
  // folder.
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root);
    desc = Sorvath::LObjPtr();
    context.reset();
    Sorvath::g_pCurrentMachine = nullptr;
    vm().ReleaseAll();
  }
  // Calls the native with the objects as its slots; the boolean result.
  bool Call(std::u32string_view name, std::initializer_list<Sorvath::LObject *> slots) {
    Sorvath::LStackBuffer &stack = *context->m_spStack;
    uint64_t n = 0;
    // A slot holds the bare address of an object and no reference to it, so the caller must keep
    // the object alive until the native returns.
    for (Sorvath::LObject *slot : slots) stack.m_pWords[n++] = reinterpret_cast<uintptr_t>(slot);
    // Every call builds its frame from word 0 again, over the slots of the call before.
    stack.m_iArgBase = 0;
    stack.m_nTop = n;
    // Without this reset, a native that sets no result would seem to return the value of the
    // previous call.
    context->m_valResult = Sorvath::LValue();
    NativeNamed(name)(*context);
    // Meaningful for natives with a boolean result; after one that returns an object, read
    // m_valResult.m_pObject instead, as found does below.
    return (context->m_valResult.m_value & 1) != 0;
  }
  // The local string object owns the path text for the length of the call, as the slot itself does
  // not.
  bool Load(const std::string &path) {
    Sorvath::LString text;
    text.FromUtf8(reinterpret_cast<const uint8_t *>(path.data()), path.size());
    Sorvath::LObjPtr string = Sorvath::LObjPtr::Adopt(new Sorvath::LStringObj(vm().m_pStringClass, text));
    return Call(U"RuxalTez4_RenderDevice_ShaderDesc_loadDescription", {desc.Get(), string.Get()});
  }
  Descriptor *Desc() {
    return Sorvath::GetEngineObjectAs<Descriptor>(static_cast<Sorvath::LNativeObj *>(desc.Get())->GetNativeObject());
  }
};

TEST_F(SorvathShaderDesc, ANewDescriptionHasItsDefaultsAndReadsOnlyShaderElements) {
  ASSERT_NE(Desc(), nullptr);
  EXPECT_EQ(Desc()->features, 0x00880500u);
  EXPECT_EQ(Desc()->boneLimit, 16);
  struct Row {
    std::string path;
    bool loaded;
    int32_t bones;
  };
  // The rows share one description and run in order, so the row that loads stands last: once it
  // has set the limit to 4, a refused row after it could no longer expect 16.
  const Row rows[] = {
      {"", false, 16},
      {(root / "other.xml").string(), false, 16},  // the tag differs in letter case
      {(root / "broken.xml").string(), false, 16},
      {(root / "missing.xml").string(), false, 16},
      {"../lit.xml", false, 16},  // outside the host's folders
      {(root / "lit.xml").string(), true, 4},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Load(row.path), row.loaded) << row.path;
    EXPECT_EQ(Desc()->boneLimit, row.bones) << row.path;
  }
}

// A shader that counts its deaths, registered in a device's table by hand.
class CountedShader : public MovenaGL::S3DCustomShader {
 public:
  explicit CountedShader(int &deaths) : deaths_(deaths) {}
  // The counter is a reference shared by all the shaders of a test, so it must outlive each of
  // them.
  ~CountedShader() override { ++deaths_; }
  const SSystem::SString &GetInfoLog() const override { return text_; }
  const SSystem::SString &GetFailedSource() const override { return text_; }
  void DeclareUniform(const wchar_t *, uint32_t, uint64_t) override {}
  int64_t FindUniform(const wchar_t *) const override { return -1; }
  int32_t SetUniform(int64_t, uint32_t, const void *, uint64_t) override { return 1; }

 private:
  int &deaths_;
  // A member because both getters return a reference, which must stay valid after they return.
  SSystem::SString text_;
};

TEST_F(SorvathShaderDesc, NamesMatchExactlyAndARemovedShaderEmptiesItsWrappers) {
  int deaths = 0;  // outlives the device, whose end deletes the shaders still registered
  MovenaGL::MGLSoftwareRenderDevice device;
  {
    // The inner block releases the lock before the first native is called.
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    // "lit" is a prefix of "lit2", so a lookup or removal that compared only the beginning of
    // names would hit the wrong shader.
    for (const wchar_t *name : {L"a", L"lit", L"lit2"}) device.RegisterCustomShader(name, new CountedShader(deaths));
  }
  // Declared after the device and therefore destroyed before it, so the wrapper does not outlast
  // the device it refers to.
  Sorvath::LObjPtr wrapper = Sorvath::LObjPtr::Adopt(new Sorvath::LNativeObj(nullptr));
  static_cast<Sorvath::LNativeObj *>(wrapper.Get())->SetNativeObject(Sorvath::MakeReference(&device));
  auto name = [&](const char32_t *text) {
    return Sorvath::LObjPtr::Adopt(new Sorvath::LStringObj(vm().m_pStringClass, Sorvath::LString(text)));
  };
  auto found = [&](const char32_t *text) {
    Sorvath::LObjPtr n = name(text);
    Call(U"RuxalTez4_RenderDevice_getCustomShaderAs", {wrapper.Get(), n.Get()});
    return context->m_valResult.m_pObject;
  };
  // Kept until the end of the test: held points into this object and is looked at again after the
  // shader has been removed.
  Sorvath::LObjPtr lit = found(U"lit");
  ASSERT_TRUE(lit);
  auto *held = static_cast<Sorvath::LNativeObj *>(lit.Get());
  EXPECT_NE(Sorvath::GetEngineObjectAs<MovenaGL::S3DCustomShader>(held->GetNativeObject()), nullptr);
  EXPECT_FALSE(found(U"Lit"));
  EXPECT_FALSE(found(U"lit "));
  // The unregistered name goes first and must change nothing; the single death counted below
  // belongs to "lit".
  for (const char32_t *removed : {U"nothing", U"lit"}) {
    Sorvath::LObjPtr n = name(removed);
    Call(U"RuxalTez4_RenderDevice_removeCustomShader", {wrapper.Get(), n.Get()});
  }
  EXPECT_EQ(deaths, 1);
  // Three were registered and one removed, which leaves "a" and "lit2".
  EXPECT_EQ(device.GetCustomShaderCount(), 2u);
  EXPECT_FALSE(found(U"lit"));
  EXPECT_TRUE(found(U"lit2"));
  // The same wrapper that gave a shader above now gives null, so a script still holding it cannot
  // reach the deleted shader.
  EXPECT_EQ(Sorvath::GetEngineObjectAs<MovenaGL::S3DCustomShader>(held->GetNativeObject()), nullptr);
}

TEST(SorvathCustomShaders, ASoftwareDeviceBuildsNoneAndNamesFindNothing) {
  const auto ran = RunWithPackage(
      "RuxalTez4.SoftwareRenderDevice dev = new RuxalTez4.SoftwareRenderDevice();"
      "RuxalTez4.RenderDevice.ShaderDesc desc = new RuxalTez4.RenderDevice.ShaderDesc();"
      "Console.print(\"\" + (dev.buildCustomShader(\"lit\", desc) == null) + (dev.getCustomShaderAs(\"lit\") == null) + \" \");"
      "dev.removeCustomShader(\"lit\");"
      "try { dev.buildCustomShader(\"lit\", null); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { desc.readDescription(null); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The two 1s are the null results of building and of looking up. Removing the unknown name
  // raises nothing, while a null description or a null document path raises.
  EXPECT_EQ(ran.out, "11 NullPointerException NullPointerException");
}

}  // namespace
}  // namespace sorvath_image_test
