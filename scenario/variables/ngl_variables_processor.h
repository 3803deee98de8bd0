// The "variables" processor: the game flags (saved with the kernel), the shared flags and
// their two maps, read marks (a bitmap of seen messages per module, kept decoded) and deeds
// (counters by name, one per label passed). Its commands count deeds and set shared flags.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scenario/object/ngl_epic_processor.h"

namespace SellundraGL {

class NGLVariablesProcessor : public NGLEpicFuncProcessor {
  BSL_DECLARE_RUNTIME_CLASS(NGLVariablesProcessor)

 public:
  // Message indices a read mark may name: a game's number never grows a bitmap past 2 MiB.
  static constexpr uint64_t kMaxReadIndex = (1u << 24) - 1;

  struct ReadMarkEntry {
    std::vector<uint8_t> bitmap;
    int64_t bitCount = 0;
    NGLScriptValue value;
    bool changed = false;
  };

  NGLVariablesProcessor();
  static BSLObject *Create() { return new NGLVariablesProcessor; }

  int32_t SaveState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  int32_t LoadState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  void OnLoaded(NGLKernel *) override {}
  void LoadConfiguration(SSystem::SXMLDocument *configuration) override;
  void Reset() override;
  void OnKernelClear() override;

  bool IsRead(const wchar_t *name, uint64_t index);
  void MarkRead(const wchar_t *name, uint64_t index);
  void AddDeed(const wchar_t *name);

  // The context member accesses go through; filled by the set-up. While it is empty the
  // kernel's own context is used.
  NGLScriptContext &GetScriptContext() { return context_; }
  const NGLScriptContext &Context();
  NGLScriptValue &GetGameFlags() { return gameFlags_; }
  NGLScriptValue &GetSharedFlags() { return sharedFlags_; }
  NGLScriptValue &GetReadMarks() { return readMarks_; }
  NGLScriptValue &GetDeeds() { return deeds_; }
  // The integer a flag holds, as the deed counters read it.
  static int64_t IntegerOf(const NGLScriptValue &value);

 private:
  NGLScriptValue MemberMap(const SSystem::SString &name);
  void RebuildReadMarks();
  ReadMarkEntry *FindEntry(const SSystem::SString &name);
  void StoreEntry(const SSystem::SString &name, std::unique_ptr<ReadMarkEntry> entry);
  NGLScriptValue MemberOrEmptyText(const SSystem::SString &name);

  NGLScriptContext context_;
  NGLScriptValue gameFlags_, sharedFlags_, readMarks_, deeds_;
  SSystem::SString readName_{L".read"};
  SSystem::SString deedName_{L".deed"};
  std::vector<std::pair<SSystem::SString, std::unique_ptr<ReadMarkEntry>>> readTable_;  // by name
};

}  // namespace SellundraGL
