#include "calmeth/values/string/cm_string.h"

#include <cstring>
#include <string>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/number/cm_number_text.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "system/memory/script_heap.h"
#include "system/memory/script_limits.h"
#include "system/file/s_file_interface.h"
#include "system/xml/s_xml_document.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMString, "Calmeth::CMString", CMObject)

namespace {

SSystem::SString Reversed(const SSystem::SString &text) {
  SSystem::SString result;
  const uint32_t n = text.GetLength();
  if (text.IsNull()) return result;
  std::u16string units(text.GetText(), n);
  std::u16string flipped(units.rbegin(), units.rend());
  result.AssignUTF16(flipped.c_str(), n);
  return result;
}

// The text as it stands now: another thread may be growing it.
SSystem::SString Snapshot(const SSystem::SString &text) {
  CMValueLock lock;
  return text;
}

// A new String of the text, counted against the script heap; null (raised) when refused.
CMObject *NewStringOf(CMContext *ctx, SSystem::SString &text) {
  auto *result = static_cast<CMString *>(ctx->NewString(nullptr));
  if (!result->ChargeUnits(ctx, text.GetLength())) {
    ctx->ReleaseObject(result);
    return nullptr;
  }
  result->GetText() = std::move(text);
  return result;
}

// A new String without text, counted for that many units; null (raised) when refused.
CMString *NewCountedString(CMContext *ctx, uint64_t units) {
  auto *result = static_cast<CMString *>(ctx->NewString(nullptr));
  if (!result->ChargeUnits(ctx, units)) {
    ctx->ReleaseObject(result);
    return nullptr;
  }
  return result;
}

}  // namespace

CMString::~CMString() { SSystem::RefundScriptHeap(chargedBytes_); }

bool CMString::ChargeUnits(CMContext *ctx, uint64_t units, uint64_t spareUnits) {
  const uint64_t bytes = units * sizeof(char16_t);
  CMValueLock lock;
  if (bytes <= chargedBytes_) return true;
  const uint64_t generous = (units + spareUnits) * sizeof(char16_t);
  if (spareUnits != 0 &&
      SSystem::ChargeScriptHeap(generous - chargedBytes_, SSystem::ScriptLanguage::kCalmeth)) {
    chargedBytes_ = generous;
    return true;
  }
  if (!SSystem::ChargeScriptHeap(bytes - chargedBytes_, SSystem::ScriptLanguage::kCalmeth)) {
    ctx->ThrowException(L"メモリが不足しています。", nullptr);
    return false;
  }
  chargedBytes_ = bytes;
  return true;
}

bool CMString::FitsLimit(CMContext *ctx, uint64_t units) {
  if (units <= SSystem::MaxScriptStringUnits()) return true;
  // The text is the runtime's out-of-memory one: the log says which limit it was.
  SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kStringUnits, SSystem::ScriptLanguage::kCalmeth);
  ctx->ThrowException(L"メモリが不足しています。", nullptr);
  return false;
}

namespace {

int32_t DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return 99;
}

}  // namespace

// The decimal rule of String values with the digits of the radix: blanks (every code up to
// 0x20, line breaks too) skipped, one sign before the digits, the first unit that is no digit
// of the radix ends it.
int64_t CMString::ParseRadix(const SSystem::SString &text, int32_t radix) {
  uint64_t value = 0;
  bool negative = false, signSeen = false, digitSeen = false;
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetText()[i];
    if (c <= 0x20) continue;
    if (!digitSeen && !signSeen && (c == u'-' || c == u'+')) {
      negative = c == u'-';
      signSeen = true;
      continue;
    }
    const int32_t digit = DigitValue(c);
    if (radix <= 0 || digit >= radix) break;
    // Wraps as 64-bit arithmetic does; never traps.
    value = digitSeen ? value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit)
                      : static_cast<uint64_t>(digit);
    digitSeen = true;
  }
  if (!digitSeen) return INT64_MIN;
  return static_cast<int64_t>(negative ? 0 - value : value);
}

int64_t CMString::ParseInteger(const SSystem::SString &text) {
  uint64_t value = 0;
  bool negative = false;
  bool signSeen = false;
  bool digitSeen = false;
  const char16_t *units = text.GetText();
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = units[i];
    if (c >= u'0' && c <= u'9') {
      value = (digitSeen ? value * 10 : 0) + static_cast<uint64_t>(c - u'0');
      digitSeen = true;
    } else if ((c == u'-' || c == u'+') && !digitSeen && !signSeen) {
      negative = c == u'-';
      signSeen = true;
    } else if (c > 0x20) {
      break;
    }
  }
  if (!digitSeen) return INT64_MIN;
  return static_cast<int64_t>(negative ? 0 - value : value);
}

