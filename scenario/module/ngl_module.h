// One loaded scenario module: its code document, the "code" element that holds the commands,
// and an index of every element with children (its path from "code" and its labels), so that
// threads find blocks and labels without walking the tree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scenario/module/ngl_code.h"
#include "system/object/s_object.h"
#include "system/string/s_string.h"

namespace SellundraGL {

class NGLModule : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(NGLModule)

 public:
  struct CodeLabel {
    SSystem::SString name;
    int64_t index = 0;
  };
  struct CodeBlock {
    NGLModule *module = nullptr;
    NGLCode *element = nullptr;
    std::vector<uint64_t> path;
    std::vector<CodeLabel> labels;  // by name in UTF-16 unit order; equal names both kept
  };

  NGLModule() = default;
  NGLModule(const NGLModule &) = delete;
  NGLModule &operator=(const NGLModule &) = delete;
  ~NGLModule() override;

  // 0 when the document has an "nglx_script" root with a "code" child (then indexed), else 1.
  int32_t ParseCode(const wchar_t *name);
  void BuildBlockIndex(NGLCode *element, const CodeBlock *parent, uint64_t index);
  const CodeBlock *FindBlock(const SSystem::SXMLDocument *element) const;
  // The child index of the label in the block, or -1.
  static int64_t FindLabel(const CodeBlock *block, const SSystem::SString &name);

  const SSystem::SString &GetName() const { return name_; }
  const SSystem::SString &GetTitle() const { return title_; }
  NGLCode &GetDocument() { return document_; }
  NGLCode *GetRoot() const { return root_; }
  NGLCode *GetCode() const { return code_; }
  // The element at the path from "code" ([0] is "code" itself), or null.
  NGLCode *ElementAtPath(const std::vector<uint64_t> &path) const;

  // Changed only by the module manager, under its lock.
  int32_t referenceCount = 1;
  // What the parsed document takes (ParsedBytesOf), set by the manager when it reads it.
  uint64_t parsedBytes = 0;

 private:
  // Depth-first, so a hostile nest cannot exhaust the stack.
  void IndexFrom(NGLCode *element, const CodeBlock *parent, uint64_t index);

  SSystem::SString name_;
  SSystem::SString title_;
  NGLCode document_;
  NGLCode *root_ = nullptr;
  NGLCode *code_ = nullptr;
  std::vector<std::pair<const SSystem::SXMLDocument *, std::unique_ptr<CodeBlock>>> blocks_;
};

// "<dir>/Name.Ext" -> "Name": the text after the last '.' behind the last separator removed.
SSystem::SString ModuleTitleOf(const SSystem::SString &name);
// UTF-16 unit order, a prefix first.
int32_t CompareUnits(const SSystem::SString &a, const SSystem::SString &b);

}  // namespace SellundraGL
