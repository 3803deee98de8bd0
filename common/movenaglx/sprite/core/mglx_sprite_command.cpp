// Control properties, the operations on a descendant named by an id path, the command
// protocol and the sprite XML attributes.
#include <vector>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "system/file/s_byte_buffer.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

// Clears bit, then sets it when the attribute's text is exactly "true" (or, inverted, unless
// it is). An absent attribute leaves the bit.
void ApplyCommandFlagAttribute(const SSystem::SXMLDocument *element, const wchar_t *name, uint64_t bit,
                               bool setWhenTrue, uint64_t *flags) {
  const SSystem::SXMLDocument::AttributeValue *value = element->FindAttribute(name);
  if (value == nullptr) return;
  // The comparison is exact, case included: "TRUE", "1" or an empty value all count as not true.
  // Such a value therefore still clears a normal flag and sets an inverted one.
  const bool isTrue = value->text.GetLength() == 4 && value->text.Compare(L"true") == 0;
  *flags &= ~bit;
  // For the inverted "key" attribute, "true" gives isTrue = true against setWhenTrue = false, so
  // the bit stays cleared, while "false" makes the two equal and sets it.
  if (isTrue == setWhenTrue) *flags |= bit;
}

// Appends one character as UTF-8 (characters outside Unicode become U+FFFD).
void AppendCommandUTF8(std::vector<uint8_t> *out, uint32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  // The lead byte carries the length and the high bits, and each following byte carries six more.
  // U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, which is E2 82 AC.
  if (c < 0x80) {
    out->push_back(static_cast<uint8_t>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
    out->push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
    out->push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<uint8_t>(0xF0 | (c >> 18)));
    out->push_back(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  }
}

// Counts the errors a document read reports.
class CommandErrorCounter : public SSystem::SParserErrorInterface {
 public:
  // The parser and message are ignored, since InvokeCommands needs only to know whether anything
  // was reported.
  void ReportError(SSystem::SStringParser *, const wchar_t *) override { ++errors; }
  int errors = 0;
};

}  // namespace

// Control properties of the base sprite.

SSystem::SString MGLSprite::GetText() { return SSystem::SString(); }
// The base sprite holds no text: the setters drop their arguments and GetText answers an empty
// string, so the path operations below can call them on whichever sprite they find.
void MGLSprite::SetText(const SSystem::SString &) {}
void MGLSprite::SetTextFont(const wchar_t *, int32_t) {}
bool MGLSprite::IsEnabled() { return (uiFlags_ & uiDisabled) == 0; }

// Posts a redraw only when the flag really changes, so setting the same state again costs nothing.
void MGLSprite::SetEnable(bool enable) {
  const uint64_t before = uiFlags_;
  if (enable) {
    // The constant is widened to 64 bits before it is complemented. Complementing a narrower
    // unsigned value would zero-extend the mask and clear the upper flags as well.
    uiFlags_ &= ~uint64_t{uiDisabled};
  } else {
    uiFlags_ |= uiDisabled;
  }
  if (before != uiFlags_) {
    SpriteLists::LockScope hold(this, __LINE__);
    // A hidden sprite shows nothing that could change, so no area is posted for it.
    if (visible_) PostUpdateToParent();
  }
}

// Scroll and button state have neutral answers here too: position, range and page size are 0 and a
// button is never checked.
int32_t MGLSprite::GetScrollPos(int32_t) { return 0; }
void MGLSprite::SetScrollPos(int32_t, int32_t) {}
int32_t MGLSprite::GetScrollRange(int32_t) { return 0; }
void MGLSprite::SetScrollRange(int32_t, int32_t) {}
int32_t MGLSprite::GetScrollPageSize(int32_t) { return 0; }
void MGLSprite::SetScrollPageSize(int32_t, int32_t) {}
bool MGLSprite::IsButtonChecked() { return false; }
void MGLSprite::CheckButton(bool) {}
void MGLSprite::AttachScrollBar(MGLSprite *) {}
void MGLSprite::DetachScrollBar(MGLSprite *) {}

