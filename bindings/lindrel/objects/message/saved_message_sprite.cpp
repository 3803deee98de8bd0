// A MessageSprite in a saved script state: the Sprite's record, then what makes the page look
// and read the same again (the style manager's reference and style name, the current look as
// a style document, speeds, border, writable rectangle, effect and the text written since the
// page was cleared). Reading only records and checks; the commit reattaches the style,
// applies the saved look and replays the text onto a cleared page.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/e_description.h"
#include "base/e_description_xml_reader.h"
#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/message/bvs_message_sprite.h"
#include "bindings/lindrel/objects/resources/bvs_resource_manager.h"
#include "bindings/lindrel/objects/sprite/saved_sprite_io.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "system/platform/port_log.h"

namespace {

using BVSSpriteObjects::SpriteSystemLockHold;

const char kMessageRestoreNotCommitted[] = "MessageSprite restoration has not been committed";
const char kNoStyleProvenance[] = "MessageSprite style has no script ResourceManager provenance";
const char kGradientNotSaved[] = "MessageSprite gradient text needs a saved gradient palette";
const char kStyleManagerUnavailable[] = "Saved MessageSprite style manager is unavailable";
const char kStyleDocumentUnreadable[] = "Saved MessageSprite style document is not well-formed XML";
const char kTextDoesNotFit[] = "Saved MessageSprite text does not fit its restored writable rectangle";

// What the reader takes is what the writer writes: the output keeps the page's text within it.
constexpr uint32_t kMaxTextUnits = BVSSpriteObjects::kMaxSavedTextUnits;
constexpr uint32_t kMaxStyleDocument = 16777216;
// Style documents convert this many element levels deep at most.
constexpr uint32_t kMaxStyleDepth = 256;

const char *Code(int32_t code) { return BVSContext::ResultCode(code); }

// Little-endian fields behind one status: 0, 1 (the stream failed) or 3 (a value out of
// range). Once it is not 0 nothing more is written and every value reads as zero or empty.
struct MessageRecordWriter {
  BSLFileObject *file;
  int32_t status = 0;

  void Bytes(const void *data, uint64_t length) {
    if (status == 0 && length != 0 && file->Write(data, length) != length) status = 1;
  }
  void U32(uint32_t value) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    Bytes(bytes, 4);
  }
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void F64(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  // A text the reader would refuse is out of range: nothing of the record is then kept.
  void Text(const std::wstring &text) {
    if (status != 0) return;
    if (BVSSpriteObjects::SavedTextUnits(text.data(), text.size()) > kMaxTextUnits) {
      status = 3;
    } else if (!file->WriteWideString(EWideString::FromChars(text.data(), static_cast<uint32_t>(text.size())))) {
      status = 1;
    }
  }
};

struct MessageRecordReader {
  BSLFileObject *file;
  int32_t status = 0;

