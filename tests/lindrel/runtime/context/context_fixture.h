// A set-up runtime, an image read from bytes and a context bound to it; helpers to run code
// through the real handler table or through a small table of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/e_memory_file.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "vm/core/runtime.h"
#include "support/legacy_assembler.h"
#include "support/memory_files.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"

namespace context_test {

using runtime_test::Bytes;
using runtime_test::LegacyAssembler;

// The runtime (and the system paths, when nobody set them) for a test's span.
class RuntimeScope {
 public:
  RuntimeScope() {
    char pattern[] = "/tmp/context_test_XXXXXX";
    root_ = mkdtemp(pattern);
    ownsSystem_ = BVSMovena2::Runtime().startCount.load() == 0;
    if (ownsSystem_) {
      SSystem::SystemPaths paths;
      paths.storage_root = root_ + "/storage";
      paths.local_root = root_ + "/local";
      paths.game_root = root_ + "/game";
      for (const std::string &folder : {paths.storage_root, paths.local_root, paths.game_root}) {
        std::filesystem::create_directories(folder);
      }
      SSystem::ConfigureSystemPaths(paths);
    }
    BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
    BVSRuntime::EnableObjectLinkMutex(true);
  }
  // The game folder (native path).
  std::string GameRoot() const { return root_ + "/game"; }
  ~RuntimeScope() {
    BVSRuntime::FinalizeScriptRuntime();
    if (ownsSystem_) SSystem::Finalize();
    std::filesystem::remove_all(root_);
  }

 private:
  std::string root_;
  bool ownsSystem_ = false;
};

class ContextTest : public ::testing::Test {
 protected:
  // Reads the image; false when the reader refuses it.
  bool LoadImage(const Bytes &bytes) {
    EMemoryFile memory;
    runtime_test::Fill(memory, bytes);
    return image.ReadExecution(&memory) == 0;
  }
  // Loads the assembled code as "main" and binds a secondary context to it.
  void Bind(const LegacyAssembler &code) {
    ASSERT_TRUE(LoadImage(code.Image()));
    ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  }
  // A class of the image (the image owns it).
  BVSClassInfo *AddClass(const wchar_t *name, uint32_t flags) {
    auto *info = new BVSClassInfo();
    info->SetName(name);
    info->SetFullName(name);
    info->Flags = flags;
    image.AddClassInfo(info);
    return image.FindClassInfo(name);
  }
  const char *CallMain(const ObjectList &arguments = ObjectList()) {
    return context.CallFunction(image.FindFunction(L"main")->entry.address, arguments);
  }
  // A handler table whose every opcode halts the run.
  static const LegacyHandler *HaltingHandlers() {
    static const LegacyHandler *table = [] {
      static LegacyHandler handlers[BVSContext::kLegacyOpcodeCount];
      for (LegacyHandler &handler : handlers) {
        handler = [](BVSContext &c) -> const char * {
          c.SetExecutionState(BVSContext::kHalt);
          return nullptr;
        };
      }
      return handlers;
    }();
    return table;
  }

  RuntimeScope runtime;
  BVSExecutionImage image;
  BVSContext context;
};

}  // namespace context_test
