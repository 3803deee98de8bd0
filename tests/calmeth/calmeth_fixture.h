// A machine and one context on it, and a probe value that records what the release path does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calmeth/corelib/cm_exception_value.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/class/cm_class.h"
#include "system/file/s_memory_reference_file.h"

namespace CalmethTest {

// Records resets and its own end; kind chosen by the test.
struct ProbeLog {
  int resets = 0;
  int deletions = 0;
  std::string events;
};

class ProbeValue : public Calmeth::CMObject {
 public:
  ProbeValue(int32_t kind, Calmeth::CMClass *cls, ProbeLog *log)
      : CMObject(kind, cls), log_(log) {}
  ~ProbeValue() override {
    ++log_->deletions;
    log_->events += "delete;";
  }
  void ResetForReuse(Calmeth::CMContext *ctx) override {
    ++log_->resets;
    log_->events += "reset;";
    CMObject::ResetForReuse(ctx);
  }
  Calmeth::CMObject *CloneDeep(Calmeth::CMContext *) override {
    return new ProbeValue(GetKind(), GetClassField(), log_);
  }

 private:
  ProbeLog *log_;
};

class CalmethTestBase : public ::testing::Test {
 protected:
  CalmethTestBase() {
    machine_ = new Calmeth::CMVirtualMachine();
    ctx_ = new Calmeth::CMContext(machine_, nullptr);
  }
  ~CalmethTestBase() override {
    delete ctx_;
    delete machine_;
  }

  // The pending exception's message as UTF-8, or "" when none is pending.
  std::string PendingMessage() {
    auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx_->GetPendingException());
    if (exception == nullptr) return "";
    SSystem::SByteArray bytes;
    const char *text = exception->GetMessage().GetUTF8(bytes);
    return text != nullptr ? text : "";
  }
  std::string PendingClassName() {
    Calmeth::CMObject *exception = ctx_->GetPendingException();
    if (exception == nullptr || exception->GetClassField() == nullptr) return "";
    SSystem::SString name(exception->GetClassField()->GetWideName());
    SSystem::SByteArray bytes;
    const char *text = name.GetUTF8(bytes);
    return text != nullptr ? text : "";
  }

  static std::string Utf8(const SSystem::SString &text) {
    SSystem::SByteArray bytes;
    const char *utf8 = text.GetUTF8(bytes);
    return utf8 != nullptr ? utf8 : "";
  }
  // The value's text form; "<none>" when it has none.
  static std::string TextOf(Calmeth::CMObject *value) {
    SSystem::SString text;
    if (value == nullptr || !value->ToText(text)) return "<none>";
    return Utf8(text);
  }
  // The value's binary record; an empty vector when writing it failed.
  std::vector<uint8_t> WriteRecord(Calmeth::CMObject *value, size_t room = 1 << 16) {
    std::vector<uint8_t> bytes(room);
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    if (Calmeth::CMContext::WriteObjectBinary(value, ctx_, &file) != 0) return {};
    bytes.resize(file.GetPosition());
    return bytes;
  }
  Calmeth::CMObject *ReadRecord(std::vector<uint8_t> bytes) {
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    return Calmeth::CMContext::ReadObjectBinary(ctx_, &file);
  }

  Calmeth::CMVirtualMachine *machine_;
  Calmeth::CMContext *ctx_;
};

}  // namespace CalmethTest