  uint64_t Left() {
    const uint64_t length = file->GetLargeLength(), position = file->GetLargePosition();
    return length > position ? length - position : 0;
  }
  uint32_t U32() {
    uint8_t bytes[4];
    if (status != 0) return 0;
    if (file->Read(bytes, 4) != 4) {
      status = 1;
      return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{bytes[i]} << (8 * i);
    return value;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  double F64() {
    const uint64_t low = U32(), high = U32();
    const uint64_t bits = low | (high << 32);
    double value = 0;
    std::memcpy(&value, &bits, 8);
    return value;
  }
  // A count above the limit is out of range; one the bytes left cannot hold is a short read.
  std::wstring Text() {
    const uint32_t count = U32();
    if (status != 0) return {};
    if (count > kMaxTextUnits) {
      status = 3;
      return {};
    }
    EWideString text;
    if (uint64_t{count} > Left() / 2 || !file->ReadWideStringUnits(count, text)) {
      status = 1;
      return {};
    }
    return text.GetText() != nullptr ? std::wstring(text.GetText(), text.GetLength()) : std::wstring();
  }
};

EWideString WideOf(const SSystem::SString &text) {
  SSystem::SString copy = text;
  const wchar_t *wide = copy.GetWideCharArray();
  return wide != nullptr ? EWideString::FromChars(wide, copy.GetLength()) : EWideString();
}

// Tags, attributes and element children; text content is not carried. False past the depth.
bool StyleToDescription(const SSystem::SXMLDocument &node, EDescription *out, uint32_t depth) {
  if (depth > kMaxStyleDepth) return false;
  if (node.type == SSystem::SXMLDocument::xmlTag) out->GetTag() = WideOf(node.tag);
  for (uint32_t i = 0; i < node.attributes.GetLength(); ++i) {
    const SSystem::SXMLDocument::Attribute *attribute = node.attributes[i];
    if (attribute == nullptr) continue;
    const EWideString name = WideOf(attribute->name);
    const EWideString value = attribute->value != nullptr ? WideOf(attribute->value->text) : EWideString();
    out->SetAttrString(name.GetText() != nullptr ? name.GetText() : L"", value.GetText() != nullptr ? value.GetText() : L"");
  }
  for (uint32_t i = 0; i < node.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = node.GetChildAt(i);
    if (child == nullptr || child->type != SSystem::SXMLDocument::xmlTag) continue;
    auto *description = new EDescription();
    if (!out->AppendChild(description)) return false;
    if (!StyleToDescription(*child, description, depth + 1)) return false;
  }
  return true;
}

// The way back: a description with a tag is an element, the root without one the document;
// text and comment nodes are left out.
bool DescriptionToStyle(const EDescription &node, SSystem::SXMLDocument *out, uint32_t depth) {
  if (depth > kMaxStyleDepth) return false;
  for (const auto *attribute : node.GetAttributes()) {
    if (attribute == nullptr) continue;
    const EWideString *value = attribute->GetValue();
    out->SetAttrString(attribute->GetTag().GetText() != nullptr ? attribute->GetTag().GetText() : L"",
                       value != nullptr && value->GetText() != nullptr ? value->GetText() : L"");
  }
  for (const EDescription *child : node.GetChildren()) {
    if (child == nullptr || child->GetTag().IsEmpty() || child->GetTag() == L"!--") continue;
    SSystem::SXMLDocument *element = out->AddElement(child->GetTag().GetText());
    if (element == nullptr) return false;
    if (!DescriptionToStyle(*child, element, depth + 1)) return false;
  }
  return true;
}

// The style document as UTF-8 XML text with its declaration.
bool WriteStyleDocument(const SSystem::SXMLDocument &document, EMemoryFile *text) {
  EDescription root;
  if (!StyleToDescription(document, &root, 0)) return false;
  if (text->SetBufferLength(256) != 0) return false;
  root.WriteXML(text, 0, 2, 1);
  return true;
}

const char *ReadStyleDocument(const std::vector<uint8_t> &bytes, SSystem::SXMLDocument *document) {
  EStreamBuffer buffer;
  if (!bytes.empty() && buffer.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) return Code(1);
  EDescription root;
  const std::uintptr_t loaded = EDescription::EStreamXMLString::LoadXML(&root, &buffer, 0, 1);
  if (const char *message = EDescription::EStreamXMLString::ResultMessage(loaded)) return message;
  if (loaded != EDescription::EStreamXMLString::kLoadOK) return kStyleDocumentUnreadable;
  document->Clear();
  document->type = SSystem::SXMLDocument::xmlNone;
  if (!DescriptionToStyle(root, document, 0)) {
    document->Clear();
    return Code(3);
  }
  return nullptr;
}

// A finite value a float can hold; anything else is out of range (and stored as 0).
float NarrowEffect(double value, int32_t *status) {
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
    if (*status == 0) *status = 3;
    return 0.0f;
  }
  return static_cast<float>(value);
}

}  // namespace

// ---- owner links

BVSObject *BVSMessageSprite::GetElementAt(int32_t elementIndex) {
  if (elementIndex == kStyleManagerReference) return &styleManagerRef;
  return BVSSprite::GetElementAt(elementIndex);
}

void BVSMessageSprite::LinkChildren() {
  SpriteSystemLockHold hold;
  BVSSprite::LinkChildren();
  styleManagerRef.LinkChildren();
  styleManagerRef.SetParent(this, kStyleManagerReference);
}

void BVSMessageSprite::NotifyReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  styleManagerRef.NotifyReferences(context);
  BVSSprite::NotifyReferences(context);
}