// Answers 0 when the element's tag was handled and 1 when it was null, unnamed or unknown.
// InvokeCommands turns a 1 into its own failure result. The base writes nothing to reply.
int32_t MGLSprite::LoadXMLAttributes(const SSystem::SXMLDocument *element, SSystem::SXMLDocument *reply) {
  (void)reply;
  if (element == nullptr || element->tag.GetLength() == 0) return 1;
  if (element->tag.Compare(L"basic_flag") == 0) {
    // The three flags are independent. An element that names only one of them leaves the other two
    // as they were.
    ApplyCommandFlagAttribute(element, L"hit_transparency", uiHitTransparent, true, &uiFlags_);
    ApplyCommandFlagAttribute(element, L"modal_first", uiModalFirst, true, &uiFlags_);
    ApplyCommandFlagAttribute(element, L"modal_end", uiModalEnd, true, &uiFlags_);
    return 0;
  }
  if (element->tag.Compare(L"input") == 0) {
    // The attributes say what is allowed while the bits say what is blocked, hence the inverted
    // call: key="false" sets uiNoKeyInput and key="true" clears it.
    ApplyCommandFlagAttribute(element, L"key", uiNoKeyInput, false, &uiFlags_);
    ApplyCommandFlagAttribute(element, L"wheel", uiNoWheelInput, false, &uiFlags_);
    return 0;
  }
  return 1;
}

// Parses the text as an XML document and hands each top-level tag to LoadXMLAttributes in document
// order. Null text is read as an empty document.
int32_t MGLSprite::InvokeCommands(const wchar_t *text, SSystem::SXMLDocument *reply) {
  std::vector<uint8_t> bytes;
  if (text != nullptr) {
    // Each wide character is taken as one code point, because the document is read from a byte
    // buffer holding UTF-8.
    for (const wchar_t *c = text; *c != 0; ++c) AppendCommandUTF8(&bytes, static_cast<uint32_t>(*c));
  }
  SSystem::SByteBuffer file;
  if (!file.SetLength(static_cast<uint32_t>(bytes.size()))) return 1;
  if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
  // Writing leaves the position at the end of the data, so it has to go back to the start before
  // the document is read.
  file.Seek(0, SSystem::SeekBegin);
  SSystem::SXMLDocument document;
  CommandErrorCounter errors;
  // Both checks are needed, as the read may report errors through the counter and still answer 0.
  // Either one refuses the text before any element has been applied.
  if (document.ReadDocument(&file, &errors, -1) != 0 || errors.errors != 0) return 1;
  int32_t result = 0;
  for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
    SSystem::SXMLDocument *element = document.GetChildAt(i);
    if (element == nullptr || element->type != SSystem::SXMLDocument::xmlTag) continue;
    // A failing element does not stop the loop: the later ones are still applied and nothing
    // already applied is undone. A result of 1 therefore means that at least one element was
    // refused, not that none took effect.
    if (LoadXMLAttributes(element, reply) != 0) result = 1;
  }
  return result;
}

// Operations on a descendant. The one found is held for the operation: a change of it (a
// button's checked or enabled state) may reach its status listener, a script that lets go of it.

#define MGLX_SPRITE_ON_PATH(path, found) \
  MGLObjectHold selfHold(this); \
  SpriteLists::LockScope hold(this, __LINE__); \
  MGLSprite *found = FindSprite(path); \
  MGLObjectHold foundHold(found)

// Each path operation opens with the same macro. Its locals go away in reverse order: the hold on
// the found sprite first, then the lock, and the hold on this sprite last, so this sprite outlives
// its own lock scope. A path that finds nothing leaves found null.
bool MGLSprite::IsSpriteVisible(const wchar_t *path) {
  MGLX_SPRITE_ON_PATH(path, found);
  // This is the found sprite's own flag. A hidden ancestor does not change the answer.
  return found != nullptr && found->visible_;
}

void MGLSprite::SetSpriteVisible(const wchar_t *path, bool visible) {
  MGLX_SPRITE_ON_PATH(path, found);
  if (found != nullptr) found->SetVisible(visible);
}

// Answers 0 for a path that finds nothing, which a caller can't tell from a sprite whose priority
// is 0. The transparency and scroll getters share this property.
int32_t MGLSprite::GetSpritePriority(const wchar_t *path) {
  MGLX_SPRITE_ON_PATH(path, found);
  return found != nullptr ? found->priority_ : 0;
}

