// The "message" processor: the dialogue state of a scenario (characters, the current window
// and what it shows, the skip, auto and click rules that end waits, voices, the message log
// and the choice menu). It draws nothing: it drives an abstract window and menu that a
// concrete processor supplies. The voices and the configuration are in their own files.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scenario/object/ngl_epic_processor.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/s_critical_section.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {
class MGLAudioPlayer;
}  // namespace MovenaGL

namespace SSystem {
class SFileInterface;
class SUsageMatcher;
}  // namespace SSystem

namespace SellundraGL {

class NGLMessageProcessor : public NGLEpicFuncProcessor {
  BSL_DECLARE_RUNTIME_CLASS(NGLMessageProcessor)

 public:
  class UIMessage;
  class UISelector;
  class VoicePlayer;
  class VoiceListener;
  struct Character;
  struct VoiceMark;
  struct MenuItem;
  struct MessageLogEntry;
  using Voice = SSystem::SSmartReference<VoicePlayer>;

  // Where voices and their marks files come from; the default opens them through the file
  // layer's confined open chain. Tests and embeddings replace it.
  class VoiceSource {
   public:
    virtual ~VoiceSource() = default;
    // A player with the sound opened, owned by the caller; null when it does not open.
    virtual MovenaGL::MGLAudioPlayer *OpenVoice(const wchar_t *path);
    virtual SSystem::SFileInterface *OpenMarks(const wchar_t *path);
  };

  enum MessageFlag : uint32_t {
    flagStopSkipNoRead = 0x1,
    flagSaveInLog = 0x1000,
    flagNoSaveInSkip = 0x2000,
    flagNoSaveInFastSkip = 0x4000,
    flagClickCancelAuto = 0x10000,
    flagClickCancelSkip = 0x20000,
    flagClickCancelFastSkip = 0x40000,
    flagStopFastSkipNoRead = 0x100,
  };
  enum Button : int32_t { buttonAuto = 0, buttonSkip = 1, buttonFastSkip = 2, buttonSceneSkip = 3, buttonKeySkip = 4 };
  enum WaitMode : int32_t { modeNone = 0, modeClickWait = 1, modeAuto = 2, modeSkip = 3 };
  static constexpr uint32_t kInitialFlags = 0x71E1E;
  // The log never holds more entries than this, nor more saved-state bytes than the budget.
  static constexpr uint64_t kMaxLogEntries = 255;
  static constexpr uint64_t kMaxLogStateBytes = 64u << 20;
  // Voice marks read from one file; voices one command names; items of one menu.
  static constexpr uint64_t kMaxVoiceMarks = 4096;
  static constexpr uint64_t kMaxCommandVoices = 256;
  static constexpr uint64_t kMaxMenuItems = 256;

  NGLMessageProcessor(const NGLCommandNode *head, const wchar_t *processorName);
  ~NGLMessageProcessor() override;

  int32_t SaveState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  int32_t LoadState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  void OnLoaded(NGLKernel *kernel) override;
  void LoadConfiguration(SSystem::SXMLDocument *configuration) override;
  void OnIdle() override;
  void Reset() override;
  void FadeOutAll(int64_t timeMs) override;
  void ReleaseAll() override;
  bool CheckWaitSkip(int32_t waitType) override;
  void OnWaitEnd(int32_t waitType) override;
  int64_t ScaleEffectTime(int64_t timeMs, int32_t waitType) override;

  // Voices.
  virtual Voice PlayVoice(const wchar_t *path, uint32_t flags);
  virtual void PlayVoices(const wchar_t *const *paths, uint64_t count, uint32_t flags);
  virtual void StopAllVoices(int64_t fadeMs);
  virtual bool IsVoicePlaying(const Voice &voice);
  virtual bool IsAnyVoicePlaying();
  virtual bool IsVoiceMarkPassed(const wchar_t *mark);
  // These four answer true on failure.
  virtual bool SetVoiceVolume(const Voice &voice, double left, double right);
  virtual bool StartVoice(const Voice &voice);
  virtual bool StopVoice(const Voice &voice, int64_t fadeMs);
  virtual VoicePlayer *CreateVoicePlayer(const wchar_t *path, Character *character, uint32_t flags);
  virtual void SetupVoicePlayer(const Voice &voice);
  virtual void AdjustVoiceVolume(const Voice &voice, float volumes[2]);
  virtual void NotifyVoiceStart(const Voice &voice);
  virtual void NotifyVoiceStop(const Voice &voice);

  // The window registered for the id (empty or null: the default one), made on first use.
  virtual UIMessage *GetMessageWindow(const wchar_t *id) = 0;
  virtual uint32_t GetMessageFlags() { return messageFlags_; }
  virtual bool IsClickTriggered(int32_t input) = 0;
  virtual void ResetClickTrigger(int32_t input) = 0;

  void ApplyButtonState();
  void OpenSelector();
  // The idle turn; 0, or what the open menu's update answers.
  int32_t RunIdle();
  // Whether (module, index) was read before; a message not read turns the skips off that the
  // rules say and is marked.
  bool CheckMessageRead(const wchar_t *module, int64_t index);
  bool IsSkipping();
  void SetVoiceSource(VoiceSource *source) { voiceSource_ = source != nullptr ? source : &defaultVoiceSource_; }

