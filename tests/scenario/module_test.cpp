#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scenario/module/ngl_module.h"
#include "scenario/module/ngl_module_manager.h"
#include "scenario_test_support.h"
#include "system/file/s_memory_reference_file.h"

namespace {

using SellundraGL::NGLModule;
using SellundraGL::NGLModuleManager;
using scenario_test::ModuleFolder;
using scenario_test::ModuleXml;
using scenario_test::Utf8;

std::unique_ptr<NGLModule> ReadModule(std::string text, const wchar_t *name = L"m.xmlngl") {
  auto module = std::make_unique<NGLModule>();
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  if (module->GetDocument().ReadDocument(&file, &module->GetDocument(), -1) != 0) return nullptr;
  if (module->ParseCode(name) != 0) return nullptr;
  return module;
}

TEST(ScenarioModule, TheRootIsTheFirstNglxScriptAndOnlyTheFirstCodeIsIndexed) {
  auto module = ReadModule("<a/><nglx_script><other/><code><wait/></code><code><x><y/></x></code></nglx_script>",
                           L"Scene.Main.xmlngl");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Utf8(module->GetRoot()->tag), "nglx_script");
  ASSERT_NE(module->GetCode(), nullptr);
  EXPECT_EQ(Utf8(module->GetCode()->GetChildAt(0)->tag), "wait");
  // The second code's nested block is not indexed.
  SSystem::SXMLDocument *second = module->GetRoot()->GetChildAt(2);
  EXPECT_EQ(module->FindBlock(second->GetChildAt(0)), nullptr);
  const NGLModule::CodeBlock *code = module->FindBlock(module->GetCode());
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->path, std::vector<uint64_t>{0});
  EXPECT_EQ(Utf8(module->GetTitle()), "Scene.Main");
  EXPECT_EQ(Utf8(module->GetName()), "Scene.Main.xmlngl");
}

TEST(ScenarioModule, DocumentsWithoutRootOrCodeAreRefused) {
  const char *rows[] = {"", "<a/>", "<nglx_script/>", "<nglx_script><Code/></nglx_script>", "<NGLX_SCRIPT><code/></NGLX_SCRIPT>"};
  for (const char *row : rows) {
    SCOPED_TRACE(row);
    EXPECT_EQ(ReadModule(row), nullptr);
  }
  auto empty = ReadModule("<nglx_script><code/></nglx_script>");
  ASSERT_NE(empty, nullptr);
  const NGLModule::CodeBlock *block = empty->FindBlock(empty->GetCode());
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->labels.empty());
}

TEST(ScenarioModule, LabelsAreLocalToTheirBlockCaseSensitiveAndDuplicatesKept) {
  auto module = ReadModule(
      "<nglx_script><code><label id=\"top\"/><if><wait/><label id=\"inner\"/><label id=\"Inner\"/></if>"
      "<label id=\"top\"/><label/><label id=\"deep\"><wait/></label></code></nglx_script>");
  ASSERT_NE(module, nullptr);
  const NGLModule::CodeBlock *code = module->FindBlock(module->GetCode());
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->labels.size(), 3u);  // "top" twice and "deep"; the id-less one adds nothing
  const int64_t top = NGLModule::FindLabel(code, SSystem::SString(L"top"));
  EXPECT_TRUE(top == 0 || top == 2) << top;
  EXPECT_EQ(NGLModule::FindLabel(code, SSystem::SString(L"deep")), 4);
  EXPECT_EQ(NGLModule::FindLabel(code, SSystem::SString(L"inner")), -1);  // inside "if" only

  const NGLModule::CodeBlock *inner = module->FindBlock(module->GetCode()->GetChildAt(1));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->path, (std::vector<uint64_t>{0, 1}));
  EXPECT_EQ(NGLModule::FindLabel(inner, SSystem::SString(L"inner")), 1);
  EXPECT_EQ(NGLModule::FindLabel(inner, SSystem::SString(L"Inner")), 2);
  EXPECT_EQ(NGLModule::FindLabel(inner, SSystem::SString(L"INNER")), -1);

  // A label with children is a block of its own.
  const NGLModule::CodeBlock *deep = module->FindBlock(module->GetCode()->GetChildAt(4));
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->path, (std::vector<uint64_t>{0, 4}));
  EXPECT_EQ(module->ElementAtPath({0, 4}), module->GetCode()->GetChildAt(4));
  EXPECT_EQ(module->ElementAtPath({0, 9}), nullptr);
  EXPECT_EQ(module->ElementAtPath({1}), nullptr);
}