const wchar_t *CMString::GetScriptClassName() { return L"String"; }

CMObject *CMString::IsInstanceOfName(const wchar_t *className) {
  return className != nullptr && SSystem::CompareWideText(className, L"String") == 0 ? this : nullptr;
}

bool CMString::IsString() { return true; }
bool CMString::IsObject() { return true; }

bool CMString::GetInteger(int64_t &out) {
  CMValueLock lock;
  out = ParseInteger(text_);
  return true;
}

bool CMString::GetNumber(double &out) {
  CMValueLock lock;
  out = text_.AsReal(10);
  return true;
}

bool CMString::GetBoolean() { return text_.GetLength() != 0; }

bool CMString::ToText(SSystem::SString &out) {
  CMValueLock lock;
  out = text_;
  return true;
}

bool CMString::SameText(const SSystem::SString &other) const {
  CMValueLock lock;
  const uint32_t n = text_.GetLength();
  if (other.GetLength() != n) return false;
  return n == 0 || std::memcmp(text_.GetText(), other.GetText(), n * sizeof(char16_t)) == 0;
}

int32_t CMString::Order(const SSystem::SString &other) const {
  CMValueLock lock;
  const uint32_t a = text_.GetLength();
  const uint32_t b = other.GetLength();
  const uint32_t common = a < b ? a : b;
  for (uint32_t i = 0; i < common; ++i) {
    const int32_t d = static_cast<int32_t>(static_cast<uint16_t>(text_.GetText()[i])) -
                      static_cast<int32_t>(static_cast<uint16_t>(other.GetText()[i]));
    if (d != 0) return d;
  }
  return a == b ? 0 : (a < b ? -1 : 1);
}

bool CMString::Equals(CMObject *other) {
  if (other == nullptr) return false;
  SSystem::SString text;
  return other->ToText(text) && SameText(text);
}

int32_t CMString::SetInteger(int64_t value) {
  SSystem::SString text;
  FormatIntegerText(value, text);
  CMValueLock lock;
  text_ = std::move(text);
  return 0;
}

int32_t CMString::SetNumber(double value) {
  SSystem::SString text;
  text.SetRealNumber(value, 0);
  CMValueLock lock;
  text_ = std::move(text);
  return 0;
}

int32_t CMString::SetText(const wchar_t *text) {
  SSystem::SString wide;
  wide.AssignWide(text);
  CMValueLock lock;
  text_ = std::move(wide);
  return 0;
}

void CMString::ResetForReuse(CMContext *ctx) {
  // A small buffer waits in kept_ for the next text; the text itself is gone either way.
  if (!text_.IsNull() && text_.capacity <= kKeptUnits + 1) {
    kept_ = std::move(text_);
  } else {
    text_.SetNull();
  }
  SSystem::RefundScriptHeap(chargedBytes_);
  chargedBytes_ = 0;
  CMObject::ResetForReuse(ctx);
}

SSystem::SString &CMString::ReusedBuffer() {
  if (text_.IsNull() && !kept_.IsNull()) text_ = std::move(kept_);
  return text_;
}

SSystem::SString &CMString::ReuseText() {
  ReusedBuffer().AssignUTF16(u"", 0);
  return text_;
}

void CMString::SetJoined(const SSystem::SString *const *parts, uint32_t n) {
  // The kept buffer still holds its last text: emptied when the parts cannot be written.
  if (!ReusedBuffer().AssignJoined(parts, n)) text_.AssignUTF16(u"", 0);
}

CMObject *CMString::CloneDeep(CMContext *ctx) {
  uint32_t units = 0;
  {
    CMValueLock lock;
    units = text_.GetLength();
  }
  CMString *copy = NewCountedString(ctx, units);
  if (copy == nullptr) return nullptr;
  CMValueLock lock;
  if (!text_.IsNull()) copy->ReuseText() += text_;
  return copy;
}
CMObject *CMString::Copy(CMContext *ctx) { return CloneDeep(ctx); }
CMObject *CMString::UnaryPlus(CMContext *ctx) { return CloneDeep(ctx); }

CMObject *CMString::Negate(CMContext *ctx) {
  SSystem::SString flipped = Reversed(Snapshot(text_));
  return NewStringOf(ctx, flipped);
}

CMObject *CMString::Multiply(CMContext *ctx, CMObject *other) {
  int64_t times = 0;
  if (other == nullptr || !other->GetInteger(times)) return nullptr;
  const auto count = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(times)));
  const uint64_t magnitude = count < 0 ? 0 - static_cast<int64_t>(count) : count;
  SSystem::SString copy = Snapshot(text_);
  if (!FitsLimit(ctx, magnitude * copy.GetLength())) return nullptr;
  copy *= count;
  return NewStringOf(ctx, copy);
}