  // State the commands change.
  UIMessage *GetWindow();
  void SetWindow(UIMessage *window);
  UISelector *GetSelector();
  void SetSelector(UISelector *selector);
  SSystem::SCriticalSection &GetVoiceLock() { return voiceLock_; }
  void AppendLogEntry(std::unique_ptr<MessageLogEntry> entry);
  uint64_t GetLogCount();
  const MessageLogEntry *GetLogEntry(uint64_t index);
  void ClearLog();
  void ClearMenuItems();
  uint64_t GetPlayingVoiceCount();
  uint64_t GetFadingVoiceCount();
  const std::vector<std::unique_ptr<Character>> &GetCharacters() const { return characters_; }
  std::vector<std::unique_ptr<MenuItem>> &GetMenuItems() { return menuItems_; }

  uint32_t messageFlags_ = kInitialFlags;
  int32_t skipEffectSpeed_ = 0;
  int32_t windowFadeTime_ = 300;
  int64_t logLimit_ = 256;
  int64_t baseCharacterVolumeLine_ = 7;
  SSystem::SString windowId_;
  bool faceClearPending_ = false;
  uint8_t messageComplete_ = 0;
  uint32_t skipDisabled_ = 0;
  uint32_t clickDisabled_ = 0;
  uint32_t clickKept_ = 0;
  uint32_t buttonsDisabled_ = 0;
  bool sceneSkipEnabled_ = false;
  int32_t sceneSkipThread_ = 0;
  SSystem::SString sceneSkipLabel_;
  bool windowShown_ = false;
  SSystem::SString face_;
  SSystem::SString name_;
  SSystem::SString message_;
  bool selectorActive_ = false;
  int32_t selectorTimeout_ = -1;
  SSystem::SString selectorTarget_;

 protected:
  void ReadFilterList(std::vector<std::unique_ptr<SSystem::SUsageMatcher>> &list, SSystem::SXMLDocument *element);
  Character *FindSpeaker(const SSystem::SString &fileName);
  bool IsButtonActive(UIMessage *window, int32_t button);
  // Destroys a voice after telling the listeners; taken with the lock held and given back held.
  void RetireVoice(VoicePlayer *player);
  // Voices, log entries and windows point at character records: before a new configuration
  // replaces the records they let go of them (they go on without a speaker).
  virtual void ForgetCharacters();

 private:
  template <class Call>
  void WalkListeners(Call call);
  void ResetWindowDisplay(UIMessage *window);

  std::vector<std::unique_ptr<Character>> characters_;
  SSystem::SCriticalSection voiceLock_;
  std::vector<VoicePlayer *> playing_;
  std::vector<VoicePlayer *> fading_;
  SSystem::SSmartReference<UIMessage> window_;
  std::vector<std::unique_ptr<MessageLogEntry>> log_;
  uint64_t logStateBytes_ = 0;
  std::vector<std::unique_ptr<MenuItem>> menuItems_;
  SSystem::SSmartReference<UISelector> selector_;
  VoiceSource defaultVoiceSource_;
  VoiceSource *voiceSource_ = &defaultVoiceSource_;
  // Counts loads: a voice whose opening (the host's source, a listener) loaded a game is not
  // the loaded game's to play.
  uint64_t loads_ = 0;
};

// A message window. Texts are wide strings; times are milliseconds.
class NGLMessageProcessor::UIMessage : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(UIMessage)

 public:
  virtual void FinishFaceTransition() = 0;
  virtual bool IsWindowVisible() = 0;
  virtual void ShowWindow(bool visible, int64_t timeMs) = 0;
  virtual bool IsWindowAnimating() = 0;
  virtual void FinishWindowAnimation() = 0;
  virtual void SetCharacter(Character *character, bool read) = 0;
  virtual void SetFace(const wchar_t *file) = 0;
  virtual void SetName(const wchar_t *name) = 0;
  virtual void AddMessage(const wchar_t *text) = 0;
  virtual bool IsMessagePlaying() = 0;
  virtual int64_t GetAutoWaitTime() = 0;
  virtual void FlushMessage() = 0;
  virtual SSystem::SString GetMessageText() = 0;
  virtual void ClearFace() = 0;
  virtual void ClearName() = 0;
  virtual void ClearMessage(int64_t timeMs) = 0;
  virtual bool IsMessageClearing() = 0;
  virtual void SetWaitMode(int32_t mode) = 0;
  virtual int32_t GetWaitMode() = 0;
  virtual bool IsButtonOn(int32_t button) = 0;
  virtual void SetButtonOn(int32_t button, bool on) = 0;
  virtual void EnableButton(int32_t button, bool enabled) = 0;
  virtual UISelector *GetSelector() = 0;
  virtual void ReleaseSelector(UISelector *selector) = 0;
};

// A choice menu.
class NGLMessageProcessor::UISelector : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(UISelector)

 public:
  virtual void ClearItems() = 0;
  virtual void AddItem(const wchar_t *text, int64_t value, bool history, const SSystem::SXMLDocument &element) = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual int32_t Update() = 0;
  virtual bool IsBusy() = 0;
  virtual void SetTimeProgress(int64_t elapsedMs, int64_t timeoutMs) = 0;
  // True once the user has chosen; value = the chosen item's value (-1 when it has none).
  virtual bool GetChoice(int64_t *value) = 0;
};

struct NGLMessageProcessor::MenuItem {
  SSystem::SString text;
  SSystem::SString jump;
  int64_t value = 0;
  int64_t messageIndex = 0;
  bool history = false;
  SSystem::SXMLDocument element;
};

struct NGLMessageProcessor::MessageLogEntry {
  Character *character = nullptr;
  SSystem::SString face;
  SSystem::SString name;
  SSystem::SString text;
  std::vector<SSystem::SString> voices;
  std::unique_ptr<SSystem::SXMLDocument> save;
  uint64_t saveBytes = 0;
};

// Wide text of an SString (never null).
const wchar_t *NGLWide(SSystem::SString &text);

}  // namespace SellundraGL