// ---- writing

const char *BVSMessageSprite::Serialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (messageRestorePending) return kMessageRestoreNotCommitted;
  if (styleManager != nullptr && styleManagerRef.GetTarget() == nullptr) return kNoStyleProvenance;
  // The record keeps no gradient colours: a graded page would come back plain.
  if (GetBridge()->GetDecoration().gradationColors != nullptr) return kGradientNotSaved;
  SSystem::SXMLDocument style;
  BuildStyleDocument(&style);
  EMemoryFile styleText;
  if (!WriteStyleDocument(style, &styleText)) return Code(1);
  if (styleText.GetLength() > kMaxStyleDocument) return Code(3);
  // Staged in memory: a save that fails part-way leaves the stream as it was.
  EMemoryFile staged;
  if (staged.SetBufferLength(4096) != 0) return Code(1);
  if (const char *failed = BVSSprite::Serialize(&staged, context)) return failed;
  if (const char *failed = styleManagerRef.Serialize(&staged, context)) return failed;
  MessageBridge *native = GetBridge();
  const MovenaGL::MGLSpriteMessage::ViewActionStyle &action = native->OutputAction();
  MessageRecordWriter out{&staged};
  out.Text(styleName);
  out.U32(static_cast<uint32_t>(styleText.GetLength()));
  out.Bytes(styleText.GetData(), styleText.GetLength());
  out.I32(defaultSpeed);
  out.U32(static_cast<uint32_t>(action.msecPerChar));
  out.I32(defaultFade);
  out.U32(static_cast<uint32_t>(action.msecFade));
  out.I32((native->GetDecoration().nFlags & MovenaGL::MGLLetteringDecoration::flagBorder) != 0 ? 1 : 0);
  out.I32(bottomLimited ? 1 : 0);
  out.I32(writableRect.left);
  out.I32(writableRect.top);
  out.I32(writableRect.right);
  out.I32(writableRect.bottom);
  for (float value : {action.vMove[0], action.vMove[1], action.vZoom[0], action.vZoom[1], action.zRotation}) {
    out.F64(value);
  }
  out.Text(messageText);
  if (out.status != 0) return Code(out.status);
  const uint64_t length = staged.GetLength();
  if (file->Write(staged.GetData(), length) != length) return Code(1);
  return nullptr;
}

// ---- reading

