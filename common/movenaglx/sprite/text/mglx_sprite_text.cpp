/*
 * Renders a text into an image and shows it as the sprite's picture, keeping the letter boxes of
 * that layout beside it. Changes to text, font or style are stored under the sprite's lock and end
 * in UpdateTextImage, which works from a copy of the state and then swaps in the new picture,
 * boxes and centre. The style record carries raw pointers, so its face and any custom prohibition
 * text are kept in strings of the sprite and the record is pointed at them again after a change.
 * Saving and loading use one fixed field order, and loading renders the picture anew.
 */
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"

#include <algorithm>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainTextSprite() { return new MGLSpriteText(); }

const MGLClassRegistration kTextSpriteRegistration(MGLSpriteText::kClassRecord);

// The decoration's saved form ends with this many zero bytes.
constexpr uint32_t kTextSpriteDecorationPadding = 20;
constexpr uint32_t kTextSpriteNullString = 0xFFFFFFFF;
// Borders are grown a pixel per pass over the whole letter: wider ones from a saved game or a
// script are drawn at this width, so a style cannot make one rendering take minutes.
constexpr uint32_t kTextSpriteWidestBorder = 32;

// UTF-16 to UTF-32 with pairs joined (the face).
std::wstring TextSpriteJoinedWide(const SSystem::SString &text) {
  std::wstring wide;
  const char16_t *units = text.GetText();
  const uint32_t n = text.GetLength();
  wide.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    const char32_t unit = units[i];
    // Joins a pair only when a low surrogate really follows; a lone surrogate is passed on as it
    // is. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra increment skips
    // the second unit.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
      ++i;
    } else {
      wide.push_back(static_cast<wchar_t>(unit));
    }
  }
  return wide;
}

// UTF-16 widened unit by unit (a pair stays two values): what the letterer is given.
std::wstring TextSpriteUnitWide(const SSystem::SString &text) {
  // Index i of the result is index i of the source string, which the joined form above does not
  // guarantee.
  std::wstring wide;
  const char16_t *units = text.GetText();
  wide.reserve(text.GetLength());
  for (uint32_t i = 0; i < text.GetLength(); ++i) wide.push_back(static_cast<wchar_t>(units[i]));
  return wide;
}

// Writes the unit count and then each unit as 16 bits, stopping at the first failure. An empty
// string is just the count 0; the null marker is only looked for when reading.
bool WriteTextSpriteString(SSystem::SFileInterface *stream, const SSystem::SString &text) {
  const uint32_t n = text.GetLength();
  if (!SpriteStream::WriteValue(stream, n)) return false;
  if (n == 0) return true;
  bool ok = true;
  for (uint32_t i = 0; i < n && ok; ++i) ok = SpriteStream::WriteValue(stream, static_cast<uint16_t>(text.GetText()[i]));
  return ok;
}

// A stored string: a count (0xFFFFFFFF a null string) and that many units, checked against
// what the stream still holds before anything is allocated.
bool ReadTextSpriteString(SSystem::SFileInterface *stream, SSystem::SString *text) {
  uint32_t n = 0;
  if (!SpriteStream::ReadValue(stream, &n)) return false;
  // Tested before the size check because this value is a marker, not a count.
  if (n == kTextSpriteNullString) {
    text->SetNull();
    return true;
  }
  if (!SpriteStream::CountFits(stream, n, 2)) return false;
  std::u16string units(n, u'\0');
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t unit = 0;
    if (!SpriteStream::ReadValue(stream, &unit)) return false;
    units[i] = static_cast<char16_t>(unit);
  }
  // The output is assigned only once every unit has been read, so a stream that ends early leaves
  // the caller's string as it was.
  text->AssignUTF16(units.c_str(), n);
  return true;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteText, "MovenaGL::MGLSpriteText", CreatePlainTextSprite, MGLSprite)

MGLSpriteText::MGLSpriteText() {
  ModifyUIFlags(uiHitTransparent, 0);
  face_ = SSystem::SString(style_.font.strFace);
  AdoptFace(face_);
}

// Style and face start at their defaults here; Duplicate fills them in afterwards and then renders
// a picture for the copy.
MGLSpriteText::MGLSpriteText(const MGLSpriteText &source) : MGLSprite(source), text_(source.text_) {
  ModifyUIFlags(uiHitTransparent, 0);
  AdoptFace(face_);
}

MGLSpriteText::~MGLSpriteText() {
  if (MGLSprite *parent = parent_.Get()) {
    if (Lock(100) == 0) {
      parent->DetachChild(this);
      Unlock();
    }
  }
  // The picture is unhooked before it is deleted, so the base sprite is not left pointing at a
  // freed image.
  AttachImage(nullptr, nullptr);
  delete textImage_;
  textImage_ = nullptr;
}

