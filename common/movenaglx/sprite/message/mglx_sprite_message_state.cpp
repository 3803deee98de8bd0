// The message sprite's body in the object stream: timing, style, the skin by name, the
// current lettering state and the markup. Items are not stored: loading lays the markup out
// again and puts the display clock and the pen back where they were.
#include <cstring>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/message/mglx_message_stream.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message_lock.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_map.h"
#include "system/string/s_string_parser.h"

namespace MovenaGL {

namespace {

// Two 32-bit integers and five floats fill 28 of these bytes; the last four are written as zeros
// and read back unused. Writer and reader must agree on the full 32, or the skin name that follows
// would be read from the wrong offset.
constexpr size_t kMessageSavedViewActionBytes = 32;


// Lays the record out by fixed offsets: the two times at 0 and 4, then the floats from 8 in steps
// of 4, so zRotation (i = 4) lands at 24 and ends at 28.
bool WriteMessageViewAction(SSystem::SFileInterface *stream, const MGLSpriteMessage::ViewActionStyle &v) {
  uint8_t bytes[kMessageSavedViewActionBytes] = {};
  MessageStream::PutWord(bytes, static_cast<uint32_t>(v.msecPerChar));
  MessageStream::PutWord(bytes + 4, static_cast<uint32_t>(v.msecFade));
  const float reals[5] = {v.vMove[0], v.vMove[1], v.vZoom[0], v.vZoom[1], v.zRotation};
  for (int i = 0; i < 5; ++i) {
    uint32_t word = 0;
    // Copying the bits instead of converting the value brings the float back exactly and avoids
    // reading it through a pointer of another type.
    std::memcpy(&word, &reals[i], 4);
    MessageStream::PutWord(bytes + 8 + 4 * i, word);
  }
  return SpriteStream::WriteBytes(stream, bytes, sizeof(bytes));
}

// Fills v only once the whole record has been read, so a short stream leaves it untouched. The
// floats must be taken in the order WriteMessageViewAction puts them: move, zoom, rotation.
bool ReadMessageViewAction(SSystem::SFileInterface *stream, MGLSpriteMessage::ViewActionStyle *v) {
  uint8_t bytes[kMessageSavedViewActionBytes];
  if (!SpriteStream::ReadBytes(stream, bytes, sizeof(bytes))) return false;
  v->msecPerChar = static_cast<int32_t>(MessageStream::GetWord(bytes));
  v->msecFade = static_cast<int32_t>(MessageStream::GetWord(bytes + 4));
  float reals[5];
  for (int i = 0; i < 5; ++i) {
    const uint32_t word = MessageStream::GetWord(bytes + 8 + 4 * i);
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

// Returns 0 on success and nonzero on failure. The base class writes its part first, before this
// guard is taken, and LoadObject must read in the same order. A failure partway leaves the bytes
// already written in the stream.
int32_t MGLSpriteMessage::SaveObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  if (const int32_t result = MGLSprite::SaveObject(stream)) return result;
  MessageLockGuard hold(this, __LINE__);
  // A null face is stored as an empty string, so the stream doesn't tell the two apart.
  SSystem::SString mainFace = style_.font.strFace != nullptr ? SSystem::SString(style_.font.strFace) : SSystem::SString();
  SSystem::SString rubyFace =
      style_.fontRuby.strFace != nullptr ? SSystem::SString(style_.fontRuby.strFace) : SSystem::SString();
  // The order of this chain is the format, and && stops it at the first failed write. The two
  // literal zeros hold a slot after each font's size; LoadObject reads them into placeholder and
  // drops them.
  bool ok = MessageStream::WriteU32(stream, timeEnd_) && MessageStream::WriteU32(stream, timeNext_) &&
            MessageStream::WriteU32(stream, timeShown_) && MessageStream::WriteU32(stream, speedRatio_) &&
            MessageStream::WriteString(stream, mainFace) && MessageStream::WriteString(stream, rubyFace) &&
            MessageStream::WriteString(stream, prohibitionHolder_) &&
            MessageStream::WriteU32(stream, static_cast<uint32_t>(style_.boxAlign)) &&
            MessageStream::WriteU32(stream, style_.font.nStyles) && MessageStream::WriteU32(stream, style_.font.nSize) &&
            MessageStream::WriteU32(stream, 0) && MGLLetterer::WriteLetteringContext(&style_.context, stream) == 0 &&
            MessageStream::WriteDecoration(stream, style_.decoration) && MessageStream::WriteU32(stream, style_.fontRuby.nStyles) &&
            MessageStream::WriteU32(stream, style_.fontRuby.nSize) && MessageStream::WriteU32(stream, 0);
  // LoadObject reads one decoration for each element of decoLink, so this count and the array's
  // size have to stay equal.
  for (int i = 0; ok && i < 3; ++i) ok = MessageStream::WriteDecoration(stream, style_.decoLink[i]);
  ok = ok && WriteMessageViewAction(stream, style_.viewAction);
  if (!ok) return 1;
  SSystem::SString skinName;
  // The skin goes out as the name the current mapper knows it by. With no mapper, no skin or no
  // name, the string stays empty but is still written, so the fields after it keep their places.
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper != nullptr && skin_.Get() != nullptr) {
    if (const wchar_t *name = mapper->GetObjectName(skin_.Get())) skinName = SSystem::SString(name);
  }
  ok = MessageStream::WriteString(stream, skinName) && MGLLetterer::WriteLetteringContext(&context_, stream) == 0 &&
       MessageStream::WriteDecoration(stream, decoration_) && MessageStream::WriteString(stream, GetText());
  return ok ? 0 : 1;
}

// The body is read into locals first, and this class's style, strings and timing are replaced only
// when every read has worked. ClearMessage and the base class's load come earlier, though, so a
// failed load doesn't bring the former message back.
int32_t MGLSpriteMessage::LoadObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  ClearMessage();
  if (const int32_t result = MGLSprite::LoadObject(stream)) return result;
  // Holds timeEnd_, timeNext_, timeShown_ and speedRatio_ in that order until the layout is done:
  // a stream starting 4000, 3500, 1200, 100 ends with timeShown_ at 1200 and speedRatio_ at 100.
  uint32_t times[4] = {};
  for (uint32_t &time : times) {
    if (!MessageStream::ReadU32(stream, &time)) return 1;
  }
  SSystem::SString faces[3];
  for (SSystem::SString &face : faces) {
    if (!MessageStream::ReadString(stream, &face)) return 1;
  }
  // Starting from a copy of the present style keeps the values of fields the stream doesn't carry.
  MessageStyle style = style_;
  uint32_t words[3] = {};
  for (uint32_t &word : words) {
    if (!MessageStream::ReadU32(stream, &word)) return 1;
  }
  uint32_t placeholder = 0;
  if (!MessageStream::ReadU32(stream, &placeholder)) return 1;
  if (MGLLetterer::ReadLetteringContext(&style.context, stream) != 0) return 1;
  if (!MessageStream::ReadDecoration(stream, &style.decoration)) return 1;
  uint32_t ruby[2] = {};
  if (!MessageStream::ReadU32(stream, &ruby[0]) || !MessageStream::ReadU32(stream, &ruby[1]) || !MessageStream::ReadU32(stream, &placeholder)) {
    return 1;
  }
  for (LetteringDecoration &link : style.decoLink) {
    if (!MessageStream::ReadDecoration(stream, &link)) return 1;
  }
  if (!ReadMessageViewAction(stream, &style.viewAction)) return 1;
  SSystem::SString skinName;
  if (!MessageStream::ReadString(stream, &skinName)) return 1;
  LetteringContext current = MGLSpriteTextStyle::DefaultLetteringContext();
  if (MGLLetterer::ReadLetteringContext(&current, stream) != 0) return 1;
  LetteringDecoration decoration{};
  if (!MessageStream::ReadDecoration(stream, &decoration)) return 1;
  SSystem::SString markupText;
  if (!MessageStream::ReadString(stream, &markupText)) return 1;