const char *BVSMessageSprite::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  messageRestorePending = false;
  // The ratio is not in the record: a restored page runs at the plain default speed.
  speedRatio = 256;
  // The Sprite's read releases the media first, which clears the page and drops the style
  // manager, its reference and the text.
  if (const char *failed = BVSSprite::Deserialize(file, context)) return failed;
  if (const char *failed = styleManagerRef.Deserialize(file, context)) return failed;
  MessageRecordReader in{file};
  std::wstring name = in.Text();
  if (in.status != 0) return Code(in.status);
  styleName = std::move(name);
  const uint32_t styleLength = in.U32();
  if (in.status != 0) return Code(in.status);
  if (styleLength > kMaxStyleDocument) return Code(3);
  // Checked against what is left before anything is allocated.
  if (styleLength > in.Left()) return Code(1);
  std::vector<uint8_t> styleBytes(styleLength);
  if (styleLength != 0 && file->Read(styleBytes.data(), styleLength) != styleLength) return Code(1);
  if (const char *failed = ReadStyleDocument(styleBytes, &savedStyle)) return failed;
  defaultSpeed = in.I32();
  restoredSpeed = static_cast<int32_t>(in.U32());
  defaultFade = in.I32();
  restoredFade = static_cast<int32_t>(in.U32());
  restoredBorder = in.I32() != 0;
  bottomLimited = in.I32() != 0;
  writableRect.left = in.I32();
  writableRect.top = in.I32();
  writableRect.right = in.I32();
  writableRect.bottom = in.I32();
  double effect[5];
  for (double &value : effect) value = in.F64();
  if (in.status != 0) return Code(in.status);
  int32_t range = 0;
  for (int i = 0; i < 5; ++i) restoredEffect[i] = NarrowEffect(effect[i], &range);
  // An effect out of range stops the record there: the text after it is not taken.
  if (range != 0) return Code(3);
  std::wstring text = in.Text();
  if (in.status != 0) return Code(in.status);
  messageText = std::move(text);
  if (defaultSpeed < 0 || defaultFade < 0 || restoredSpeed < 0 || restoredFade < 0) return Code(3);
  messageRestorePending = true;
  return nullptr;
}

// ---- committing

const char *BVSMessageSprite::ResolveLoadedReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (!messageRestorePending) return BVSSprite::ResolveLoadedReferences(context);
  if (const char *failed = BVSSprite::ResolveLoadedReferences(context)) return failed;
  if (const char *failed = styleManagerRef.ResolveLoadedReferences(context)) return failed;
  MessageBridge *native = GetBridge();
  auto *manager = BSLCast<BVSResourceManager>(FollowReferences(styleManagerRef.GetTarget()));
  if (manager != nullptr) {
    const char *failure = nullptr;
    const int32_t attached = AttachStyleManager(manager->GetSharedSkin(), styleName.c_str(), &failure);
    if (attached != 0) return failure != nullptr ? failure : Code(attached);
  } else if (!styleName.empty()) {
    return kStyleManagerUnavailable;
  }
  // The saved look over the current style record; the action values come with it.
  MovenaGL::MGLSpriteMessage::MessageStyle style;
  native->GetMessageStyle(&style);
  SSystem::SString face, rubyFace;
  MovenaGL::MGLSpriteMessage::ReadStyleXML(style, face, rubyFace, &savedStyle);
  native->SetMessageStyle(style);
  native->OutputAction() = style.viewAction;
  if (const int32_t failed = ReadAndroidStyle(savedStyle, native)) return Code(failed);
  native->SetStyleWritableRect(writableRect);
  MovenaGL::MGLSpriteMessage::ViewActionStyle &action = native->OutputAction();
  action.msecPerChar = restoredSpeed;
  action.msecFade = restoredFade;
  action.vMove[0] = restoredEffect[0];
  action.vMove[1] = restoredEffect[1];
  action.vZoom[0] = restoredEffect[2];
  action.vZoom[1] = restoredEffect[3];
  action.zRotation = restoredEffect[4];
  MovenaGL::MGLLetteringDecoration &decoration = native->OutputDecoration();
  if (restoredBorder) {
    decoration.nFlags |= MovenaGL::MGLLetteringDecoration::flagBorder;
  } else {
    decoration.nFlags &= ~uint32_t{MovenaGL::MGLLetteringDecoration::flagBorder};
  }
  // The saved text is what was shown: replayed as it is, without a translation lookup.
  const std::wstring text = std::move(messageText);
  ForgetMessageText();
  ClearNative();
  uint32_t consumed = 0;
  if (const char *failed = OutputMessage(text, &consumed)) return failed;
  if (consumed < text.size()) {
    // Other fonts than the saving machine's may make the page longer: what fits is shown,
    // and the load goes on rather than failing as a whole.
    kestrin::platform::sdl::LogMessage(3, "KestrinVantle", "%s", kTextDoesNotFit);
  }
  FlushNative();
  messageRestorePending = false;
  ReportText();
  return nullptr;
}
