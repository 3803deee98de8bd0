// One parsed source text: the root group of its code tree, with the comment records its
// nodes point to and the conditional stack the directives keep.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "calmeth/interpreter/code/cm_code.h"
#include "system/string/s_string.h"

namespace SSystem {
class SParserErrorInterface;
}

namespace Calmeth {

class CMContext;
class CMDocComment;
class CMSourceParser;

class CMScript : public CMParenthesis {
  BSL_DECLARE_RUNTIME_CLASS(CMScript)

 public:
  struct SConditional {
    uint32_t phase = 0;  // 0 if, 1 elif, 2 else
    uint32_t state = 0;  // 0 none taken yet, 2 this branch active, 1 one was taken before
  };
  // Tokenizer flags.
  static constexpr uint32_t kNoComments = 1;
  static constexpr uint32_t kNoDirectives = 2;
  // Bracket groups nest at most this deep in one run.
  static constexpr uint32_t kMaxGroupDepth = 256;
  // Imports nest at most this deep, and one outer run makes at most kMaxImports of them, so
  // that files importing each other can neither exhaust the stack nor multiply for ever.
  static constexpr uint32_t kMaxImportDepth = 256;
  static constexpr uint32_t kMaxImports = 4096;

  explicit CMScript(CMParenthesis *parent = nullptr);
  ~CMScript() override;

  // Each returns 0, or 1 when the text could not be read or an error was reported; a script
  // that answered 1 must not run.
  int32_t LoadSourceFile(CMContext *ctx, const wchar_t *path, SSystem::SParserErrorInterface *tracer);
  int32_t ParseSource(CMContext *ctx, CMSourceParser &parser, SSystem::SParserErrorInterface *tracer);
  // The cursor lies over the string's units: the source text stays empty.
  int32_t ParseString(CMContext *ctx, const SSystem::SString &text, SSystem::SParserErrorInterface *tracer);
  int32_t ParseText(CMContext *ctx, const wchar_t *text, SSystem::SParserErrorInterface *tracer);
  // Appends the nodes of the cursor's text from its position to group.
  int32_t Tokenize(CMParenthesis *group, CMContext *ctx, uint32_t flags, CMSourceParser &parser,
                   SSystem::SParserErrorInterface *tracer);

  const SSystem::SString &GetSourceName() const { return sourceName_; }
  void SetSourceName(const SSystem::SString &name) { sourceName_ = name; }
  const SSystem::SString &GetSourceText() const { return sourceText_; }
  bool GetLineMarkers() const { return lineMarkers_; }
  void SetLineMarkers(bool on) { lineMarkers_ = on; }

  // A record holding a copy of text, owned by this script.
  CMDocComment *AddComment(const SSystem::SString &text);
  uint32_t GetCommentCount() const { return static_cast<uint32_t>(comments_.size()); }
  std::vector<SConditional> &GetConditionals() { return conditionals_; }
  // Active when every open conditional has its current branch taken.
  bool IsTextActive() const;
  // Counts a nested import run; false (nothing counted) past either limit.
  bool EnterImport();
  void LeaveImport() { --importDepth_; }

 private:
  std::vector<SConditional> conditionals_;
  std::vector<std::unique_ptr<CMDocComment>> comments_;
  SSystem::SString sourceName_;
  SSystem::SString sourceText_;
  bool lineMarkers_ = false;
  uint32_t importDepth_ = 0;
  uint32_t importCount_ = 0;
};

}  // namespace Calmeth
