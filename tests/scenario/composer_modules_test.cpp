/*
 * Loads scenes from an in-memory folder and checks how script modules are found, shared and
 * counted. Assets naming the same module each keep a hold on one parsed copy, and the composer's
 * module manager keeps that copy even when no hold is left. A hold may also outlive the composer,
 * and then it must come up empty. The kernel is installed before a composer is made and its hooks
 * are cleared after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/resource/s3d_scenario_sub_manager.h"
#include "scenario/kernel/scenario_kernel_install.h"
#include "scenario/module/ngl_module_manager.h"
#include "scenario/module/ngl_module_ptr.h"
#include "scenario_test_support.h"
#include "tests/scene3d/composer/composer_files_support.h"

namespace {

using composer_test::MemoryFolder;
using composer_test::RecordingComposer;
using MovenaGL::S3DSceneComposer;
using scenario_test::ModuleXml;

// The text is taken by value, so the buffer the memory file refers to lasts for the whole load. A
// result of 0 means success.
uint32_t LoadScene(S3DSceneComposer &composer, std::string text) {
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  return composer.LoadStream(&file, nullptr);
}

struct ComposerModules : ::testing::Test {
  ComposerModules() { SellundraGL::InstallScenarioKernel(); }
  ~ComposerModules() override { MovenaGL::InstallScenarioHooks(nullptr); }
};

TEST_F(ComposerModules, AnAssetHoldsItsModuleUntilRemovedAndABareNameFindsTheModuleFile) {
  MemoryFolder folder;
  folder.files[L"story"] = "not a module";  // found first under the name as written, and refused
  folder.files[L"chapter.xmlngl"] = ModuleXml("<wait/>");
  RecordingComposer composer(nullptr);
  composer.SetCurrentFileSource(&folder);
  // A refused module does not fail the load: "c" still gets its asset, with an empty hold.
  ASSERT_EQ(LoadScene(composer,
                      "<scene><assets><script_sellundra id=\"a\" src=\"chapter\"/>"
                      "<script_sellundra id=\"b\" src=\"sub/Chapter\"/><script_sellundra id=\"c\" src=\"story\"/>"
                      "</assets></scene>"),
            0u);
  S3DSceneComposer::ResourceAssets &assets = composer.GetResourceAssets();
  auto holdOf = [&](const wchar_t *id) {
    S3DSceneComposer::ResourceContainer *asset = assets.FindResource(id);
    return asset != nullptr ? static_cast<SellundraGL::NGLModulePtr *>(asset->GetObject()) : nullptr;
  };
  ASSERT_NE(holdOf(L"a"), nullptr);
  SellundraGL::NGLModule *module = holdOf(L"a")->GetModule();
  ASSERT_NE(module, nullptr);
  // "sub/Chapter" ends at the same module as "chapter", despite the folder and the capital.
  EXPECT_EQ(holdOf(L"b")->GetModule(), module);
  ASSERT_NE(holdOf(L"c"), nullptr);
  EXPECT_EQ(holdOf(L"c")->GetModule(), nullptr);

  S3DSceneComposer::NGLSubManager *modules = assets.GetModuleManager();
  ASSERT_TRUE(modules->HoldsModule(module));
  // Two holds, from "a" and "b"; "c" has no module to count.
  EXPECT_EQ(module->referenceCount, 2);
  while (assets.GetEntryCount() > 0) assets.RemoveResourceRange(0, 1);
  EXPECT_EQ(module->referenceCount, 0);  // each hold released once; the module stays parsed
  EXPECT_TRUE(modules->HoldsModule(module));
}

TEST_F(ComposerModules, AHoldOutlivingItsComposerReleasesNothing) {
  MemoryFolder folder;
  folder.files[L"m.xmlngl"] = ModuleXml("");
  auto composer = std::make_unique<RecordingComposer>(nullptr);
  composer->SetCurrentFileSource(&folder);
  S3DSceneComposer::NGLSubManager *modules = composer->GetResourceAssets().GetModuleManager();
  SellundraGL::NGLModule *module = modules->AcquireModule(L"m");
  ASSERT_NE(module, nullptr);
  auto hold = std::make_unique<SellundraGL::NGLModulePtr>(module, modules);
  // Destroyed while the hold still has the manager's pointer, so the hold has to learn that its
  // module is gone.
  composer.reset();
  EXPECT_EQ(hold->GetModule(), nullptr);
  hold.reset();  // under ASan: nothing read after free
}

}  // namespace
