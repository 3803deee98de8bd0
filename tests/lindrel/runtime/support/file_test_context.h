// An execution context for the File tests: an image whose script environment keeps its saves in
// a folder of the test's own, object records written and read as the context double does, and a
// whole-context save that writes a chosen number of bytes (and a load that records what it read).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/bsl_file_object.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_standard_file_opener.h"
#include "tests/lindrel/runtime/support/context_double.h"

class FileTestContext : public BVSContext {
 public:
  FileTestContext(ContextDouble &records, const std::string &saveRoot) : records_(records) {
    environment_.AttachEnvironment();
    const std::wstring root(saveRoot.begin(), saveRoot.end());
    environment_.SetDefaultOpener(
        new SSystem::SOffsetFileOpener(root.c_str(), L'/', new SSystem::SStandardFileOpener(), true));
    image_.SetEnvironmentVM(&environment_);
    InitializeContext(&image_, false);
  }
  // The context lets go of the image before the image (a member here) is gone.
  ~FileTestContext() override {
    ReleaseContext(false);
    image = nullptr;
    image_.SetEnvironmentVM(nullptr);
  }

  const char *WriteObject(BSLFileObject *file, BVSObject *object) override {
    return records_.WriteObject(file, object);
  }
  const char *ReadObject(BSLFileObject *file, BVSObject **place) override {
    return records_.ReadObject(file, place);
  }
  void PushObject(BVSObject *object) override { records_.PushObject(object); }
  BVSObject *TakeTemporary(int32_t kind) override { return records_.TakeTemporary(kind); }
  void ReleaseTemporary(BVSObject *object) override { records_.ReleaseTemporary(object); }
  const char *GetStringArgument(EWideString &out, const ObjectList &arguments, uint32_t number,
                                const wchar_t *defaultText) override {
    return records_.GetStringArgument(out, arguments, number, defaultText);
  }

  // The context's saved form: contextSize bytes counting up from 0.
  const char *Save(BSLFileObject *file) override {
    std::string bytes(contextSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    return file->Write(bytes.data(), bytes.size()) == bytes.size() ? nullptr : ResultCode(1);
  }
  const char *Load(BSLFileObject *file) override {
    loaded.assign(file->GetLargeLength() - file->GetLargePosition(), '\0');
    if (!loaded.empty()) loaded.resize(file->Read(loaded.data(), loaded.size()));
    ++loads;
    return nullptr;
  }

  BVSEnvironment &Environment() { return environment_; }

  uint64_t contextSize = 100;
  std::string loaded;
  int loads = 0;

 private:
  ContextDouble &records_;
  BVSEnvironment environment_;
  BVSExecutionImage image_;
};