TEST(ScenarioModule, ANestOfTheReadersFullDepthIsIndexedWithoutRecursion) {
  std::string code;
  for (int i = 0; i < 250; ++i) code += "<b>";
  code += "<wait/>";
  for (int i = 0; i < 250; ++i) code += "</b>";
  auto module = ReadModule(ModuleXml(code));
  ASSERT_NE(module, nullptr);
  SSystem::SXMLDocument *at = module->GetCode();
  for (int i = 0; i < 250; ++i) at = at->GetChildAt(0);
  const NGLModule::CodeBlock *deepest = module->FindBlock(at);
  ASSERT_NE(deepest, nullptr);
  EXPECT_EQ(deepest->path.size(), 251u);
}

struct ManagerFixture : ::testing::Test {
  ModuleFolder folder;
  std::unique_ptr<NGLModuleManager> manager = std::make_unique<NGLModuleManager>(&folder, 64);
};

TEST_F(ManagerFixture, NamesDifferingInDirectoryAndLetterCaseShareOneModule) {
  folder.files[L"dir1/Scene.XMLNGL"] = ModuleXml("<wait/>");
  folder.files[L"d2/scene.xmlngl"] = ModuleXml("<other/>");
  NGLModule *first = manager->AcquireModule(L"dir1/Scene.XMLNGL");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(manager->AcquireModule(L"d2/scene.xmlngl"), first);
  EXPECT_EQ(folder.opened, std::vector<std::string>{"dir1/Scene.XMLNGL"});  // read once, as asked first
  EXPECT_EQ(Utf8(first->GetCode()->GetChildAt(0)->tag), "wait");
  EXPECT_EQ(manager->GetUseCount(first), 2);
  EXPECT_EQ(Utf8(first->GetName()), "scene.xmlngl");
  // Only A-Z fold.
  EXPECT_EQ(manager->LoadModule(L"SCÉNE.xmlngl"), nullptr);
}