CMObject *CMString::Add(CMContext *ctx, CMObject *other) {
  if (other == nullptr) return nullptr;
  // Another String is read where it stands; anything else gives its text first.
  auto *otherString = BSLCast<CMString>(other);
  SSystem::SString converted;
  if (otherString == nullptr && !other->ToText(converted)) return nullptr;
  uint64_t units = 0;
  {
    CMValueLock lock;
    units = uint64_t{text_.GetLength()} + (otherString != nullptr ? otherString->text_ : converted).GetLength();
  }
  if (!FitsLimit(ctx, units)) return nullptr;
  CMString *joined = NewCountedString(ctx, units);
  if (joined == nullptr) return nullptr;
  CMValueLock lock;
  const SSystem::SString &tail = otherString != nullptr ? otherString->text_ : converted;
  // No text with nothing after it stays without text.
  if (!text_.IsNull() || tail.GetLength() != 0) {
    const SSystem::SString *parts[] = {&text_, &tail};
    joined->SetJoined(parts, 2);
  }
  return joined;
}

bool CMString::AppendText(CMContext *ctx, CMObject *other) {
  if (other == nullptr) return false;
  // Another String is read where it stands, under the lock, as Add reads it; anything else,
  // and this String itself, gives its text first.
  CMString *otherString = BSLCast<CMString>(other);
  if (otherString == this) otherString = nullptr;
  SSystem::SString converted;
  if (otherString == nullptr && !other->ToText(converted)) return false;
  for (;;) {
    uint64_t units = 0;
    {
      CMValueLock lock;
      const SSystem::SString &tail = otherString != nullptr ? otherString->text_ : converted;
      units = uint64_t{text_.GetLength()} + tail.GetLength();
      // Room counted already (the lock is recursive): appended at once.
      if (units <= SSystem::MaxScriptStringUnits() && units * sizeof(char16_t) <= chargedBytes_) {
        // Room grows by the array rule (geometric), not to the exact length: each append then
        // copies only itself.
        if (text_.capacity <= units) text_.Reserve(units + 1);
        text_ += tail;
        return true;
      }
    }
    if (!FitsLimit(ctx, units)) return false;
    // Counted with half as much again to spare: a text built by appends is counted a few
    // times only.
    if (!ChargeUnits(ctx, units, units / 2)) return false;
  }
}

bool CMString::AppendUnits(CMContext *ctx, const SSystem::SString &tail) {
  const uint64_t units = uint64_t{text_.GetLength()} + tail.GetLength();
  if (!FitsLimit(ctx, units) || !ChargeUnits(ctx, units, units / 2)) return false;
  if (text_.capacity <= units) text_.Reserve(units + 1);
  text_ += tail;
  return true;
}

CMString *CMString::JoinedWith(CMContext *ctx, const SSystem::SString &tail) {
  const uint64_t units = uint64_t{text_.GetLength()} + tail.GetLength();
  if (!FitsLimit(ctx, units)) return nullptr;
  CMString *joined = NewCountedString(ctx, units);
  if (joined == nullptr) return nullptr;
  if (!text_.IsNull() || tail.GetLength() != 0) {
    const SSystem::SString *parts[] = {&text_, &tail};
    joined->SetJoined(parts, 2);
  }
  return joined;
}

CMString *CMString::JoinedWith(CMContext *ctx, const SSystem::SString &tail, const SSystem::SString &last) {
  const uint64_t units = uint64_t{text_.GetLength()} + tail.GetLength() + last.GetLength();
  if (!FitsLimit(ctx, units)) return nullptr;
  CMString *joined = NewCountedString(ctx, units);
  if (joined == nullptr) return nullptr;
  if (!text_.IsNull() || tail.GetLength() != 0 || last.GetLength() != 0) {
    const SSystem::SString *parts[] = {&text_, &tail, &last};
    joined->SetJoined(parts, 3);
  }
  return joined;
}

bool CMString::TakeJoined(CMContext *ctx, const SSystem::SString *const *parts, uint32_t n) {
  uint64_t units = 0;
  bool tails = false;
  for (uint32_t i = 0; i < n; ++i) {
    units += parts[i]->GetLength();
    tails = tails || (i > 0 && parts[i]->GetLength() != 0);
  }
  if (!FitsLimit(ctx, units) || !ChargeUnits(ctx, units)) return false;
  if (parts[0]->IsNull() && !tails) {
    // No text with nothing after it stays without text, as a new String's.
    if (text_.IsNull()) return true;
    if (text_.capacity <= kKeptUnits + 1) {
      kept_ = std::move(text_);
    } else {
      text_.SetNull();
    }
    return true;
  }
  SetJoined(parts, n);
  return true;
}

