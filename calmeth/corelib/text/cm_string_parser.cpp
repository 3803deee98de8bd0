/*
 * Implements a script value that couples a text cursor with its source: either a text of its own
 * or an attached String read in place. readsAttached_ tells which one is in use, and an attached
 * String can stay held while the own text is read. Code that reads the text goes through Parser(),
 * which first brings the cursor up to date with the attached String. AttachString and DropAttached
 * manage the reference held on that String.
 */
#include "calmeth/corelib/text/cm_string_parser.h"

#include <algorithm>
#include <string>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/string/cm_string.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMStringParser, "Calmeth::CMStringParser", CMObject)

CMStringParser::~CMStringParser() { CMObject::ReleaseDirect(attached_); }

SSystem::SStringParser &CMStringParser::Parser() {
  if (attached_ != nullptr && readsAttached_) {
    const SSystem::SString &text = attached_->GetText();
    // Position and mark are saved before AttachText, which starts the cursor afresh. The same
    // address and length need no new attachment, since the characters are read in place.
    const uint64_t position = parser_.GetPosition();
    const uint64_t mark = parser_.GetMarkIndex();
    if (parser_.GetText() != text.GetText() || parser_.GetLength() != text.GetLength()) {
      parser_.AttachText(text.GetText(), text.GetLength());
      // The cursor keeps its place; past a shortened text it reads as the end.
      parser_.SetPosition(mark);
      // The mark can only be set at the current position, so the cursor goes to the old mark first
      // and to its real place afterwards.
      parser_.MarkIndex();
      parser_.SetPosition(position);
    }
  }
  return parser_;
}

void CMStringParser::DropAttached(CMContext *ctx) {
  CMString *old = attached_;
  // The fields are cleared before the release, so nothing that runs during it can find the old
  // String here.
  attached_ = nullptr;
  readsAttached_ = false;
  if (ctx != nullptr) {
    ctx->ReleaseObject(old);
  } else {
    CMObject::ReleaseDirect(old);
  }
}

void CMStringParser::SetOwnText(const SSystem::SString &text) {
  parser_.SetText(text);
  readsAttached_ = false;
}

void CMStringParser::AttachString(CMContext *ctx, CMString *text) {
  // The new String is held before the old one goes: they may be the same value.
  CMObject::AddRef(text);
  DropAttached(ctx);
  parser_.SetText(SSystem::SString());
  attached_ = text;
  readsAttached_ = text != nullptr;
  if (text != nullptr) parser_.AttachText(text->GetText().GetText(), text->GetText().GetLength());
}

// Ends with a null text pointer and length 0, the case for which ToText substitutes an empty
// literal.
void CMStringParser::ReleaseText(CMContext *ctx) {
  DropAttached(ctx);
  parser_.SetText(SSystem::SString());
  parser_.AttachText(nullptr, 0);
}

void CMStringParser::CopyFrom(CMContext *ctx, CMStringParser *other) {
  // Copying from itself would drop the very text that is to be copied.
  if (other == this) return;
  if (other->attached_ != nullptr && other->readsAttached_) {
    SSystem::SStringParser &source = other->Parser();
    // The position may lie past a String that has become shorter, so it is limited to the length:
    // position 8 in a text of 5 becomes 5.
    const uint64_t index = std::min(source.GetPosition(), source.GetLength());
    AttachString(ctx, other->attached_);
    parser_.SetPosition(index);
    return;
  }
  DropAttached(ctx);
  parser_.Assign(other->parser_);
}

const wchar_t *CMStringParser::GetScriptClassName() { return L"StringParser"; }

// Matches this one name only and returns the object without adding a reference.
CMObject *CMStringParser::IsInstanceOfName(const wchar_t *className) {
  return className != nullptr && std::wstring_view(className) == L"StringParser" ? this : nullptr;
}

bool CMStringParser::IsString() { return true; }
bool CMStringParser::IsObject() { return true; }
// Any non-empty text is true, even "0", wherever the index stands.
bool CMStringParser::GetBoolean() { return Parser().GetLength() != 0; }

bool CMStringParser::ToText(SSystem::SString &out) {
  SSystem::SStringParser &parser = Parser();
  out = SSystem::SString();
  out.AssignUTF16(parser.GetText() != nullptr ? parser.GetText() : u"", static_cast<int64_t>(parser.GetLength()));
  return true;
}

// Compares the whole text unit by unit with whatever text the other value gives; index and mark
// play no part.
bool CMStringParser::Equals(CMObject *other) {
  if (other == nullptr) return false;
  SSystem::SString text;
  if (!other->ToText(text)) return false;
  SSystem::SStringParser &parser = Parser();
  if (text.GetLength() != parser.GetLength()) return false;
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    if (text.GetText()[i] != parser.GetText()[i]) return false;
  }
  return true;
}

void CMStringParser::DumpText(SSystem::SFileInterface *file, int64_t, const wchar_t *) {
  if (file == nullptr) return;
  SSystem::SString text;
  // This also refreshes the cursor through Parser(), so parser_ can be read directly below. The
  // text abc at index 2 is written as "abc", index=2.
  ToText(text);
  SSystem::SString dumped(L"\"");
  dumped += text;
  dumped += L"\", index=";
  dumped += SSystem::SString(std::to_wstring(static_cast<int64_t>(parser_.GetPosition())).c_str());
  SSystem::SByteArray bytes;
  dumped.GetUTF8(bytes);
  if (bytes.count > 0) file->Write(bytes.items, bytes.count);
}

void CMStringParser::ResetForReuse(CMContext *ctx) {
  ReleaseText(ctx);
  CMObject::ResetForReuse(ctx);
}

CMObject *CMStringParser::CloneDeep(CMContext *ctx) {
  auto *copy = new CMStringParser(GetClassField());
  // The copy's index is the source's; its mark starts at 0.
  if (attached_ != nullptr && readsAttached_) {
    // The copy shares the attached String and takes a reference of its own; the characters are not
    // duplicated.
    copy->CopyFrom(ctx, this);
  } else {
    copy->parser_.Assign(parser_);
  }
  return copy;
}

CMObject *CMStringParser::Assign(CMContext *ctx, CMObject *value) {
  DropAttached(ctx);
  if (auto *text = BSLCast<CMString>(value)) {
    AttachString(ctx, text);
    AddRef();
    return this;
  }
  // Text converted from another kind of value exists only for this call, so it is stored as the
  // parser's own and not attached.
  SSystem::SString text;
  if (value == nullptr || !value->ToText(text)) {
    ctx->ThrowException(L"文字列へ変換できません", nullptr);
    return nullptr;
  }
  SetOwnText(text);
  AddRef();
  return this;
}

}  // namespace Calmeth