  {
    // This guard ends with the block, so it is no longer held when the layout below runs.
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
    // Must follow the three holder assignments, since giving a holder new text can move the
    // characters that the style's pointers refer to.
    RepointStyleStrings();
    // Without a current mapper skin_ is left as it is; with one, a name that finds nothing sets it
    // to null.
    if (MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent()) {
      SSystem::SObject *found = mapper->FindObjectByName(skinName.GetWideCharArray());
      MGLSkinManager *skin = found != nullptr ? BSLCast<MGLSkinManager>(found) : nullptr;
      if (skin_.Get() != skin) skin_ = skin;
    }
    // The saved pen state takes its prohibition string from the restored style, so it must be set
    // after the style's strings are in place.
    current.strProhibition = style_.context.strProhibition;
    decoration_ = decoration;
    // The layout starts from the style's own context, not from the saved pen, which describes
    // where the message had got to and waits in current.
    context_ = style_.context;
    // Face, styles and size all have to be set before CreateCurrentFont, which the layout depends
    // on for its lettering.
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
  // Set only after the layout and alignment, which work on the same members and could otherwise
  // overwrite the restored values.
  timeEnd_ = times[0];
  timeNext_ = times[1];
  timeShown_ = times[2];
  speedRatio_ = times[3];
  context_ = current;
  return 0;
}

}  // namespace MovenaGL