TEST_F(ManagerFixture, ABareNameIsAlsoTriedWithTheModuleExtension) {
  folder.files[L"a.xmlngl"] = ModuleXml("");
  folder.files[L"b..xmlngl"] = ModuleXml("");
  struct Row {
    const wchar_t *name;
    bool found;
    std::vector<std::string> opened;
  } rows[] = {
      {L"a", true, {"a", "a.xmlngl"}},
      {L"b.", false, {"b."}},
      {L"x/y.z/c", false, {"x/y.z/c", "x/y.z/c.xmlngl"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(scenario_test::Narrow(row.name));
    folder.opened.clear();
    EXPECT_EQ(manager->AcquireModule(row.name) != nullptr, row.found);
    EXPECT_EQ(folder.opened, row.opened);
  }
}

TEST_F(ManagerFixture, BrokenOrOversizedFilesGiveNoModule) {
  folder.files[L"bad.xmlngl"] = "<nglx_script><code><wait></code>";
  folder.files[L"noroot.xmlngl"] = "<script><code/></script>";
  folder.files[L"huge.xmlngl"] = ModuleXml(std::string(NGLModuleManager::kMaxModuleBytes, ' '));
  for (const wchar_t *name : {L"bad.xmlngl", L"noroot.xmlngl", L"huge.xmlngl", L"missing"}) {
    SCOPED_TRACE(scenario_test::Narrow(name));
    EXPECT_EQ(manager->AcquireModule(name), nullptr);
  }
  EXPECT_EQ(manager->GetModuleCount(), 0u);
}

// A module is bound by what it takes parsed, not by its file's bytes alone: a file of empty
// elements that would parse to forty times its size is refused before its parse, a file of few
// elements with long texts after it.
TEST_F(ManagerFixture, AModuleIsBoundByItsParsedSize) {
  std::string nops;
  while (nops.size() < (15u << 20)) nops += "<nop/>";
  folder.files[L"nops.xmlngl"] = ModuleXml(nops);
  folder.files[L"quarter.xmlngl"] = ModuleXml(nops.substr(0, 4u << 20));
  EXPECT_EQ(manager->AcquireModule(L"nops.xmlngl"), nullptr);
  EXPECT_EQ(manager->AcquireModule(L"quarter.xmlngl"), nullptr);
  EXPECT_EQ(manager->GetModuleCount(), 0u);

  NGLModuleManager small(&folder, 64, NGLModuleManager::kDefaultCacheBytes, 1u << 20);
  folder.files[L"long.xmlngl"] = ModuleXml("<text value=\"" + std::string(600000, 'a') + "\"/>");
  folder.files[L"short.xmlngl"] = ModuleXml("<text value=\"" + std::string(400000, 'a') + "\"/>");
  EXPECT_EQ(small.AcquireModule(L"long.xmlngl"), nullptr);
  NGLModule *fits = small.AcquireModule(L"short.xmlngl");
  ASSERT_NE(fits, nullptr);
  EXPECT_GT(fits->parsedBytes, 800000u);
  EXPECT_LE(fits->parsedBytes, 1u << 20);
}

// Released modules are kept while their parsed bytes stay within the cache's bound; past it
// the oldest released go first.
TEST_F(ManagerFixture, ReleasedModulesKeepNoMoreThanTheCachesBytes) {
  std::string waits;
  for (int i = 0; i < 2000; ++i) waits += "<wait/>";
  uint64_t each = 0;
  {
    NGLModuleManager probe(&folder);
    folder.files[L"probe.xmlngl"] = ModuleXml(waits);
    each = probe.AcquireModule(L"probe.xmlngl")->parsedBytes;
  }
  NGLModuleManager cache(&folder, 64, each * 2 + each / 2);
  std::vector<NGLModule *> modules;
  for (int i = 0; i < 4; ++i) {
    const std::wstring name = L"m" + std::to_wstring(i) + L".xmlngl";
    folder.files[name] = ModuleXml(waits);
    modules.push_back(cache.AcquireModule(name.c_str()));
    ASSERT_NE(modules.back(), nullptr);
  }
  for (NGLModule *module : modules) EXPECT_EQ(cache.ReleaseModule(module), 0u);
  EXPECT_EQ(cache.GetIdleCount(), 2u);
  EXPECT_EQ(cache.GetIdleBytes(), each * 2);
  EXPECT_FALSE(cache.HoldsModule(modules[0]));
  EXPECT_FALSE(cache.HoldsModule(modules[1]));
  EXPECT_TRUE(cache.HoldsModule(modules[3]));
  // Taken again, a kept module leaves the count of kept bytes.
  EXPECT_EQ(cache.AcquireModule(L"m3.xmlngl"), modules[3]);
  EXPECT_EQ(cache.GetIdleBytes(), each);
}

TEST_F(ManagerFixture, TheSixtyFifthReleaseDestroysTheFirstReleased) {
  std::vector<NGLModule *> modules;
  for (int i = 0; i < 65; ++i) {
    const std::wstring name = L"m" + std::to_wstring(i) + L".xmlngl";
    folder.files[name] = ModuleXml("");
    modules.push_back(manager->AcquireModule(name.c_str()));
    ASSERT_NE(modules.back(), nullptr);
  }
  NGLModule *again = manager->AcquireModule(L"m1.xmlngl");  // two uses: its first release keeps it busy
  EXPECT_EQ(again, modules[1]);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(manager->ReleaseModule(modules[i]), 0u);
  EXPECT_EQ(manager->GetIdleCount(), 63u);
  EXPECT_EQ(manager->ReleaseModule(modules[1]), 0u);
  EXPECT_EQ(manager->GetIdleCount(), 64u);
  EXPECT_TRUE(manager->HoldsModule(modules[0]));
  EXPECT_EQ(manager->ReleaseModule(modules[64]), 0u);
  EXPECT_FALSE(manager->HoldsModule(modules[0]));
  EXPECT_EQ(manager->GetModuleCount(), 64u);

  // An idle module found again keeps its parsed code and leaves the idle list.
  folder.opened.clear();
  EXPECT_EQ(manager->AcquireModule(L"m2.xmlngl"), modules[2]);
  EXPECT_TRUE(folder.opened.empty());
  EXPECT_EQ(manager->GetIdleCount(), 63u);
  // A first released module asked again is read anew.
  EXPECT_NE(manager->AcquireModule(L"m0.xmlngl"), nullptr);
  EXPECT_EQ(folder.opened, std::vector<std::string>{"m0.xmlngl"});
}

TEST_F(ManagerFixture, ReleasesOfForeignOrIdleModulesChangeNothing) {
  folder.files[L"a.xmlngl"] = ModuleXml("");
  NGLModule *module = manager->AcquireModule(L"a.xmlngl");
  NGLModule stranger;
  EXPECT_EQ(manager->ReleaseModule(&stranger), 1u);
  EXPECT_EQ(stranger.referenceCount, 1);
  EXPECT_EQ(manager->ReleaseModule(module), 0u);
  EXPECT_EQ(manager->ReleaseModule(module), 0u);  // a second release of an idle one
  EXPECT_EQ(manager->GetUseCount(module), 0);
  EXPECT_EQ(manager->GetIdleCount(), 1u);
  EXPECT_EQ(manager->LoadModule(L"A.xmlngl"), module);
  EXPECT_EQ(manager->GetIdleCount(), 0u);
}

TEST_F(ManagerFixture, AStreamNeverReplacesAModuleInUse) {
  std::string body = ModuleXml("<first/>");
  NGLModule *first = manager->LoadModuleFrom(L"s.xmlngl", new SSystem::SMemoryReferenceFile(body.data(), body.size()));
  ASSERT_NE(first, nullptr);
  std::string other = ModuleXml("<second/>");
  EXPECT_EQ(manager->LoadModuleFrom(L"S.xmlngl", new SSystem::SMemoryReferenceFile(other.data(), other.size())), first);
  EXPECT_EQ(Utf8(first->GetCode()->GetChildAt(0)->tag), "first");
  EXPECT_EQ(manager->GetUseCount(first), 2);
}

}  // namespace