template <class Read>
bool CMString::ReadOtherText(CMObject *other, Read read) const {
  if (other == nullptr) return false;
  // Another String's text is read where it stands, under the lock; any other value's text is
  // made first.
  if (auto *otherString = BSLCast<CMString>(other)) {
    CMValueLock lock;
    read(otherString->text_);
    return true;
  }
  SSystem::SString text;
  if (!other->ToText(text)) return false;
  read(text);
  return true;
}

bool CMString::SameTextAs(CMObject *other) const {
  bool same = false;
  return ReadOtherText(other != nullptr ? other->Dereference() : nullptr,
                       [&](const SSystem::SString &text) { same = SameText(text); }) &&
         same;
}

CMObject *CMString::Equal(CMContext *ctx, CMObject *other) { return ctx->NewBoolean(SameTextAs(other)); }

CMObject *CMString::NotEqual(CMContext *ctx, CMObject *other) { return ctx->NewBoolean(!SameTextAs(other)); }

CMObject *CMString::Ordered(CMContext *ctx, CMObject *other, bool (*test)(int32_t)) {
  int32_t order = 0;
  if (!ReadOtherText(other, [&](const SSystem::SString &text) { order = Order(text); })) return ctx->NewBoolean(false);
  return ctx->NewBoolean(test(order));
}

CMObject *CMString::GreaterOrEqual(CMContext *ctx, CMObject *other) {
  return Ordered(ctx, other, [](int32_t d) { return d >= 0; });
}
CMObject *CMString::Greater(CMContext *ctx, CMObject *other) {
  return Ordered(ctx, other, [](int32_t d) { return d > 0; });
}
CMObject *CMString::LessOrEqual(CMContext *ctx, CMObject *other) {
  return Ordered(ctx, other, [](int32_t d) { return d <= 0; });
}
CMObject *CMString::Less(CMContext *ctx, CMObject *other) {
  return Ordered(ctx, other, [](int32_t d) { return d < 0; });
}

CMObject *CMString::Assign(CMContext *ctx, CMObject *other) {
  SSystem::SString text;
  const bool converted = other != nullptr && other->ToText(text);
  // A failed conversion still leaves what it wrote, as it would writing in place.
  if (!ChargeUnits(ctx, text.GetLength())) return nullptr;
  {
    CMValueLock lock;
    text_ = std::move(text);
  }
  if (!converted) {
    ctx->ThrowException(L"文字列へ変換できません", nullptr);
    return nullptr;
  }
  AddRef();
  return this;
}

int32_t CMString::WriteBinary(CMContext *, SSystem::SFileInterface *file) {
  const SSystem::SString text = Snapshot(text_);
  const uint32_t n = text.GetLength();
  const uint8_t prefix[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                             static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
  if (file->Write(prefix, 4) != 4) return 1;
  if (n == 0) return 0;
  std::string bytes(size_t{n} * 2, '\0');
  for (uint32_t i = 0; i < n; ++i) {
    const auto unit = static_cast<uint16_t>(text.GetText()[i]);
    bytes[2 * i] = static_cast<char>(unit & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(unit >> 8);
  }
  return file->Write(bytes.data(), bytes.size()) == bytes.size() ? 0 : 1;
}

int32_t CMString::ReadBinary(CMContext *, SSystem::SFileInterface *file) {
  return SSystem::SInputStream::ReadString(file, text_);
}

int32_t CMString::AssignMembers(CMContext *ctx, CMObject *source) {
  ctx->ReleaseObject(Assign(ctx, source));
  return 0;
}

int32_t CMString::WriteXML(CMContext *, SSystem::SXMLDocument *element) {
  element->SetTextElement(text_.GetWideCharArray(), SSystem::SXMLDocument::xmlText);
  return 0;
}

int32_t CMString::ReadXML(CMContext *, SSystem::SXMLDocument *element) {
  for (uint32_t i = 0; i < element->GetChildCount(); ++i) {
    SSystem::SXMLDocument *child = element->GetChildAt(i);
    if (child == nullptr) continue;
    if (child->type == SSystem::SXMLDocument::xmlText || child->type == SSystem::SXMLDocument::xmlCDATA) {
      text_ = child->contents;
      return 0;
    }
  }
  text_ = SSystem::SString(L"");
  return 0;
}

void CMString::DumpText(SSystem::SFileInterface *file, int64_t, const wchar_t *) {
  if (file == nullptr) return;
  SSystem::SString quoted(L"\"");
  quoted += text_;
  quoted += L"\"";
  SSystem::SByteArray bytes;
  quoted.GetUTF8(bytes);
  if (bytes.count > 0) file->Write(bytes.items, bytes.count);
}

}  // namespace Calmeth
