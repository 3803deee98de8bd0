// The script value "StringParser": the system text cursor over an own text or, read in place,
// the text of an attached String value.
#pragma once

#include "calmeth/values/object/cm_object.h"
#include "system/string/s_string_parser.h"

namespace Calmeth {

class CMString;

class CMStringParser : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMStringParser)

 public:
  explicit CMStringParser(CMClass *cls) : CMObject(kKindOther, cls) {}
  ~CMStringParser() override;

  // The cursor, pointed at the attached String's current text first: a String's buffer can
  // move or change length while it is attached, so it is read again on every use.
  SSystem::SStringParser &Parser();
  CMString *GetAttachedString() const { return attached_; }

  // Gives the parser a text of its own (index and mark 0); an attached String stays held
  // but is no longer read.
  void SetOwnText(const SSystem::SString &text);
  // Reads the String in place (one reference taken), index and mark 0.
  void AttachString(CMContext *ctx, CMString *text);
  // No text at all.
  void ReleaseText(CMContext *ctx);
  // The other's text (own copied, attached shared) and index; mark 0.
  void CopyFrom(CMContext *ctx, CMStringParser *other);
  // A file or stream was loaded into the own text.
  void NoteLoaded() { readsAttached_ = false; }

  const wchar_t *GetScriptClassName() override;
  CMObject *IsInstanceOfName(const wchar_t *className) override;
  bool IsString() override;
  bool IsObject() override;
  bool GetBoolean() override;
  bool ToText(SSystem::SString &out) override;
  bool Equals(CMObject *other) override;
  void DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) override;
  void ResetForReuse(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *Assign(CMContext *ctx, CMObject *value) override;

 private:
  void DropAttached(CMContext *ctx);

  SSystem::SStringParser parser_;
  CMString *attached_ = nullptr;
  bool readsAttached_ = false;
};

}  // namespace Calmeth