// The style's face pointer refers to the buffer of faceWide_, which may move on assignment, so it
// is taken again on each change. Setting faceWide_ anywhere else would leave the style with a
// stale pointer.
void MGLSpriteText::AdoptFace(const SSystem::SString &face) {
  face_ = face;
  faceWide_ = TextSpriteJoinedWide(face_);
  style_.font.strFace = faceWide_.c_str();
}

void MGLSpriteText::AdoptProhibition(const wchar_t *text) {
  // Null and the shared default are recognised by address, not by content, and stored as they are.
  // A different string with the same characters counts as custom text and is copied.
  if (text == nullptr || text == kDefaultLineStartProhibition) {
    style_.context.strProhibition = text;
    return;
  }
  std::wstring copy(text);  // text may point into prohibitionWide_ itself
  prohibitionWide_ = std::move(copy);
  style_.context.strProhibition = prohibitionWide_.c_str();
}

// The generation moves only if there were boxes to drop, so clearing twice counts as one change.
// The caller holds the lock.
void MGLSpriteText::ClearLetterBoxes() {
  if (letterBoxes_.empty()) return;
  letterBoxes_.clear();
  layoutGeneration_.fetch_add(1, std::memory_order_release);
}

MGLObject *MGLSpriteText::Duplicate() {
  auto *copy = new MGLSpriteText(*this);
  TextStyle style;
  std::wstring face;
  std::wstring prohibition;
  {
    SpriteLists::LockScope hold(this, __LINE__);
    style = style_;
    face = faceWide_;
    if (style_.context.strProhibition != nullptr) prohibition = style_.context.strProhibition;
  }
  {
    SpriteLists::LockScope hold(copy, __LINE__);
    copy->style_ = style;
    // The copy's own gradation colours, not the ones this sprite keeps.
    copy->style_.decoration.gradationColors = copy->gradation_.empty() ? nullptr : copy->gradation_.data();
    copy->AdoptFace(SSystem::SString(face.c_str()));
    // The source's lock is released by now, so this pointer is only compared; custom text comes
    // from the local copy taken under the lock.
    const wchar_t *own = style.context.strProhibition;
    copy->AdoptProhibition(own == nullptr || own == kDefaultLineStartProhibition ? own : prohibition.c_str());
  }
  copy->UpdateTextImage();
  return copy;
}

SSystem::SString MGLSpriteText::GetText() {
  SpriteLists::LockScope hold(this, __LINE__);
  return text_;
}

void MGLSpriteText::SetText(const SSystem::SString &text) {
  {
    SpriteLists::LockScope hold(this, __LINE__);
    // Null and empty are both stored as a default string, and UpdateTextImage then removes the
    // picture.
    if (text.IsNull() || text.IsEmpty()) {
      text_ = SSystem::SString();
    } else {
      text_ = text;
    }
  }
  UpdateTextImage();
}

void MGLSpriteText::SetTextFont(const wchar_t *face, int32_t size) {
  {
    SpriteLists::LockScope hold(this, __LINE__);
    // Size 0 keeps the current size, so the face can be changed alone.
    if (size != 0) style_.font.nSize = static_cast<uint32_t>(size);
    SSystem::SString chosen(face);
    ResolveFontFace(chosen);
    AdoptFace(chosen);
  }
  UpdateTextImage();
}

void MGLSpriteText::SetTextStyle(const TextStyle &style) {
  SpriteLists::LockScope hold(this, __LINE__);
  // The record's face may point into this sprite: take it before anything changes.
  const std::wstring face = style.font.strFace != nullptr ? std::wstring(style.font.strFace) : std::wstring();
  const wchar_t *given = style.context.strProhibition;
  const bool ownProhibition = given != nullptr && given != kDefaultLineStartProhibition;
  const std::wstring prohibition = ownProhibition ? std::wstring(given) : std::wstring();
  // Without a colour pointer the count becomes 0, and it is capped at 16: a style claiming 20
  // colours has 16 copied, and 16 is also the count stored.
  const uint32_t colours = style.decoration.gradationColors != nullptr ? std::min(style.decoration.gradationCount, 16u) : 0;
  std::vector<uint32_t> gradation(style.decoration.gradationColors, style.decoration.gradationColors + colours);
  style_ = style;
  gradation_ = std::move(gradation);
  style_.decoration.gradationColors = gradation_.empty() ? nullptr : gradation_.data();
  style_.decoration.gradationCount = colours;
  AdoptFace(SSystem::SString(face.c_str()));
  AdoptProhibition(ownProhibition ? prohibition.c_str() : given);
  // The scope above is still open, so UpdateTextImage takes the lock a second time on this thread;
  // the lock has to allow that.
  UpdateTextImage();
}

