// The standard message window and choice menu: the window, its texts, the speaker's face and
// the wait indicators on sprites (or form items), the menu items on sprites made from a skin
// style. Sprite trees change only under the sprite lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scenario/message/ngl_std_message_processor.h"

namespace MovenaGL {
class MGLSprite;
}  // namespace MovenaGL

namespace SellundraGL {

// Holds its own copy of the configuration, taken at construction, so later edits to the
// processor's records do not reach an existing window. It owns the selector and the face sprites;
// the other elements are reached through the inherited references.
class NGLStdMessageProcessor::StdMessage : public NGLMessageProcessor::UIMessage,
                                           public NGLStdMessageProcessor::StdMessageConfig {
  BSL_DECLARE_RUNTIME_CLASS(StdMessage)

 public:
  StdMessage(NGLStdMessageProcessor *processor, const StdMessageConfig &configuration);
  StdMessage(const StdMessage &) = delete;
  StdMessage &operator=(const StdMessage &) = delete;
  ~StdMessage() override;

  void FinishFaceTransition() override;
  bool IsWindowVisible() override;
  void ShowWindow(bool visible, int64_t timeMs) override;
  bool IsWindowAnimating() override;
  void FinishWindowAnimation() override;
  void SetCharacter(Character *character, bool read) override;
  void SetFace(const wchar_t *file) override;
  void SetName(const wchar_t *name) override;
  void AddMessage(const wchar_t *text) override;
  bool IsMessagePlaying() override;
  int64_t GetAutoWaitTime() override;
  void FlushMessage() override;
  SSystem::SString GetMessageText() override;
  void ClearFace() override;
  void ClearName() override;
  void ClearMessage(int64_t timeMs) override;
  bool IsMessageClearing() override;
  void SetWaitMode(int32_t mode) override;
  int32_t GetWaitMode() override { return waitMode_; }
  bool IsButtonOn(int32_t button) override;
  void SetButtonOn(int32_t button, bool on) override;
  void EnableButton(int32_t button, bool enabled) override;
  UISelector *GetSelector() override;
  void ReleaseSelector(UISelector *selector) override;

  MovenaGL::MGLSprite *GetFaceSprite() const { return face_.get(); }
  MovenaGL::MGLSprite *GetOutgoingFaceSprite() const { return outgoing_.get(); }
  const SSystem::SString &GetFaceName() const { return faceName_; }
  Character *GetCharacter() const { return character_; }

 private:
  void DropOutgoingFace();

  // Not owned, and used without a null check, so the processor must outlive the window.
  NGLStdMessageProcessor *processor_;
  std::unique_ptr<UISelector> selector_;
  // The state last asked for, not what is on screen; IsWindowVisible may also clear it.
  bool visible_ = false;
  // Empty when no face is set; SetFace compares with it to skip repeats.
  SSystem::SString faceName_;
  SSystem::SString outgoingName_;
  std::unique_ptr<MovenaGL::MGLSprite> face_;
  // The previous face while it fades. SetFace may move it back to face_.
  std::unique_ptr<MovenaGL::MGLSprite> outgoing_;
  int32_t waitMode_ = 0;
  // Not owned; the processor's ForgetCharacters resets it. Null leaves the text colour alone.
  Character *character_ = nullptr;
  bool read_ = false;
  // Letters added by the latest AddMessage, the input to the auto wait.
  int64_t lastTextLength_ = 0;
  SSystem::SString messageText_;
  // True from the start of a timed clear until the old text is removed.
  bool clearing_ = false;
};

// Copies its configuration too. Items are added first, then Open starts them and repeated Update
// calls carry the menu on.
class NGLStdMessageProcessor::StdSelector : public NGLMessageProcessor::UISelector,
                                            public NGLStdMessageProcessor::StdSelectorConfig {
  BSL_DECLARE_RUNTIME_CLASS(StdSelector)

 public:
  // Update leads stateOpening to stateOpen and stateClosing to stateIdle, and does nothing in the
  // other two. stateOpen means the last item has been started; its motion may still run, which
  // IsBusy reports.
  enum State : int32_t { stateIdle = 0, stateOpening = 1, stateClosing = 2, stateOpen = 3 };
  // Items one menu shows.
  static constexpr uint64_t kMaxItems = 256;

  explicit StdSelector(const StdSelectorConfig &configuration);
  StdSelector(const StdSelector &) = delete;
  StdSelector &operator=(const StdSelector &) = delete;
  ~StdSelector() override;

  void ClearItems() override;
  void AddItem(const wchar_t *text, int64_t value, bool history, const SSystem::SXMLDocument &element) override;
  void Open() override;
  void Close() override;
  int32_t Update() override;
  bool IsBusy() override;
  void SetTimeProgress(int64_t, int64_t) override {}
  bool GetChoice(int64_t *value) override;
  // Must point to two values, x and y, which Update adds to the item's place as its motion begins.
  // An override can vary them by index.
  virtual const int32_t *GetItemOffset(uint64_t index, bool closing) const;

  int32_t GetState() const { return state_; }
  uint64_t GetItemCount() const { return items_.size(); }
  MovenaGL::MGLSprite *GetItemAt(uint64_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }

 private:
  struct Place {
    double x = 0, y = 0;
  };
  void RestartClock();
  int64_t ElapsedMs() const;
  void DetachItems();

  // Runs parallel to places_ and values_: one index names the same item in all three.
  std::vector<std::unique_ptr<MovenaGL::MGLSprite>> items_;
  std::vector<Place> places_;
  std::vector<int64_t> values_;
  int32_t state_ = stateIdle;
  // First item not yet started in the current opening or closing.
  uint64_t nextItem_ = 0;
  // Once set, GetChoice keeps its answer until Open or ClearItems.
  bool chosen_ = false;
  uint64_t chosenIndex_ = 0;
  // Microseconds on the SDL tick clock; ElapsedMs converts.
  int64_t clockStartUs_ = 0;
  // Counts the clears: an item whose maker (host code) cleared the menu, a load opening the
  // loaded game's, is not that menu's.
  uint64_t clears_ = 0;
};

}  // namespace SellundraGL
