// The game script's MessageSprite: a Sprite whose native sprite is the graphics library's
// message sprite behind the callback template (the message bridge). It writes dialogue text with
// backslash escapes into timed glyphs, flushes, clears and queries the display, attaches a skin's
// message styles and changes speed, effect, font and colours. Every text written is looked up in
// the translation patch first and reported to the session's text tracking. All state is guarded
// by the system lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_callback_sprite.h"
#include "system/string/s_string.h"
#include "bindings/lindrel/objects/translation/translation_continuation.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {
class MGLSkinManager;
}

class BVSMessageSprite : public BVSSprite {
  BSL_DECLARE_RUNTIME_CLASS(BVSMessageSprite)

 public:
  static constexpr int32_t kFirstMessageMethod = 3072;
  static constexpr int32_t kLastMessageMethod = 3088;
  static constexpr int32_t kStyleManagerReference = -11;

  // The native sprite: a message sprite whose drawing and input call back into the script. Its
  // two caches notice a changed page between ticks, so that a sprite drawn the legacy way is
  // redrawn while characters appear.
  class MessageBridge : public BVSSpriteObjects::LegacyCallbackSprite<MovenaGL::MGLSpriteMessage> {
   public:
    void OnTimer(uint32_t elapsed) override;
    void UpdateBufferImage(int32_t view) override;
    void RedrawLaidOutText() override;
    // Posts the whole sprite, and the whole parent when it is drawn the legacy way.
    void Refresh();

    int64_t lastGlyphCount = -1;
    int32_t lastDisplayTime = -1;
  };

  BVSMessageSprite();
  ~BVSMessageSprite() override;

  MessageBridge *GetBridge() const { return static_cast<MessageBridge *>(native_); }

  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *ReleaseMedia() override;

  // Saving (saved_message_sprite.cpp): the Sprite's record, then the style manager's
  // reference and name, the style document, speeds, border, writable rectangle, effect and the
  // page's text. Reading only records; the commit reattaches the style and replays the text.
  // -11 is the style manager's reference; the other indices are the Sprite's.
  BVSObject *GetElementAt(int32_t elementIndex) override;
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;

  // The operations behind the methods.
  int32_t CreateMessage(int32_t width, int32_t height, const int32_t *rect, bool bottomLimitedArg);
  // Interprets the text's escapes and lays its runs out; consumed receives the characters taken.
  // Null (also when the page filled up), an error text or a small code.
  const char *OutputMessage(const std::wstring &text, uint32_t *consumed);
  void ClearNative();
  void FlushNative();
  // Empties the kept text (what a save replays).
  void ForgetMessageText();
  // 0 or 3 (a negative value, or a speed too large for the ratio).
  int32_t SetDefaultSpeed(int32_t speed, int32_t fade, int32_t ratio);
  // The font selection's result.
  int32_t SelectFontFace(const wchar_t *face);
  // 0, 3 for a null manager, else 1 (the apply failed; the manager stays).
  int32_t AttachStyleManager(std::shared_ptr<MovenaGL::MGLSkinManager> manager, const wchar_t *name,
                             const char **failure = nullptr);
  // Null or "MessageSprite has no attached style manager" / "MessageSprite style was not found".
  const char *ApplyStyle(const wchar_t *name);
  // The current settings as the style document of a save: a root without tag.
  void BuildStyleDocument(SSystem::SXMLDocument *document);
  // The android_style element of a style document back into the native sprite; 0 or the font's
  // failure.
  static int32_t ReadAndroidStyle(const SSystem::SXMLDocument &document, MovenaGL::MGLSpriteMessage *native);
  // The debug trace after create, style and output.
  void LogState(const char *word, size_t inputLength, size_t consumed);

  // Script-side state.
  std::shared_ptr<MovenaGL::MGLSkinManager> styleManager;
  std::wstring styleName;
  MovenaGL::MGLLetteringRect writableRect{0, 0, 639, 32767};
  MovenaGL::MGLSpriteMessage::MessageStyle styleCopy;
  SSystem::SString styleFace, styleRubyFace, styleProhibition;  // what styleCopy points at
  int32_t defaultSpeed = 0, defaultFade = 0, speedRatio = 256;
  bool bottomLimited = false;
  BVSReference styleManagerRef;
  std::wstring messageText;
  // The kept text's length in UTF-16 units (what its saved record counts) and, a step apart,
  // places where an element starts: a text past the record's limit is cut at one of them.
  size_t messageTextUnits = 0;
  std::vector<size_t> messageTextBreaks;
  // A translation longer than the page: its rest, for the OutputMessage with the tail. A
  // cleared page keeps it (games clear between pages); a new canvas or a release drops it.
  BVSTranslation::TranslationContinuation outputContinuation;
  // Read from a save and applied when the restore is committed.
  SSystem::SXMLDocument savedStyle;
  int32_t restoredSpeed = 0, restoredFade = 0;
  float restoredEffect[5] = {0, 0, 1.0f, 1.0f, 0};  // move x, y, zoom x, y, rotation
  bool restoredBorder = false;
  bool messageRestorePending = false;

 private:
  void TakeStyleCopy();
  // Builds one element and hands it to the native sprite: 0, 2 (did not fit) or a failure.
  int32_t AddElement(const wchar_t *tag, const std::wstring &text, const wchar_t *attribute,
                     const std::wstring &value);
  const char *Escape(const std::wstring &text, size_t p, size_t *after, bool *pageFull);
  void ReportText();
  // Appends the consumed part of an output (breaks: the places in it where an element starts)
  // and cuts the kept text's front when it passes what its saved record holds.
  void KeepMessageText(const std::wstring &text, size_t consumed, const std::vector<size_t> &breaks);
};