// The returned record still points at strings and colours held by this sprite, so those pointers
// last only until the next style or font change or the sprite's end.
MGLSpriteText::TextStyle MGLSpriteText::GetTextStyle() {
  SpriteLists::LockScope hold(this, __LINE__);
  return style_;
}

// Gives the layout rectangle from the style, not the extent of the rendered picture. It is filled
// even when there is no text.
bool MGLSpriteText::GetTextRectangle(MGLSpriteRect *rect) {
  SpriteLists::LockScope hold(this, __LINE__);
  const MGLLetteringRect &box = style_.context.rectWritable;
  *rect = MGLSpriteRect{box.left, box.top, box.right, box.bottom};
  return true;
}

std::vector<MGLLetterBox> MGLSpriteText::CopyLetterBoxes() {
  SpriteLists::LockScope hold(this, __LINE__);
  return letterBoxes_;
}

void MGLSpriteText::UpdateTextImage() {
  SSystem::SString text;
  TextStyle style;
  std::wstring face;
  std::wstring prohibition;
  {
    SpriteLists::LockScope hold(this, __LINE__);
    text = text_;
    style = style_;
    face = faceWide_;
    if (style_.context.strProhibition != nullptr) prohibition = style_.context.strProhibition;
  }
  // The copy's texts live here while the layout runs without the lock.
  style.font.strFace = face.c_str();
  if (style.context.strProhibition != nullptr) style.context.strProhibition = prohibition.c_str();
  // Only the local copy is capped. A border of 500 is drawn at 32, while the stored style, and so
  // a saved game, keeps 500.
  style.decoration.widthBorder = std::min(style.decoration.widthBorder, kTextSpriteWidestBorder);
  style.decoration.widthBorder2 = std::min(style.decoration.widthBorder2, kTextSpriteWidestBorder);
  if (text.IsEmpty()) {
    {
      SpriteLists::LockScope hold(this, __LINE__);
      ClearLetterBoxes();
      AttachImage(nullptr, nullptr);
      delete textImage_;
      textImage_ = nullptr;
      hasImage_ = 0;
    }
    return;
  }
  const std::wstring wide = TextSpriteUnitWide(text);
  int32_t offset[2] = {0, 0};
  std::vector<MGLLetterBox> boxes;
  MGLImage *image = CreateTextImage(offset, style, wide.c_str(), &boxes);

  SpriteLists::LockScope hold(this, __LINE__);
  // The old picture is detached before deletion, and this happens even if rendering failed, so a
  // failure leaves no outdated text on show.
  AttachImage(nullptr, nullptr);
  delete textImage_;
  textImage_ = image;
  hasImage_ = image != nullptr ? 1 : 0;
  imageOffset_[0] = offset[0];
  imageOffset_[1] = offset[1];
  if (image == nullptr) {
    ClearLetterBoxes();
    return;
  }
  // Moves the boxes from layout to image coordinates. With an offset of -4, a letter at x 10 in
  // the layout lies at x 14 in the image.
  for (MGLLetterBox &box : boxes) {
    box.x -= static_cast<float>(offset[0]);
    box.y -= static_cast<float>(offset[1]);
  }
  letterBoxes_ = std::move(boxes);
  verticalLayout_.store(static_cast<uint8_t>(style.context.flagVertical & 1), std::memory_order_relaxed);
  // Raised after the boxes and the direction are stored; with release order, a thread that reads
  // the new number with acquire also sees that direction.
  layoutGeneration_.fetch_add(1, std::memory_order_release);
  AttachImage(image, nullptr);
  double centre[2] = {-static_cast<double>(offset[0]), -static_cast<double>(offset[1])};
  MGLImageBufferInfo info{};
  double w = 0, h = 0;
  // If the size cannot be read, width and height stay 0 and the alignment below uses the full box
  // size.
  if (image->GetImageInfo(&info) == 0) {
    w = info.width;
    h = info.height;
  }
  const MGLLetteringRect &box = style.context.rectWritable;
  // The right and bottom edges are inclusive, so 0 to 99 is 100 wide. The subtraction is done in
  // 64 bits because extreme edges would overflow 32.
  const double boxWidth = static_cast<double>(int64_t{box.right} - box.left + 1);
  const double boxHeight = static_cast<double>(int64_t{box.bottom} - box.top + 1);
  // Spare room in the box shifts the centre: for a box 100 wide, an image 60 wide and offset 0, it
  // becomes -40 for right and -20 for centred. Other values keep the offset alone.
  switch (style.boxAlign & alignBoxHorzMask) {
    case alignBoxRight: centre[0] -= boxWidth - w; break;
    case alignBoxCenter: centre[0] += -0.5 * (boxWidth - w); break;
    default: break;
  }
  switch (style.boxAlign & alignBoxVertMask) {
    case alignBoxBottom: centre[1] -= boxHeight - h; break;
    case alignBoxVCenter: centre[1] += -0.5 * (boxHeight - h); break;
    default: break;
  }
  SetCenterPosition(centre[0], centre[1]);
  if (IsVisible()) PostUpdateToParent();
}

