// The interface of the items a basic list owns: highlight, selection and disabled states,
// press, release, click and double-click notifications, the presence the list gives them
// (visible, near the view or far from it) so that they can load and release content lazily,
// their height and their drawing.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace MovenaGL {

class MGLPaintContextInterface;
class MGLSpriteBasicList;

class MGLSpriteListItem : public BSLObject {
 public:
  // Presence states.
  enum Presence : int32_t { presenceFar = -1, presenceNear = 0, presenceVisible = 1 };

  MGLSpriteListItem() = default;
  ~MGLSpriteListItem() override = default;

  // The list is being destroyed and drops the item.
  virtual void OnRemoved(MGLSpriteBasicList *list) = 0;
  virtual bool IsHighlighted() = 0;
  virtual void SetHighlighted(bool highlighted) = 0;
  virtual bool IsSelected() = 0;
  virtual void SetSelected(bool selected) = 0;
  // Disabled items take no hover and no clicks.
  virtual bool IsDisabled() = 0;
  virtual void SetDisabled(bool disabled) = 0;
  virtual void OnPress(MGLSpriteBasicList *list) = 0;
  // The press ended (button up, or the pointer left the list).
  virtual void OnRelease(MGLSpriteBasicList *list) = 0;
  virtual void OnClick(MGLSpriteBasicList *list) = 0;
  virtual void OnDoubleClick(MGLSpriteBasicList *list) = 0;
  // The last presence the list gave.
  virtual int32_t GetPresence(MGLSpriteBasicList *list) = 0;
  virtual void SetPresence(MGLSpriteBasicList *list, int32_t presence) = 0;
  virtual int32_t GetHeight() = 0;
  // Draws the item into the rectangle (x, y, width, height) of the list.
  virtual void Render(MGLSpriteBasicList *list, MGLPaintContextInterface *context, const int32_t rect[4]) = 0;
};

}  // namespace MovenaGL
