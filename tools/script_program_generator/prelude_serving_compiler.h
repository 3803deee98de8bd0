// A compiler that answers the generated programs' Include "lindrel_prelude.lin" with the
// prelude's text from memory, so they compile in-process without any file access.
#pragma once

#include <cstring>
#include <string>

#include "base/e_memory_file.h"
#include "tools/script_program_generator/script_program_generator.h"

namespace scriptgen {

// `preludeBytes`: the prelude file's UTF-8 bytes behind a byte-order mark, as the include
// reader decodes them.
template <class Compiler>
class PreludeServingCompiler : public Compiler {
 public:
  explicit PreludeServingCompiler(std::string preludeBytes) : prelude_(std::move(preludeBytes)) {}

  BSLFileObject* OpenIncludeFile(const char* name) override {
    if (name == nullptr || std::strcmp(name, kPreludeInclude) != 0) return nullptr;
    auto* file = new EMemoryFile;
    file->SetBufferLength(prelude_.size());
    file->Write(prelude_.data(), prelude_.size());
    file->Seek(0, BSLFileObject::kSeekBegin);
    return file;
  }

 private:
  std::string prelude_;
};

}  // namespace scriptgen