int32_t MGLSpriteText::SaveObject(SSystem::SFileInterface *stream) {
  if (int32_t result = MGLSprite::SaveObject(stream)) return result;
  SpriteLists::LockScope hold(this, __LINE__);
  bool ok = true;
  // The write has already run when its result arrives here, so later fields are still attempted
  // after a failure, and one failure is enough to make the method return 1.
  auto note = [&ok](bool written) { ok = written && ok; };
  note(SpriteStream::WriteValue(stream, static_cast<uint32_t>(style_.boxAlign)));
  note(SpriteStream::WriteValue(stream, style_.font.nStyles));
  note(SpriteStream::WriteValue(stream, style_.font.nSize));
  // Holds a place in the format; LoadObject reads this word and ignores it, but dropping it would
  // shift everything after it.
  note(SpriteStream::WriteValue(stream, uint32_t{0}));
  note(MGLLetterer::WriteLetteringContext(&style_.context, stream) == 0);
  const LetteringDecoration &d = style_.decoration;
  const uint32_t words[9] = {d.nFlags,     d.rgbaBody,   d.widthBorder,
                             d.rgbaBorder, d.rgbaShadow, static_cast<uint32_t>(d.ptShadowX),
                             static_cast<uint32_t>(d.ptShadowY), d.widthBorder2, d.rgbaBorder2};
  for (uint32_t word : words) note(SpriteStream::WriteValue(stream, word));
  const uint8_t padding[kTextSpriteDecorationPadding] = {};
  note(SpriteStream::WriteBytes(stream, padding, sizeof(padding)));
  note(WriteTextSpriteString(stream, face_));
  note(WriteTextSpriteString(stream, text_));
  return ok ? 0 : 1;
}

// Reads the fields in SaveObject's order into locals and applies them together under the lock. A
// short stream therefore returns 1 with this class's style and text unchanged, although the base
// sprite has already been loaded.
int32_t MGLSpriteText::LoadObject(SSystem::SFileInterface *stream) {
  if (int32_t result = MGLSprite::LoadObject(stream)) return result;
  uint32_t boxAlign = 0, styles = 0, size = 0, placeholder = 0;
  if (!SpriteStream::ReadValue(stream, &boxAlign) || !SpriteStream::ReadValue(stream, &styles) ||
      !SpriteStream::ReadValue(stream, &size) || !SpriteStream::ReadValue(stream, &placeholder)) {
    return 1;
  }
  // Starts from the current context, so anything the reader does not set keeps its present value.
  LetteringContext context = style_.context;
  if (MGLLetterer::ReadLetteringContext(&context, stream) != 0) return 1;
  uint32_t words[9] = {};
  for (uint32_t &word : words) {
    if (!SpriteStream::ReadValue(stream, &word)) return 1;
  }
  uint8_t padding[kTextSpriteDecorationPadding];
  if (!SpriteStream::ReadBytes(stream, padding, sizeof(padding))) return 1;
  SSystem::SString face, text;
  if (!ReadTextSpriteString(stream, &face) || !ReadTextSpriteString(stream, &text)) return 1;
  {
    SpriteLists::LockScope hold(this, __LINE__);
    style_.boxAlign = static_cast<int32_t>(boxAlign);
    style_.font.nStyles = styles;
    style_.font.nSize = size;
    style_.context = context;
    // Must follow the context assignment, which would otherwise bring its own pointer back.
    style_.context.strProhibition = kDefaultLineStartProhibition;
    LetteringDecoration &d = style_.decoration;
    d.nFlags = words[0];
    d.rgbaBody = words[1];
    d.widthBorder = words[2];
    d.rgbaBorder = words[3];
    d.rgbaShadow = words[4];
    // The cast restores the sign: an offset of -3 is saved as 0xFFFFFFFD and comes back as -3.
    d.ptShadowX = static_cast<int32_t>(words[5]);
    d.ptShadowY = static_cast<int32_t>(words[6]);
    d.widthBorder2 = words[7];
    d.rgbaBorder2 = words[8];
    AdoptFace(face);
    text_ = text;
  }
  UpdateTextImage();
  return 0;
}

}  // namespace MovenaGL