void MGLSprite::ChangeSpritePriority(const wchar_t *path, int32_t priority) {
  MGLX_SPRITE_ON_PATH(path, found);
  if (found != nullptr) found->ChangePriority(priority);
}

int32_t MGLSprite::GetSpriteTransparency(const wchar_t *path) {
  MGLX_SPRITE_ON_PATH(path, found);
  return found != nullptr ? found->param_.nTransparency : 0;
}

void MGLSprite::SetSpriteTransparency(const wchar_t *path, int32_t transparency) {
  MGLX_SPRITE_ON_PATH(path, found);
  if (found != nullptr) found->SetTransparency(transparency);
}

bool MGLSprite::GetSpriteRectangle(const wchar_t *path, MGLSpriteRect *rect) {
  MGLX_SPRITE_ON_PATH(path, found);
  return found != nullptr && found->GetRectangle(rect);
}

bool MGLSprite::GetSpriteTextRectangle(const wchar_t *path, MGLSpriteRect *rect) {
  MGLX_SPRITE_ON_PATH(path, found);
  if (found == nullptr) return false;
  // A text sprite answers the rectangle its text is laid out in, in its parent's coordinates.
  MGLSpriteRect text{0, 0, -1, -1};
  // The sprite has no text rectangle of its own, so its whole rectangle is answered instead, also
  // in the parent's coordinates.
  if (!found->GetTextRectangle(&text)) return found->GetRectangle(rect);
  // The work is done on a local copy, so rect keeps its old contents when the transformation
  // fails.
  if (!found->LocalToGlobalRect(&text)) return false;
  *rect = text;
  return true;
}

SSystem::SString MGLSprite::GetSpriteText(const wchar_t *path) {
  MGLX_SPRITE_ON_PATH(path, found);
  return found != nullptr ? found->GetText() : SSystem::SString();
}

void MGLSprite::SetSpriteText(const wchar_t *path, const SSystem::SString &text) {
  MGLX_SPRITE_ON_PATH(path, found);
  if (found != nullptr) found->SetText(text);
}

void MGLSprite::SetSpriteTextFont(const wchar_t *path, const wchar_t *fontName, int32_t size) {
  MGLX_SPRITE_ON_PATH(path, found);
  if (found != nullptr) found->SetTextFont(fontName, size);
}

void MGLSprite::SetSpriteImage(const wchar_t *path, const wchar_t *imageName) {
  (void)path;
  (void)imageName;
}

bool MGLSprite::IsSpriteEnabled(const wchar_t *path) {
  MGLX_SPRITE_ON_PATH(path, found);
  return found != nullptr && found->IsEnabled();
}

void MGLSprite::SetSpriteEnable(const wchar_t *path, bool enable) {
  MGLX_SPRITE_ON_PATH(path, found);
  if (found != nullptr) found->SetEnable(enable);
}

int32_t MGLSprite::GetSpriteScrollPos(const wchar_t *path, int32_t direction) {
  MGLX_SPRITE_ON_PATH(path, found);
  return found != nullptr ? found->GetScrollPos(direction) : 0;
}

void MGLSprite::SetSpriteScrollPos(const wchar_t *path, int32_t position, int32_t direction) {
  MGLX_SPRITE_ON_PATH(path, found);
  if (found != nullptr) found->SetScrollPos(position, direction);
}

int32_t MGLSprite::GetSpriteScrollRange(const wchar_t *path, int32_t direction) {
  MGLX_SPRITE_ON_PATH(path, found);
  return found != nullptr ? found->GetScrollRange(direction) : 0;
}

void MGLSprite::SetSpriteScrollRange(const wchar_t *path, int32_t range, int32_t direction) {
  MGLX_SPRITE_ON_PATH(path, found);
  if (found != nullptr) found->SetScrollRange(range, direction);
}

int32_t MGLSprite::GetSpriteScrollPageSize(const wchar_t *path, int32_t direction) {
  MGLX_SPRITE_ON_PATH(path, found);
  return found != nullptr ? found->GetScrollPageSize(direction) : 0;
}

