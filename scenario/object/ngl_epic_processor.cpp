#include "scenario/object/ngl_epic_processor.h"

#include <algorithm>

#include "scenario/module/ngl_module.h"

namespace SellundraGL {

BSL_IMPLEMENT_RUNTIME_CLASS(NGLEpicProcessor, "SellundraGL::NGLEpicProcessor", NGLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(NGLEpicFuncProcessor, "SellundraGL::NGLEpicFuncProcessor", NGLEpicProcessor)

const NGLCommandNode *LinkCommandNodes(NGLCommandNode *nodes, uint64_t count) {
  const NGLCommandNode *head = nullptr;
  for (uint64_t i = 0; i < count; ++i) {
    nodes[i].next = head;
    head = &nodes[i];
  }
  return head;
}

NGLEpicFuncProcessor::NGLEpicFuncProcessor(const NGLCommandNode *head, const wchar_t *processorName)
    : processorName_(processorName != nullptr ? processorName : L"") {
  for (const NGLCommandNode *node = head; node != nullptr; node = node->next) {
    SSystem::SString name(node->name != nullptr ? node->name : L"");
    auto place = std::lower_bound(sorted_.begin(), sorted_.end(), name,
                                  [&](uint32_t at, const SSystem::SString &key) { return CompareUnits(names_[at], key) < 0; });
    sorted_.insert(place, static_cast<uint32_t>(names_.size()));
    names_.push_back(std::move(name));
    nodes_.push_back(node);
  }
}

const wchar_t *NGLEpicFuncProcessor::GetProcessorName() { return processorName_.GetWideCharArray(); }
void NGLEpicFuncProcessor::LoadConfiguration(SSystem::SXMLDocument *) {}

NGLCommandHandler NGLEpicFuncProcessor::FindCommand(const wchar_t *name) {
  // Names above U+FFFF match no stored unit, so they are cut to no command rather than folded.
  for (const wchar_t *at = name; at != nullptr && *at != 0; ++at) {
    if (static_cast<uint32_t>(*at) > 0xFFFF) return nullptr;
  }
  const SSystem::SString key(name != nullptr ? name : L"");
  auto place = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                [&](uint32_t at, const SSystem::SString &k) { return CompareUnits(names_[at], k) < 0; });
  if (place == sorted_.end() || CompareUnits(names_[*place], key) != 0) return nullptr;
  const NGLCommandNode *node = *place < nodes_.size() ? nodes_[*place] : nullptr;
  return node != nullptr ? node->handler : nullptr;
}

void NGLEpicFuncProcessor::OnIdle() {}
void NGLEpicFuncProcessor::Reset() {}
void NGLEpicFuncProcessor::FadeOutAll(int64_t) {}
void NGLEpicFuncProcessor::ReleaseAll() {}
bool NGLEpicFuncProcessor::CheckWaitSkip(int32_t) { return false; }
void NGLEpicFuncProcessor::OnWaitEnd(int32_t) {}
int64_t NGLEpicFuncProcessor::ScaleEffectTime(int64_t timeMs, int32_t) { return timeMs; }
void NGLEpicFuncProcessor::SetKernel(NGLKernel *kernel) { kernel_ = kernel; }
void NGLEpicFuncProcessor::OnKernelClear() {}

}  // namespace SellundraGL
