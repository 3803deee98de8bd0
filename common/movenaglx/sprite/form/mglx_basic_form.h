// The basic form: a light, retained 2D user interface made of a flat list of form items
// (images, selectors, buttons, gauges, track bars, stretch frames, sub-forms and hosted
// sprites). A form never draws itself on screen: a formed sprite asks its items to fill the
// sprite's draw list, ticks the form and routes pointer events through its hit test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/resource/mgl_resource_producer.h"
#include "system/object/s_object.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class MGLDrawImageParamList;
class MGLSpriteFormed;

class MGLBasicForm : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm)

 public:
  class Item;
  class ItemListener;
  class Image;
  class ImageSelector;
  class Button;
  class GaugeBar;
  class TrackBar;
  class ScrollListener;
  class StretchFrame;
  class SubForm;
  class Sprite;
  class TimerListener;
  class ItemAnimation;

  // What a timer listener answers: keep it, remove and delete it, or remove it only.
  enum DisposalCode : int32_t { disposeKeep = 0, disposeDelete = 1, disposeDetach = 2 };

  MGLBasicForm() = default;
  ~MGLBasicForm() override;
  MGLBasicForm(const MGLBasicForm &) = delete;
  MGLBasicForm &operator=(const MGLBasicForm &) = delete;

  // Routes an item command to the owner item's listener and form, else to the host sprite.
  virtual bool OnItemCommand(Item *sender, uint32_t value, const wchar_t *parameter);

  // Adds an item (owned from here on) under a name (null or empty: unnamed).
  void AddItem(Item *item, const wchar_t *name);
  // The item at a '\'-separated path through named sub-forms; null when none.
  Item *FindItem(const wchar_t *path);
  // Hit test with hover tracking; local receives the point in the item found.
  Item *FindItemAt(float local[2], const float point[2]);
  // Update pass; true when something changed.
  bool UpdateItems(uint32_t elapsed);
  // Lets every item add its images to the list, from the last item to the first.
  void DrawItems(MGLDrawImageParamList *list);

  void AddTimerListener(TimerListener *listener);
  void RemoveTimerListener(TimerListener *listener);
  void ReleaseTimerListenerAt(uint64_t index, int32_t code);

  // Item animations (see ItemAnimation). A null target leaves that channel as it is.
  static ItemAnimation *AnimateItem(MGLBasicForm *form, Item *item, uint32_t duration,
                                    const float *position, const uint32_t *transparency,
                                    const float *zoom, float startFactor, float endFactor,
                                    const float *rotation);
  static ItemAnimation *AnimateItem(MGLBasicForm *form, Item *item, uint32_t duration,
                                    const float *position, uint32_t transparency,
                                    const float *zoom, float startFactor, float endFactor,
                                    const float *rotation);
  static ItemAnimation *FindItemAnimation(MGLBasicForm *form, Item *item);
  static void StopItemAnimation(MGLBasicForm *form, Item *item);

  // Sets the dirty flag of this form and of every form up the owner chain.
  void SetDirtyChain();
  bool IsDirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }

  // Capture and hover (see Item::SetCapture).
  Item *GetCaptureItem() const;
  Item *GetHoverItem() const;
  void SetCaptureItem(Item *item);
  void ClearHoverItem();

  SSystem::SCriticalSection *GetLock() { return &lock_; }
  uint64_t GetItemCount() const { return ordered_.size(); }
  Item *GetItemAt(uint64_t index) const { return index < ordered_.size() ? ordered_[index] : nullptr; }
  uint64_t GetTimerListenerCount() const { return timers_.size(); }
  TimerListener *GetTimerListenerAt(uint64_t index) const {
    return index < timers_.size() ? timers_[index] : nullptr;
  }

  SubForm *GetOwnerItem() const { return owner_; }
  void SetOwnerItem(SubForm *owner) { owner_ = owner; }
  MGLSpriteFormed *GetHostSprite() const { return host_; }
  void SetHostSprite(MGLSpriteFormed *host) { host_ = host; }
  MGLResourceProducer *GetProducer() const { return producer_.Get(); }
  void SetProducer(MGLResourceProducer *producer) { producer_ = producer; }

  int32_t x = 0, y = 0, width = 0, height = 0;

  // Code, priority and overwritable mark read from an item command's parameter text.
  struct CommandParameter {
    int64_t code = 0;
    int32_t priority = 0;
    bool overwritable = false;
  };
  static CommandParameter ReadCommandParameter(const wchar_t *parameter);

 private:
  struct NamedEntry {
    SSystem::SString name;  // UTF-16 copy
    std::wstring wide;      // the text items point at
    Item *item = nullptr;
  };
  // Index of the first entry whose name is not less than key; exact tells whether it matches.
  uint64_t LowerBound(const wchar_t *key, uint64_t length, bool *exact) const;
  Item *FindNamed(const wchar_t *key, uint64_t length) const;

  SSystem::SCriticalSection lock_;
  SSystem::SSmartReference<MGLResourceProducer> producer_;
  SubForm *owner_ = nullptr;
  MGLSpriteFormed *host_ = nullptr;
  bool dirty_ = false;
  std::vector<NamedEntry *> named_;
  std::vector<Item *> unnamed_;
  std::vector<Item *> ordered_;
  SSystem::SSmartReference<Item> hover_;
  SSystem::SSmartReference<Item> capture_;
  std::vector<TimerListener *> timers_;
  uint32_t timerPasses_ = 0;  // update passes walking the listeners now
};

// An object the form ticks with the elapsed time.
class MGLBasicForm::TimerListener : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::TimerListener)

 public:
  TimerListener() = default;
  ~TimerListener() override = default;

  virtual int32_t OnTimer(MGLBasicForm *form, uint32_t elapsed) = 0;
  virtual int32_t OnFormReleased(MGLBasicForm *form) = 0;
  virtual int32_t Stop(MGLBasicForm *form) = 0;
};

}  // namespace MovenaGL