void MGLSprite::SetSpriteScrollPageSize(const wchar_t *path, int32_t size, int32_t direction) {
  MGLX_SPRITE_ON_PATH(path, found);
  if (found != nullptr) found->SetScrollPageSize(size, direction);
}

bool MGLSprite::IsSpriteButtonChecked(const wchar_t *path) {
  MGLX_SPRITE_ON_PATH(path, found);
  return found != nullptr && found->IsButtonChecked();
}

// CheckButton may run listener code that drops the button, and foundHold keeps the object until
// this call has returned.
void MGLSprite::CheckSpriteButton(const wchar_t *path, bool check) {
  MGLX_SPRITE_ON_PATH(path, found);
  if (found != nullptr) found->CheckButton(check);
}

#undef MGLX_SPRITE_ON_PATH

// Commands.

bool MGLSprite::PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                            bool overwritable) {
  MGLSprite *parent = parent_.Get();
  // At the root the command turns around: it stops climbing and is offered down the key focus
  // chain. Priority and overwritable are not passed on from here.
  if (parent == nullptr) return QueryCommand(command, param, code);
  // A sprite without an id adds nothing to the path, so the parent sees the command unchanged,
  // even when it is null.
  if (id_.GetLength() == 0) return parent->OnCommand(command, param, code, priority, overwritable);
  // The id, a backslash and the command as one text; characters above U+FFFF become
  // surrogate pairs on the way through the UTF-16 id.
  std::wstring joined;
  // The extra 1 is for the backslash. The size is only a reservation, and the text still grows if
  // surrogate pairs make it longer.
  joined.reserve(id_.GetLength() + 1 + (command != nullptr ? std::char_traits<wchar_t>::length(command) : 0));
  for (uint32_t i = 0; i < id_.GetLength(); ++i) joined.push_back(static_cast<wchar_t>(id_.GetText()[i]));
  // A null command still gets the separator. A sprite "ok" posting "click" gives its parent
  // "ok\click", and if that parent is "dlg", the next one up receives "dlg\ok\click".
  joined.push_back(L'\\');
  if (command != nullptr) {
    for (const wchar_t *c = command; *c != 0; ++c) {
      const uint32_t u = static_cast<uint32_t>(*c);
      if (u >= 0x10000 && u <= 0x10FFFF) {
        // For U+1F600 the offset is 0xF600: its upper bits give 0xD83D, and the low ten bits of
        // the character give 0xDE00. The low bits need no subtraction, because 0x10000 has none of
        // them set.
        joined.push_back(static_cast<wchar_t>(0xD800 + ((u - 0x10000) >> 10)));
        joined.push_back(static_cast<wchar_t>(0xDC00 + (u & 0x3FF)));
      } else {
        joined.push_back(static_cast<wchar_t>(u & 0xFFFF));
      }
    }
  }
  return parent->OnCommand(joined.c_str(), param, code, priority, overwritable);
}

// Offers the command to this sprite's listener first. An answer of true ends its journey.
// Otherwise PostCommand prefixes the id and calls OnCommand on the parent, so the two methods
// alternate up to the root.
bool MGLSprite::OnCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority, bool overwritable) {
  // The listener may let go of this sprite; the command still goes on up from it.
  MGLObjectHold hold(this);
  // The listener is kept in a local for the whole call, so replacing the sprite's listener from
  // inside the callback does not pull it away.
  const KeptKeyListener listener = KeepKeyListener();
  if (listener != nullptr && listener->OnCommand(this, command, param, code, priority, overwritable)) return true;
  return PostCommand(command, param, code, priority, overwritable);
}

// Follows keyFocus_ from sprite to sprite. The base handles no command itself, so a chain of base
// sprites ends with false.
bool MGLSprite::QueryCommand(const wchar_t *command, int64_t param, int64_t code) {
  MGLSprite *focus = keyFocus_.Get();
  return focus != nullptr && focus->QueryCommand(command, param, code);
}

const wchar_t *MGLSprite::GetElementName() { return L"Sprite"; }

const wchar_t *MGLSprite::GetSerialClassName() { return L"RuxalTez4.Sprite"; }

}  // namespace MovenaGL
