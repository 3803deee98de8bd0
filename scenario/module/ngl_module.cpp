#include "scenario/module/ngl_module.h"

#include <algorithm>

namespace SellundraGL {

BSL_IMPLEMENT_RUNTIME_CLASS(NGLModule, "SellundraGL::NGLModule", SSystem::SObject)

int32_t CompareUnits(const SSystem::SString &a, const SSystem::SString &b) {
  const uint32_t n = std::min(a.GetLength(), b.GetLength());
  for (uint32_t i = 0; i < n; ++i) {
    if (a.GetText()[i] != b.GetText()[i]) return a.GetText()[i] < b.GetText()[i] ? -1 : 1;
  }
  if (a.GetLength() == b.GetLength()) return 0;
  return a.GetLength() < b.GetLength() ? -1 : 1;
}

SSystem::SString ModuleTitleOf(const SSystem::SString &name) {
  const char16_t *text = name.GetText();
  int64_t dot = -1;
  for (uint32_t i = 0; i < name.GetLength(); ++i) {
    if (text[i] == u'/' || text[i] == u'\\') {
      dot = -1;
    } else if (text[i] == u'.') {
      dot = i;
    }
  }
  if (dot < 0) return name;
  SSystem::SString title;
  title.AssignUTF16(text, dot);
  return title;
}

NGLModule::~NGLModule() {
  blocks_.clear();
  document_.Clear();
}

int32_t NGLModule::ParseCode(const wchar_t *name) {
  root_ = nullptr;
  code_ = nullptr;
  SSystem::SXMLDocument *root = document_.FindElement(SSystem::SXMLDocument::xmlTag, L"nglx_script");
  root_ = AsCode(root);
  if (root_ == nullptr) return 1;
  code_ = AsCode(root_->FindElement(SSystem::SXMLDocument::xmlTag, L"code"));
  if (code_ == nullptr) return 1;
  if (name != nullptr) name_.AssignWide(name);
  else name_ = SSystem::SString();
  title_ = ModuleTitleOf(name_);
  BuildBlockIndex(code_, nullptr, 0);
  return 0;
}

void NGLModule::BuildBlockIndex(NGLCode *element, const CodeBlock *parent, uint64_t index) {
  IndexFrom(element, parent, index);
}

void NGLModule::IndexFrom(NGLCode *top, const CodeBlock *topParent, uint64_t topIndex) {
  struct Pending {
    NGLCode *element;
    const CodeBlock *parent;
    uint64_t index;
  };
  std::vector<Pending> pending{{top, topParent, topIndex}};
  while (!pending.empty()) {
    Pending at = pending.back();
    pending.pop_back();
    auto block = std::make_unique<CodeBlock>();
    block->module = this;
    block->element = at.element;
    if (at.parent != nullptr) block->path = at.parent->path;
    block->path.push_back(at.index);
    const uint32_t count = at.element->GetChildCount();
    for (uint32_t k = 0; k < count; ++k) {
      NGLCode *child = AsCode(at.element->GetChildAt(k));
      if (child == nullptr || !SSystem::IsXmlTag(child, L"label")) continue;
      const SSystem::SString *id = child->FindAttrText(L"id");
      if (id == nullptr) continue;
      CodeLabel label{*id, static_cast<int64_t>(k)};
      auto place = std::lower_bound(block->labels.begin(), block->labels.end(), label,
                                    [](const CodeLabel &a, const CodeLabel &b) { return CompareUnits(a.name, b.name) < 0; });
      block->labels.insert(place, std::move(label));
    }
    const CodeBlock *made = block.get();
    auto place = std::lower_bound(blocks_.begin(), blocks_.end(), at.element,
                                  [](const auto &entry, const SSystem::SXMLDocument *e) { return entry.first < e; });
    if (place != blocks_.end() && place->first == at.element) place->second = std::move(block);
    else blocks_.emplace(place, at.element, std::move(block));
    // Children pushed last-first so blocks are made in document order.
    for (uint32_t k = count; k-- > 0;) {
      NGLCode *child = AsCode(at.element->GetChildAt(k));
      if (child != nullptr && child->GetChildCount() > 0) pending.push_back({child, made, k});
    }
  }
}

const NGLModule::CodeBlock *NGLModule::FindBlock(const SSystem::SXMLDocument *element) const {
  auto place = std::lower_bound(blocks_.begin(), blocks_.end(), element,
                                [](const auto &entry, const SSystem::SXMLDocument *e) { return entry.first < e; });
  if (place == blocks_.end() || place->first != element) return nullptr;
  return place->second.get();
}

int64_t NGLModule::FindLabel(const CodeBlock *block, const SSystem::SString &name) {
  if (block == nullptr) return -1;
  auto place = std::lower_bound(block->labels.begin(), block->labels.end(), name,
                                [](const CodeLabel &a, const SSystem::SString &n) { return CompareUnits(a.name, n) < 0; });
  if (place == block->labels.end() || CompareUnits(place->name, name) != 0) return -1;
  return place->index;
}

NGLCode *NGLModule::ElementAtPath(const std::vector<uint64_t> &path) const {
  if (path.empty() || path[0] != 0 || code_ == nullptr) return nullptr;
  NGLCode *at = code_;
  for (size_t i = 1; i < path.size() && at != nullptr; ++i) {
    if (path[i] >= at->GetChildCount()) return nullptr;
    at = AsCode(at->GetChildAt(static_cast<uint32_t>(path[i])));
  }
  return at;
}

}  // namespace SellundraGL
