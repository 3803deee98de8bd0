/*
 * Drives an EnvironmentVM through its life: an XML environment is loaded, then the main module,
 * then the static initialiser runs, then main, with the state and error text checked on the way.
 * Programs are assembled with Code, packed by WriteModule and handed over as a stream or through a
 * path in the XML. Some programs load from address 0 to fault on purpose, so that a recorded
 * dialog or log line proves they ran. The opengl and fonts sections are observed through stub
 * graphics hooks that record into globals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "vm/environment/environment_vm.h"
#include "system/graphics/graphics_hooks.h"
#include "vm/fonts/bitmap_font_loader.h"
#include "vm/threads/thread_object.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "tests/vm/support/dialog_recorder.h"
#include "tests/vm/support/font_writer.h"
#include "tests/vm/support/module_writer.h"
#include "tests/vm/support/vm_runtime.h"
#include "tests/system/log_capture.h"

namespace {

using BVSMovena2::EnvironmentVM;
using vmtest::Code;

// The stream is rewound after writing so that parsing starts at the first byte. The caller owns
// the result.
SSystem::SSmartBuffer *Document(const std::string &xml) {
  auto *file = new SSystem::SSmartBuffer;
  file->Write(xml.data(), xml.size());
  file->Seek(0, SSystem::SeekBegin);
  return file;
}

class EnvironmentVMTest : public vmtest::VmRuntimeTest {
 protected:
  // The settings and hooks are process-wide, so values left by one test would reach the next. They
  // are reset before the base class takes its runtime down.
  void TearDown() override {
    BVSMovena2::GetOpenGLSettings() = BVSMovena2::OpenGLSettings{};
    BVSMovena2::SetGraphicsHooks(BVSMovena2::GraphicsHooks{});
    VmRuntimeTest::TearDown();
  }
  // The XML stream lives only for this call; the machine has to take what it needs before
  // returning.
  int32_t LoadEnvironment(EnvironmentVM &machine, const std::string &xml) {
    std::unique_ptr<SSystem::SSmartBuffer> file(Document(xml));
    return machine.LoadEnvironment(file.get(), nullptr);
  }
  std::string WriteFile(const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string path = root_ + "/game/" + name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is handed back.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

// The text breaks off inside a tag, so the load must report failure, leave the state at 0 and set
// the error text.
TEST_F(EnvironmentVMTest, AnUnparsableDocumentLeavesTheMachineUnloaded) {
  EnvironmentVM machine;
  EXPECT_NE(LoadEnvironment(machine, "<script><vm"), 0);
  EXPECT_EQ(machine.GetState(), 0);
  SSystem::SByteArray bytes;
  EXPECT_STREQ(machine.GetErrorText().GetUTF8(bytes), "仮想マシン環境の読み込みに失敗しました");
}

TEST_F(EnvironmentVMTest, TheProgramRunsFromTheConfiguredModule) {
  Code code;
  code.MoveImm(0, 0).Ret();  // static initialiser: success
  const uint32_t main = code.Here();
  // Register 8 is the stack pointer. The word 8 bytes above it is the address of the argument
  // text, and the second load follows that address.
  code.Load(1, 8, 8).Load(0, 1, 0).Ret();  // acc = the first 8 bytes of the argument text
  vmtest::ModuleSpec spec;
  spec.code = code.bytes;
  // The seventh header word carries the code offset of main; the static initialiser sits at offset
  // 0.
  spec.header = std::vector<uint32_t>{0, 0, 0, 0, 0, 0, main, 0, 0xFFFFFFFF};
  SSystem::SSmartBuffer moduleFile;
  vmtest::WriteModule(spec, moduleFile);
  std::vector<uint8_t> bytes(moduleFile.GetLength());
  // There is no Seek before this read, so it depends on WriteModule leaving the stream at its
  // start.
  moduleFile.Read(bytes.data(), bytes.size());
  const std::string path = WriteFile("main.mod", bytes);

  EnvironmentVM machine;
  ASSERT_EQ(LoadEnvironment(machine, "<script><src>" + path + "</src></script>"), 0);
  EXPECT_EQ(machine.GetState(), EnvironmentVM::kEnvironmentLoaded);
  // With a null stream the machine opens the module named by the src element.
  ASSERT_EQ(machine.LoadMainModule(nullptr), 0);
  EXPECT_EQ(machine.LoadMainModule(nullptr), 1);  // only once
  ASSERT_EQ(machine.StaticInitialize(), 0);
  EXPECT_EQ(machine.GetState(), EnvironmentVM::kInitialized);
  ASSERT_EQ(machine.CallMain(L"hi"), 0);
  EXPECT_EQ(machine.GetState(), EnvironmentVM::kMainEnded);
  // The units 0x0068 and 0x0069, read as one little-endian value, give 0x00690068. The upper four
  // bytes must be zero, which covers the terminator and the two bytes after it.
  EXPECT_EQ(machine.GetMainThread()->registers[0], 0x00690068u);  // "hi" and its terminator
}

TEST_F(EnvironmentVMTest, StateRoundTripsAndFinalisersRunAtTheEnd) {
  Code code;
  code.Ret();
  const uint32_t finaliser = code.Here();
  code.MoveImm(1, 0).Load(0, 1, 0).Ret();  // faults: the report shows it ran
  vmtest::ModuleSpec spec;
  spec.code = code.bytes;
  spec.finalizers = {finaliser};
  SSystem::SSmartBuffer moduleFile;
  vmtest::WriteModule(spec, moduleFile);
  // Declared outside the inner block so that it is still recording when the machine is destroyed
  // at the end of that block.
  vmtest::DialogRecorder dialogs;
  SSystem::SSmartBuffer state;
  {
    EnvironmentVM machine;
    ASSERT_EQ(LoadEnvironment(machine, "<script/>"), 0);
    ASSERT_EQ(machine.LoadMainModule(&moduleFile), 0);
    ASSERT_EQ(machine.StaticInitialize(), 0);  // no entry: ready at once
    EXPECT_EQ(machine.GetState(), EnvironmentVM::kInitialized);
    ASSERT_EQ(machine.SaveState(&state), 0);
    // No dialog so far shows that loading, initialising and saving did not run the finaliser.
    EXPECT_TRUE(vmtest::DialogRecorder::Texts().empty());
  }
  EXPECT_EQ(vmtest::DialogRecorder::Texts().size(), 1u);  // the finaliser ran on destruction

  // The second machine has an environment but no module of its own, and still accepts the saved
  // state.
  EnvironmentVM other;
  ASSERT_EQ(LoadEnvironment(other, "<script/>"), 0);
  state.Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(other.LoadState(&state), 0);
}

// The static initialiser's outcome: success goes on to main; a value in the accumulator or an
// exception keeps the module loaded but not initialised, so main is refused.
TEST_F(EnvironmentVMTest, AFailedStaticInitialiserKeepsMainFromRunning) {
  struct Row {
    const char *name;
    bool faults;
    // The accumulator is judged as a full 64-bit value. The low half of 0x100000000 is 0, so a
    // check of 32 bits alone would take that row for success; the expected result is 1 instead.
    uint64_t acc;
    int32_t result;
    int32_t state;
  } rows[] = {
      {"success", false, 0, 0, EnvironmentVM::kInitialized},
      {"value", false, 5, 5, EnvironmentVM::kModuleLoaded},
      {"value in the high half", false, 0x100000000ull, 1, EnvironmentVM::kModuleLoaded},
      {"exception", true, 0, 1, EnvironmentVM::kModuleLoaded},
  };
  for (const Row &row : rows) {
    Code code;
    // The load from address 0 raises the exception, so the accumulator value set after it is not
    // reached in that row.
    if (row.faults) code.MoveImm(1, 0).Load(0, 1, 0);
    code.MoveImm(0, row.acc).Ret();
    const uint32_t main = code.Here();
    // CallMain returns 1 both when main is refused and when it faults. Faulting leaves a log line,
    // which is what tells the two apart below.
    code.MoveImm(1, 0).Load(0, 1, 0).Ret();  // main faults
    vmtest::ModuleSpec spec;
    spec.code = code.bytes;
    spec.header = std::vector<uint32_t>{0, 0, 0, 0, 0, 0, main, 0, 0xFFFFFFFF};
    SSystem::SSmartBuffer moduleFile;
    vmtest::WriteModule(spec, moduleFile);
    vmtest::DialogRecorder dialogs;
    // One capture per row, so the counts below belong to this row's machine.
    ruxal_test::LogCapture log;
    EnvironmentVM machine;
    ASSERT_EQ(LoadEnvironment(machine, "<script/>"), 0);
    ASSERT_EQ(machine.LoadMainModule(&moduleFile), 0);
    EXPECT_EQ(machine.StaticInitialize(), row.result) << row.name;
    EXPECT_EQ(machine.GetState(), row.state) << row.name;
    EXPECT_EQ(machine.CallMain(L""), 1) << row.name;  // refused, or main's exception
    const std::vector<std::string> lines = log.Texts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "exception at StaticInitialize"), row.faults ? 1 : 0)
        << row.name;
    const bool mainRan = row.state == EnvironmentVM::kInitialized;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "exception at main"), mainRan ? 1 : 0) << row.name;
  }
}

// An initialiser that fails while the module is linked leaves the module out of the machine.
TEST_F(EnvironmentVMTest, AFailingModuleInitialiserDetachesTheModule) {
  Code code;
  code.MoveImm(1, 0).Load(0, 1, 0).Ret();
  vmtest::ModuleSpec spec;
  spec.code = code.bytes;
  // Entries in this list run inside LoadMainModule, unlike the static initialiser, which waits for
  // StaticInitialize. Offset 0 is the faulting code above.
  spec.initializers = {0};
  SSystem::SSmartBuffer moduleFile;
  vmtest::WriteModule(spec, moduleFile);
  vmtest::DialogRecorder dialogs;
  EnvironmentVM machine;
  ASSERT_EQ(LoadEnvironment(machine, "<script/>"), 0);
  EXPECT_EQ(machine.LoadMainModule(&moduleFile), 1);
  SSystem::SByteArray bytes;
  EXPECT_STREQ(machine.GetErrorText().GetUTF8(bytes), "モジュールの初期化に失敗しました");
  EXPECT_EQ(machine.GetModule(0), nullptr);
  // The state is the one from before the attempt, as if no module had been given.
  EXPECT_EQ(machine.GetState(), EnvironmentVM::kEnvironmentLoaded);
}

// The environment itself loads, because the path is not opened until LoadMainModule.
// StaticInitialize then fails too, since there is no module to initialise.
TEST_F(EnvironmentVMTest, AMissingModuleFailsTheLoad) {
  EnvironmentVM machine;
  ASSERT_EQ(LoadEnvironment(machine, "<script><src>" + root_ + "/game/none.mod</src></script>"), 0);
  EXPECT_EQ(machine.LoadMainModule(nullptr), 1);
  SSystem::SByteArray bytes;
  EXPECT_STREQ(machine.GetErrorText().GetUTF8(bytes), "モジュールの読み込みに失敗しました");
  EXPECT_EQ(machine.StaticInitialize(), 1);
}

void *CreateLibrary() { return reinterpret_cast<void *>(0x1000); }
int32_t LoadLibrary(void *, SSystem::SFileInterface *, int64_t) { return 0; }
void *g_current = nullptr;
void SetCurrent(void *library) { g_current = library; }
void *GetCurrent() { return g_current; }
void ReleaseLibrary(void *) {}
// The host's saved caches: one named "saved.bin".
SSystem::SFileInterface *OpenSaved(const wchar_t *name) {
  // Static storage keeps the bytes valid for the file object after this function returns.
  static uint8_t kSavedBytes[8] = {};
  if (std::wstring(name) != L"saved.bin") return nullptr;
  return new SSystem::SMemoryReferenceFile(kSavedBytes, sizeof kSavedBytes);
}

// The two files sit on either side of the size limit: 0x3FFFFF bytes is one short of 4 MiB and
// loads, while exactly 0x400000 bytes is refused with the same message as a file that can't be
// opened.
TEST_F(EnvironmentVMTest, OpenGLSectionSetsSwitchesAndLoadsSmallProgramCaches) {
  BVSMovena2::GraphicsHooks hooks;
  hooks.createShaderLibrary = &CreateLibrary;
  hooks.loadShaderLibrary = &LoadLibrary;
  hooks.setCurrentShaderLibrary = &SetCurrent;
  hooks.getCurrentShaderLibrary = &GetCurrent;
  hooks.releaseShaderLibrary = &ReleaseLibrary;
  hooks.openSavedShaderLibrary = &OpenSaved;
  BVSMovena2::SetGraphicsHooks(hooks);
  const std::string small = WriteFile("small.bin", std::vector<uint8_t>(0x3FFFFF));
  const std::string large = WriteFile("large.bin", std::vector<uint8_t>(0x400000));

  struct Row {
    std::string attributes;
    std::string trace;
  } rows[] = {
      {"non_power_of_2=\"disabled\" limit_bone=\"20\" program_cache=\"" + large + "\"",
       "failed to open OpenGL program chache '" + large + "'."},
      {"non_power_of_2=\"yes\" program_cache=\"" + small + "\"",
       "loaded OpenGL program chache '" + small + "'."},
      // found only where the host keeps the caches it saved
      {"program_cache=\"saved.bin\"", "loaded OpenGL program chache 'saved.bin'."},
  };
  // Each row builds and destroys its own machine, but the OpenGL settings outlive it. The checks
  // after the loop rely on this: the later rows name no bone limit, so the 20 from the first row
  // must still be there.
  for (const Row &row : rows) {
    ruxal_test::LogCapture log;
    EnvironmentVM machine;
    ASSERT_EQ(LoadEnvironment(machine, "<script><opengl " + row.attributes + "/></script>"), 0);
    const std::vector<std::string> lines = log.Texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), row.trace), lines.end()) << row.trace;
    // This holds for the refused cache as well: the library is created and made current whether or
    // not a cache could be loaded into it.
    EXPECT_EQ(g_current, CreateLibrary());
  }
  EXPECT_TRUE(BVSMovena2::GetOpenGLSettings().nonPowerOf2Disabled);  // "yes" left it set
  EXPECT_EQ(BVSMovena2::GetOpenGLSettings().limitBone, 20);
  EXPECT_EQ(g_current, nullptr);  // the machine's library went with it

  // With no environment current, the process's own opener still reaches the URL roots.
  std::ofstream(root_ + "/local/cache.bin", std::ios::binary) << "cache";
  ASSERT_EQ(SSystem::CurrentEnvironment.load(), nullptr);
  ruxal_test::LogCapture log;
  EnvironmentVM machine;
  // The section is built by hand and read directly, because going through LoadEnvironment would
  // not exercise the case without a current environment.
  SSystem::SXMLDocument section;
  section.SetTag(L"opengl");
  section.SetAttrString(L"program_cache", L"local://cache.bin");
  machine.ReadOpenGLSection(section);
  const std::vector<std::string> lines = log.Texts();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "loaded OpenGL program chache 'local://cache.bin'."), lines.end());
}

// Filled by the two hooks below, in the order in which the machine calls them.
std::vector<std::wstring> g_aliases;
std::vector<std::pair<std::wstring, uint32_t>> g_faces;
void RecordAlias(const wchar_t *alias, const wchar_t *face) {
  g_aliases.push_back(std::wstring(alias) + L"->" + face);
}
// The hook takes ownership of the face, so it must delete it, and the block count has to be read
// first. The cast holds because the fonts section under test registers bitmap loaders.
void RecordFace(const wchar_t *name, MovenaGL::MGLFontObject *face) {
  auto *loader = static_cast<MovenaGL::MGLBitmapFontLoader *>(face);
  g_faces.emplace_back(name, loader->GetMaxBlocks());
  delete face;
}

// A font file that can't be opened is logged and skipped: the load still returns 0 and the other
// faces are registered in document order.
TEST_F(EnvironmentVMTest, FontsSectionRegistersFacesAndAliases) {
  BVSMovena2::GraphicsHooks hooks;
  hooks.setFaceAlias = &RecordAlias;
  hooks.setFontFace = &RecordFace;
  BVSMovena2::SetGraphicsHooks(hooks);
  SSystem::SSmartBuffer font;
  vmtest::WriteFont({{16}}, {}, font);
  std::vector<uint8_t> bytes(font.GetLength());
  font.Read(bytes.data(), bytes.size());
  const std::string path = WriteFile("face.fnt", bytes);
  const std::string missing = root_ + "/game/none.fnt";

  ruxal_test::LogCapture log;
  EnvironmentVM machine;
  ASSERT_EQ(LoadEnvironment(machine, "<script><fonts><filter in=\"Gothic\" out=\"Mincho\"/>"
                                     "<file name=\"Small\" path=\"" + path + "\" cache_kb=\"100\"/>"
                                     "<file name=\"Large\" path=\"" + path + "\"/>"
                                     "<file name=\"Gone\" path=\"" + missing + "\"/>"
                                     "</fonts></script>"),
            0);
  EXPECT_EQ(g_aliases, (std::vector<std::wstring>{L"Gothic->Mincho"}));
  ASSERT_EQ(g_faces.size(), 2u);
  EXPECT_EQ(g_faces[0], (std::pair<std::wstring, uint32_t>{L"Small", 2}));
  // Without a cache_kb attribute the face gets 64 blocks, the same number that 4096 KB gives.
  EXPECT_EQ(g_faces[1], (std::pair<std::wstring, uint32_t>{L"Large", 64}));
  const std::vector<std::string> lines = log.Texts();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "failed to open bitmap font '" + missing + "'"),
            lines.end());
}

// 4096 KB making 64 blocks means 64 KB per block. 100 KB lies between one and two blocks and gives
// 2, and a negative size is raised to the same minimum. At the other end the count is capped at
// 0x10000 blocks; turning INT64_MAX kilobytes into bytes would overflow 64 bits.
TEST_F(EnvironmentVMTest, FontCachesHoldAtLeastTwoBlocks) {
  EXPECT_EQ(EnvironmentVM::FontCacheBlocks(100), 2u);
  EXPECT_EQ(EnvironmentVM::FontCacheBlocks(4096), 64u);
  EXPECT_EQ(EnvironmentVM::FontCacheBlocks(-5), 2u);
  EXPECT_EQ(EnvironmentVM::FontCacheBlocks(INT64_MAX), 0x10000u);  // no overflow of the product
}

}  // namespace
