// What a host keeps of one small program text: its parsed form and a stream at its first
// node, ready for CMContext::Execute.
#pragma once

#include <cstdint>
#include <memory>

#include "calmeth/interpreter/code/cm_code_stream.h"

namespace Calmeth {

class CMScript;
class CMVirtualMachine;

class CMScriptCode {
 public:
  CMScriptCode();
  ~CMScriptCode();
  CMScriptCode(const CMScriptCode &) = delete;
  CMScriptCode &operator=(const CMScriptCode &) = delete;

  // Replaces the held script by the text's; 0, or the tokenizer's failure (nothing is held
  // then, and its messages went to the system trace).
  int32_t Compile(CMVirtualMachine *machine, const wchar_t *text);

  CMScript *GetScript() const { return script_.get(); }
  bool IsValid() const { return valid_ != 0; }
  CMCodeStream &GetStream() { return stream_; }

 private:
  std::unique_ptr<CMScript> script_;
  int32_t valid_ = 0;
  CMCodeStream stream_;
};

}  // namespace Calmeth
