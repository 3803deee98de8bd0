// Whole programs on a machine with every library class, as a game's scripts meet them: the
// text a program returns, or "!" and the message of the exception it leaves.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "calmeth/corelib/cm_exception_value.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/values/class/cm_class.h"
#include "system/thread/system_locks.h"
#include "tests/support/system_locks_hold.h"

namespace CalmethTest {

using SystemLocksHold = RuxalTest::SystemLocksHold;

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    machine_ = new Calmeth::CMVirtualMachine();
    machine_->Initialize(-1);
  }
  ~ProgramTest() override { EndMachine(); }

  void EndMachine() {
    if (machine_ == nullptr) return;
    machine_->TerminateThreads();
    delete machine_;
    machine_ = nullptr;
  }
  // Each program runs on a machine of its own, so top-level names never meet; a test adds its
  // own classes here.
  virtual void Prepare() {}
  void FreshMachine() {
    EndMachine();
    machine_ = new Calmeth::CMVirtualMachine();
    machine_->Initialize(-1);
    Prepare();
  }

  static std::string Utf8(const SSystem::SString &text) {
    SSystem::SByteArray bytes;
    const char *utf8 = text.GetUTF8(bytes);
    return utf8 != nullptr ? utf8 : "";
  }

  // Runs the program's top level (in the machine's namespace, or with ownNamespace_ in one
  // of its own over it, as a game and ruxal_calmeth run a file): the returned value's text ("null" for none, "" without a
  // return), or "!" with the message of the exception left; "!!" when it does not compile.
  std::string Run(const std::string &source) {
    if (used_) FreshMachine();
    used_ = true;
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    SSystem::SString text;
    text.AssignUTF8(source.c_str());
    Calmeth::CMScript *script = machine_->CompileScript(ownNamespace_ ? nullptr : ctx, text.GetWideCharArray(),
                                                        L"program.cm");
    if (script != nullptr && ownNamespace_) {
      Calmeth::CMCodeStream stream(script);
      ctx->ExecuteScript(stream, nullptr);
    }
    std::string out;
    if (script == nullptr) {
      out = "!!";
      for (const auto &record : machine_->GetErrorLog()) out += Utf8(record.message) + ";";
    } else if (Calmeth::CMObject *pending = ctx->GetPendingException()) {
      auto *exception = BSLCast<Calmeth::CMExceptionValue>(pending);
      SSystem::SString message;
      if (exception != nullptr) {
        message = exception->GetMessage();
      } else {
        pending->ToText(message);
      }
      out = "!" + Utf8(message);
      exceptionClass_ = pending->GetClassField() != nullptr ? Utf8(pending->GetClassField()->GetName()) : "";
    } else if (ctx->GetCompletionCode() == 2) {
      Calmeth::CMObject *result = ctx->GetReturnValue();
      SSystem::SString value;
      out = result == nullptr || result->Dereference() == nullptr || !result->ToText(value) ? "null" : Utf8(value);
    }
    ctx->ClearPendingException();
    ctx->SetCompletionCode(0);
    return out;
  }

  struct Row {
    const char *source;
    const char *expected;
  };
  void RunRows(const Row *rows, size_t n) {
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(Run(rows[i].source), rows[i].expected) << rows[i].source;
  }

  SystemLocksHold locks_;  // outlives the machine: members end after the destructor's body
  Calmeth::CMVirtualMachine *machine_;
  bool used_ = false;
  bool ownNamespace_ = false;
  std::string exceptionClass_;  // of the last exception left
};

}  // namespace CalmethTest
