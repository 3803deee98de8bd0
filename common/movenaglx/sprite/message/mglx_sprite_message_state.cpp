// The message sprite's body in the object stream: timing, style, the skin by name, the
// current lettering state and the markup. Items are not stored: loading lays the markup out
// again and puts the display clock and the pen back where they were.
#include <cstring>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message_lock.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_map.h"
#include "system/string/s_string_parser.h"

namespace MovenaGL {

namespace {

constexpr size_t kMessageSavedDecorationBytes = 56;
constexpr size_t kMessageSavedViewActionBytes = 32;

void PutMessageWord(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetMessageWord(const uint8_t *at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

bool WriteMessageU32(SSystem::SFileInterface *stream, uint32_t value) {
  uint8_t bytes[4];
  PutMessageWord(bytes, value);
  return SpriteStream::WriteBytes(stream, bytes, 4);
}

bool ReadMessageU32(SSystem::SFileInterface *stream, uint32_t *value) {
  uint8_t bytes[4];
  if (!SpriteStream::ReadBytes(stream, bytes, 4)) return false;
  *value = GetMessageWord(bytes);
  return true;
}

// A count and that many UTF-16 units, little-endian; null and empty write 0.
bool WriteMessageString(SSystem::SFileInterface *stream, const SSystem::SString &text) {
  const uint32_t n = text.GetLength();
  if (!WriteMessageU32(stream, n)) return false;
  std::vector<uint8_t> bytes(size_t{n} * 2);
  for (uint32_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text.GetText()[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(text.GetText()[i] >> 8);
  }
  return SpriteStream::WriteBytes(stream, bytes.data(), bytes.size());
}

// false for a short count, or a count larger than what the stream still holds (checked before
// anything is allocated). 0xFFFFFFFF is no string.
bool ReadMessageString(SSystem::SFileInterface *stream, SSystem::SString *text) {
  uint32_t n = 0;
  if (!ReadMessageU32(stream, &n)) return false;
  if (n == 0xFFFFFFFFu || n == 0) {
    *text = SSystem::SString(L"");
    return true;
  }
  if (!SpriteStream::CountFits(stream, n, 2)) return false;
  std::vector<uint8_t> bytes(size_t{n} * 2);
  if (!SpriteStream::ReadBytes(stream, bytes.data(), bytes.size())) return false;
  std::vector<char16_t> units(n);
  for (uint32_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  SSystem::SString result;
  result.AssignUTF16(units.data(), n);
  *text = result;
  return true;
}

bool WriteMessageDecoration(SSystem::SFileInterface *stream, const MGLLetteringDecoration &d) {
  uint8_t bytes[kMessageSavedDecorationBytes] = {};
  const uint32_t words[9] = {d.nFlags, d.rgbaBody, d.widthBorder, d.rgbaBorder, d.rgbaShadow,
                             static_cast<uint32_t>(d.ptShadowX), static_cast<uint32_t>(d.ptShadowY),
                             d.widthBorder2, d.rgbaBorder2};
  for (int i = 0; i < 9; ++i) PutMessageWord(bytes + 4 * i, words[i]);
  return SpriteStream::WriteBytes(stream, bytes, sizeof(bytes));
}

bool ReadMessageDecoration(SSystem::SFileInterface *stream, MGLLetteringDecoration *d) {
  uint8_t bytes[kMessageSavedDecorationBytes];
  if (!SpriteStream::ReadBytes(stream, bytes, sizeof(bytes))) return false;
  MGLLetteringDecoration read{};
  read.nFlags = GetMessageWord(bytes);
  read.rgbaBody = GetMessageWord(bytes + 4);
  read.widthBorder = GetMessageWord(bytes + 8);
  read.rgbaBorder = GetMessageWord(bytes + 12);
  read.rgbaShadow = GetMessageWord(bytes + 16);
  read.ptShadowX = static_cast<int32_t>(GetMessageWord(bytes + 20));
  read.ptShadowY = static_cast<int32_t>(GetMessageWord(bytes + 24));
  read.widthBorder2 = GetMessageWord(bytes + 28);
  read.rgbaBorder2 = GetMessageWord(bytes + 32);
  *d = read;
  return true;
}

bool WriteMessageViewAction(SSystem::SFileInterface *stream, const MGLSpriteMessage::ViewActionStyle &v) {
  uint8_t bytes[kMessageSavedViewActionBytes] = {};
  PutMessageWord(bytes, static_cast<uint32_t>(v.msecPerChar));
  PutMessageWord(bytes + 4, static_cast<uint32_t>(v.msecFade));
  const float reals[5] = {v.vMove[0], v.vMove[1], v.vZoom[0], v.vZoom[1], v.zRotation};
  for (int i = 0; i < 5; ++i) {
    uint32_t word = 0;
    std::memcpy(&word, &reals[i], 4);
    PutMessageWord(bytes + 8 + 4 * i, word);
  }
  return SpriteStream::WriteBytes(stream, bytes, sizeof(bytes));
}

bool ReadMessageViewAction(SSystem::SFileInterface *stream, MGLSpriteMessage::ViewActionStyle *v) {
  uint8_t bytes[kMessageSavedViewActionBytes];
  if (!SpriteStream::ReadBytes(stream, bytes, sizeof(bytes))) return false;
  v->msecPerChar = static_cast<int32_t>(GetMessageWord(bytes));
  v->msecFade = static_cast<int32_t>(GetMessageWord(bytes + 4));
  float reals[5];
  for (int i = 0; i < 5; ++i) {
    const uint32_t word = GetMessageWord(bytes + 8 + 4 * i);
    std::memcpy(&reals[i], &word, 4);
  }
  v->vMove[0] = reals[0];
  v->vMove[1] = reals[1];
  v->vZoom[0] = reals[2];
  v->vZoom[1] = reals[3];
  v->zRotation = reals[4];
  return true;
}

}  // namespace

int32_t MGLSpriteMessage::SaveObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  if (const int32_t result = MGLSprite::SaveObject(stream)) return result;
  MessageLockGuard hold(this, __LINE__);
  SSystem::SString mainFace = style_.font.strFace != nullptr ? SSystem::SString(style_.font.strFace) : SSystem::SString();
  SSystem::SString rubyFace =
      style_.fontRuby.strFace != nullptr ? SSystem::SString(style_.fontRuby.strFace) : SSystem::SString();
  bool ok = WriteMessageU32(stream, timeEnd_) && WriteMessageU32(stream, timeNext_) &&
            WriteMessageU32(stream, timeShown_) && WriteMessageU32(stream, speedRatio_) &&
            WriteMessageString(stream, mainFace) && WriteMessageString(stream, rubyFace) &&
            WriteMessageString(stream, prohibitionHolder_) &&
            WriteMessageU32(stream, static_cast<uint32_t>(style_.boxAlign)) &&
            WriteMessageU32(stream, style_.font.nStyles) && WriteMessageU32(stream, style_.font.nSize) &&
            WriteMessageU32(stream, 0) && MGLLetterer::WriteLetteringContext(&style_.context, stream) == 0 &&
            WriteMessageDecoration(stream, style_.decoration) && WriteMessageU32(stream, style_.fontRuby.nStyles) &&
            WriteMessageU32(stream, style_.fontRuby.nSize) && WriteMessageU32(stream, 0);
  for (int i = 0; ok && i < 3; ++i) ok = WriteMessageDecoration(stream, style_.decoLink[i]);
  ok = ok && WriteMessageViewAction(stream, style_.viewAction);
  if (!ok) return 1;
  SSystem::SString skinName;
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper != nullptr && skin_.Get() != nullptr) {
    if (const wchar_t *name = mapper->GetObjectName(skin_.Get())) skinName = SSystem::SString(name);
  }
  ok = WriteMessageString(stream, skinName) && MGLLetterer::WriteLetteringContext(&context_, stream) == 0 &&
       WriteMessageDecoration(stream, decoration_) && WriteMessageString(stream, GetText());
  return ok ? 0 : 1;
}

int32_t MGLSpriteMessage::LoadObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  ClearMessage();
  if (const int32_t result = MGLSprite::LoadObject(stream)) return result;
  uint32_t times[4] = {};
  for (uint32_t &time : times) {
    if (!ReadMessageU32(stream, &time)) return 1;
  }
  SSystem::SString faces[3];
  for (SSystem::SString &face : faces) {
    if (!ReadMessageString(stream, &face)) return 1;
  }
  MessageStyle style = style_;
  uint32_t words[3] = {};
  for (uint32_t &word : words) {
    if (!ReadMessageU32(stream, &word)) return 1;
  }
  uint32_t placeholder = 0;
  if (!ReadMessageU32(stream, &placeholder)) return 1;
  if (MGLLetterer::ReadLetteringContext(&style.context, stream) != 0) return 1;
  if (!ReadMessageDecoration(stream, &style.decoration)) return 1;
  uint32_t ruby[2] = {};
  if (!ReadMessageU32(stream, &ruby[0]) || !ReadMessageU32(stream, &ruby[1]) || !ReadMessageU32(stream, &placeholder)) {
    return 1;
  }
  for (LetteringDecoration &link : style.decoLink) {
    if (!ReadMessageDecoration(stream, &link)) return 1;
  }
  if (!ReadMessageViewAction(stream, &style.viewAction)) return 1;
  SSystem::SString skinName;
  if (!ReadMessageString(stream, &skinName)) return 1;
  LetteringContext current = MGLSpriteTextStyle::DefaultLetteringContext();
  if (MGLLetterer::ReadLetteringContext(&current, stream) != 0) return 1;
  LetteringDecoration decoration{};
  if (!ReadMessageDecoration(stream, &decoration)) return 1;
  SSystem::SString markupText;
  if (!ReadMessageString(stream, &markupText)) return 1;

  {
    MessageLockGuard hold(this, __LINE__);
    style.boxAlign = static_cast<int32_t>(words[0]);
    style.font.nStyles = words[1];
    style.font.nSize = words[2];
    style.fontRuby.nStyles = ruby[0];
    style.fontRuby.nSize = ruby[1];
    style_ = style;
    faceHolder_ = faces[0];
    rubyFaceHolder_ = faces[1];
    prohibitionHolder_ = faces[2];
    RepointStyleStrings();
    if (MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent()) {
      SSystem::SObject *found = mapper->FindObjectByName(skinName.GetWideCharArray());
      MGLSkinManager *skin = found != nullptr ? BSLCast<MGLSkinManager>(found) : nullptr;
      if (skin_.Get() != skin) skin_ = skin;
    }
    current.strProhibition = style_.context.strProhibition;
    decoration_ = decoration;
    context_ = style_.context;
    SetCurrentFace(faceHolder_);
    fontStyle_.nStyles = style_.font.nStyles;
    fontStyle_.nSize = style_.font.nSize;
    CreateCurrentFont();
    markup_.RemoveAllElements();
    SSystem::SStringParser parser(markupText);
    SSystem::SStringMap entities;
    SSystem::SParserErrorInterface ignore;
    markup_.ParseElement(parser, entities, &ignore);
  }
  LayoutElement(&markup_);
  // The saved items stood where the vertical alignment had put them.
  VerticalAlignmentMessage();
  MessageLockGuard hold(this, __LINE__);
  timeEnd_ = times[0];
  timeNext_ = times[1];
  timeShown_ = times[2];
  speedRatio_ = times[3];
  context_ = current;
  return 0;
}

}  // namespace MovenaGL
