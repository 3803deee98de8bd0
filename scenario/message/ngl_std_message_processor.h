// The engine's message processor: windows by id built from configuration records, the choice
// menu, and the button and click sources the wait rules ask. The embedding fills the
// configurations and the sources; the processor only reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "scenario/message/ngl_message_processor.h"
#include "system/object/s_reference.h"

namespace MovenaGL {
class MGLSkinManager;
class MGLSprite;
}  // namespace MovenaGL

namespace SellundraGL {

class NGLStdMessageProcessor : public NGLMessageProcessor {
  BSL_DECLARE_RUNTIME_CLASS(NGLStdMessageProcessor)

 public:
  class StdMessage;
  class StdSelector;

  // The look of a window when shown or hidden (with animate window).
  struct WindowState {
    double x = 0, y = 0, zoomX = 0, zoomY = 0;
    int32_t transparency = 0;
  };

  // The sprites (or form items) a window draws on, and its layout and timing.
  class StdMessageConfig {
   public:
    virtual ~StdMessageConfig() = default;
    // ((letters x 100 + 500) x auto speed >> 8) + 500, in milliseconds.
    virtual int64_t ComputeAutoWaitTime(int64_t letters) const;

    SSystem::SSyncReference window;
    SSystem::SSyncReference messageText;
    SSystem::SSyncReference nameText;
    SSystem::SSyncReference namePlate;
    SSystem::SSyncReference clickWaitIndicator;
    SSystem::SSyncReference skipIndicator;
    SSystem::SSyncReference autoIndicator;
    int32_t faceX = 0, faceY = 0;
    int32_t facePriority = 0;
    int32_t faceFadeTime = 300;
    int32_t autoSpeed = 128;
    bool animateWindow = false;
    WindowState hiddenState;
    WindowState shownState;
  };

  struct StdSelectorConfig {
    MovenaGL::MGLSkinManager *skinManager = nullptr;
    // The embedding's own item builder (style name to a new sprite), used before the skin
    // manager when set.
    std::function<MovenaGL::MGLSprite *(const wchar_t *style)> itemMaker;
    SSystem::SSmartReference<MovenaGL::MGLSprite> parent;
    int32_t priority = 0;
    SSystem::SString itemStyle;
    SSystem::SString historyItemStyle;
    SSystem::SString textChild;
    SSystem::SString buttonChild;
    int32_t baseX = 0, baseY = 0;
    int32_t perCountX = 0, perCountY = 0;
    int32_t stepX = 0, stepY = 0;
    int32_t motionTime = 300;
    int32_t itemInterval = 100;
    int32_t openOffset[2] = {0, 0};
    int32_t closeOffset[2] = {0, 0};
  };

  class ButtonSource {
   public:
    virtual ~ButtonSource() = default;
    virtual bool IsOn() = 0;
    virtual void SetOn(bool on) = 0;
    virtual void Enable(bool enabled) = 0;
  };
  class ClickSource {
   public:
    virtual ~ClickSource() = default;
    virtual bool HasFired() = 0;
    virtual void Reset() = 0;
  };

  NGLStdMessageProcessor();
  ~NGLStdMessageProcessor() override;
  static BSLObject *Create() { return new NGLStdMessageProcessor; }

  UIMessage *GetMessageWindow(const wchar_t *id) override;
  bool IsClickTriggered(int32_t input) override;
  void ResetClickTrigger(int32_t input) override;
  virtual bool IsButtonOn(int32_t button);
  virtual void SetButtonOn(int32_t button, bool on);
  virtual void EnableButton(int32_t button, bool enabled);
  virtual UIMessage *AcquireMessageWindow(const wchar_t *id);
  virtual void ReleaseMessageWindow(const wchar_t *id);
  virtual void ReleaseAllMessageWindows();
  virtual UIMessage *CreateMessageWindow(const wchar_t *id);
  virtual UISelector *CreateSelector();

  // Set-up by the embedding. Sources are taken; a null one empties the slot.
  void SetButtonSource(uint32_t button, ButtonSource *source);
  void SetClickSource(uint32_t click, ClickSource *source);
  // Copied; an empty id sets the default window's configuration.
  void SetWindowConfiguration(const wchar_t *id, const StdMessageConfig &configuration);
  StdMessageConfig &GetDefaultWindowConfiguration() { return defaultConfig_; }
  StdSelectorConfig &GetSelectorConfiguration() { return selectorConfig_; }
  uint64_t GetWindowCount() const { return windows_.size(); }

 protected:
  void ForgetCharacters() override;

 private:
  static constexpr uint32_t kMaxSources = 64;
  using WindowEntry = std::pair<SSystem::SString, std::unique_ptr<UIMessage>>;
  using ConfigEntry = std::pair<SSystem::SString, std::unique_ptr<StdMessageConfig>>;

  std::vector<WindowEntry> windows_;  // by id
  std::vector<std::unique_ptr<ButtonSource>> buttons_;
  std::vector<std::unique_ptr<ClickSource>> clicks_;
  StdSelectorConfig selectorConfig_;
  StdMessageConfig defaultConfig_;
  std::vector<ConfigEntry> configs_;  // by id
};

}  // namespace SellundraGL
