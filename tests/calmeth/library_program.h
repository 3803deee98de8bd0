// Whole programs on a machine with every library group: the text a program returns, or "!"
// and the message (and "@class" when asked) of the exception it leaves.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "calmeth/corelib/cm_exception_value.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/class/cm_class.h"
#include "system/thread/system_locks.h"

namespace CalmethTest {

class LibraryProgram : public ::testing::Test {
 protected:
  LibraryProgram() {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    Restart();
  }
  ~LibraryProgram() override { Stop(); }

  // Each program starts on a machine of its own: top-level names do not carry over.
  void Restart() {
    Stop();
    machine_ = new Calmeth::CMVirtualMachine();
    machine_->Initialize(-1);
    ctx_ = machine_->GetMainContext();
  }
  void Stop() {
    if (machine_ == nullptr) return;
    machine_->TerminateThreads();
    delete machine_;
    machine_ = nullptr;
  }

  static std::string Utf8(const SSystem::SString &text) {
    SSystem::SByteArray bytes;
    const char *utf8 = text.GetUTF8(bytes);
    return utf8 != nullptr ? utf8 : "";
  }

  // The returned value's text ("null" for none), or "!" and the pending message; with
  // withClass, "@" and the exception's class name follow the message.
  std::string Run(const char *utf8, bool withClass = false) {
    if (runs_ > 0) Restart();
    SSystem::SString text;
    text.AssignUTF8(utf8);
    ++runs_;
    const std::wstring name = L"program" + std::to_wstring(runs_) + L".cm";
    Calmeth::CMScript *script = machine_->CompileScript(ctx_, text.GetWideCharArray(), name.c_str());
    std::string out;
    if (script == nullptr) {
      out = "!compile";
    } else if (Calmeth::CMObject *exception = ctx_->GetPendingException()) {
      out = "!";
      if (auto *value = BSLCast<Calmeth::CMExceptionValue>(exception)) out += Utf8(value->GetMessage());
      if (withClass && exception->GetClassField() != nullptr) {
        out += "@" + Utf8(SSystem::SString(exception->GetClassField()->GetWideName()));
      }
    } else {
      Calmeth::CMObject *value = ctx_->GetReturnValue();
      SSystem::SString result;
      out = value != nullptr && value->ToText(result) ? Utf8(result) : "null";
    }
    ctx_->ClearPendingException();
    ctx_->SetCompletionCode(0);
    return out;
  }

  struct Row {
    const char *source;
    const char *result;
  };
  void RunRows(const Row *rows, size_t n, bool withClass = false) {
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(Run(rows[i].source, withClass), rows[i].result) << rows[i].source;
  }

  Calmeth::CMVirtualMachine *machine_ = nullptr;
  Calmeth::CMContext *ctx_ = nullptr;
  int runs_ = 0;
};

}  // namespace CalmethTest
