// A dialog built from a list of items. There is no native window behind it on this platform:
// scripts can fill it and read values back, but ending it is refused.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace SSystem {

class SCustomDialog : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SCustomDialog)

 public:
  // Item types (the script names are "itemNull" ... "itemDropDownList").
  enum ItemType : int32_t {
    kItemNull = 0,
    kItemText = 1,
    kItemEdit = 2,
    kItemButton = 3,
    kItemCheck = 4,
    kItemRadio = 5,
    kItemGroupBox = 6,
    kItemProgress = 7,
    kItemScroll = 8,
    kItemDropDownList = 9,
  };

  // Set by the owner; never called on this platform, which shows no custom dialogs. A dialog
  // service that shows one calls OnInitDialog before showing it and OnCancel on cancellation.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnInitDialog() {}
    virtual bool OnCancel() { return false; }
  };

  struct ItemInfo;
  // Called by a dialog service for an item's events with the item's kept copy; the answer is
  // read as a boolean.
  using ItemCallback = int32_t (*)(SCustomDialog *dialog, const ItemInfo *item, int32_t code, void *user);

  // One item as the caller describes it. Flags, width, range and call-back are kept as given.
  struct ItemInfo {
    const wchar_t *id;
    int32_t type;
    int32_t flags;
    int32_t optionalFlags;
    int32_t minimumWidth;
    const wchar_t *text;
    int32_t value;
    int32_t rangeMinimum;
    int32_t rangeMaximum;
    ItemCallback callback;
    void *userData;
  };

  // A copy of the description whose id and text point into the item's own strings.
  struct Item {
    ItemInfo info;
    SString id;
    SString text;
  };

  using ItemArray = SPointerArray<Item>;

  SCustomDialog() = default;
  ~SCustomDialog() override;
  SCustomDialog(const SCustomDialog &) = delete;
  SCustomDialog &operator=(const SCustomDialog &) = delete;

  // Replaces every item by new ones built from the descriptions, in order.
  void SetItems(const ItemInfo *infos, uint32_t count);
  int32_t GetItemInteger(const wchar_t *id);
  const wchar_t *GetItemText(const wchar_t *id);
  void SetItemInteger(const wchar_t *id, int32_t value);
  void SetItemText(const wchar_t *id, const wchar_t *text);
  void EnableItem(const wchar_t *id, bool enable);
  // The caption a dialog service shows; a null text leaves none.
  void SetCaption(const wchar_t *caption) { caption_.AssignWide(caption); }
  const SString &GetCaption() const { return caption_; }
  // Always throws SException(-1, "Native custom dialog operation is not supported by the SDL
  // backend").
  [[noreturn]] void EndDialog(int32_t result);

  // The first item with exactly this id (a null id finds the first item without one).
  Item *FindItem(const wchar_t *id);

  // Deletes count items from first on (cut to the array) and closes the gap.
  static void RemoveItems(ItemArray &items, uint32_t first, uint32_t count);

  const ItemArray &GetItems() const { return items_; }
  Listener *listener = nullptr;

 private:
  ItemArray items_;
  SString caption_;
};

}  // namespace SSystem
