/*
 * Holds a dialog's items in memory and answers reads and writes by item id. The array owns its
 * items through raw pointers, so they are deleted through RemoveItems before the array is emptied.
 * Lookups go through FindItem, and the item's kind then decides whether its text or its number
 * counts. Ending the dialog throws.
 */
#include "system/platform/s_custom_dialog.h"

#include <cwchar>
#include <new>

#include "system/thread/s_exception.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SCustomDialog, "SSystem::SCustomDialog", BSLObject)

namespace SSystem {

namespace {

enum class Kind { kNone, kText, kInteger };

// Types not listed have neither text nor number: reads give null or 0 and writes do nothing.
Kind KindOf(int32_t type) {
  switch (type) {
    case SCustomDialog::kItemText:
    case SCustomDialog::kItemEdit:
    case SCustomDialog::kItemButton:
    case SCustomDialog::kItemGroupBox:
      return Kind::kText;
    case SCustomDialog::kItemCheck:
    case SCustomDialog::kItemRadio:
    case SCustomDialog::kItemProgress:
    case SCustomDialog::kItemScroll:
    case SCustomDialog::kItemDropDownList:
      return Kind::kInteger;
    default:
      return Kind::kNone;
  }
}

// The stored id has exactly the characters of the given one.
bool SameId(const SString &stored, const wchar_t *given) {
  const char16_t *units = stored.GetText();
  const uint32_t length = stored.GetLength();
  for (uint32_t i = 0; i < length; ++i) {
    // The zero test comes first so that a shorter given id is not read past its end.
    if (given[i] == 0 || static_cast<uint32_t>(given[i]) != units[i]) {
      return false;
    }
  }
  return given[length] == 0;
}

void SetText(SCustomDialog::Item &item, const wchar_t *text) {
  item.text.AssignWide(text);
  // info.text must be fetched again after each change of the string, or it would no longer match
  // item.text.
  item.info.text = item.text.GetWideCharArray();
}

// Digits build the number; a sign counts only before the first digit or sign; blanks and
// control characters are skipped anywhere; anything else, hex letters included, ends it.
int32_t ParseItemInteger(const SString &text) {
  // Unsigned, so that too many digits wrap round instead of overflowing a signed integer. "1 2px"
  // gives 12, "-5" gives -5, and "--5" gives 0 because the second sign ends the number.
  uint32_t value = 0;
  bool started = false;
  bool negative = false;
  const char16_t *units = text.GetText();
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t unit = units[i];
    if (unit >= '0' && unit <= '9') {
      value = value * 10 + (unit - '0');
      started = true;
    } else if ((unit == '-' || unit == '+') && !started) {
      negative = unit == '-';
      started = true;
    } else if (unit > 32) {
      break;
    }
  }
  if (negative) {
    value = 0u - value;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

SCustomDialog::~SCustomDialog() {
  RemoveItems(items_, 0, items_.GetLength());
  items_.Free();
}

void SCustomDialog::RemoveItems(ItemArray &items, uint32_t first, uint32_t count) {
  if (first > items.GetLength()) {
    return;
  }
  // Compared by subtraction, as first + count could wrap for a large count; the check above keeps
  // the difference from going below zero.
  if (count > items.GetLength() - first) {
    count = items.GetLength() - first;
  }
  for (uint32_t i = first; i < first + count; ++i) {
    delete items[i];
    items[i] = nullptr;
  }
  items.RemoveBetween(first, count);
}

void SCustomDialog::SetItems(const ItemInfo *infos, uint32_t count) {
  RemoveItems(items_, 0, items_.GetLength());
  for (uint32_t i = 0; i < count; ++i) {
    // Copies the whole record first; its id and text pointers are then replaced by those of the
    // item's own strings.
    Item *item = new Item{infos[i], SString(), SString()};
    item->id.AssignWide(infos[i].id);
    item->info.id = item->id.GetWideCharArray();
    SetText(*item, infos[i].text);
    if (items_.Add(item) < 0) {
      // The array did not take the item, so it is still owned here. Items added earlier stay in
      // the array.
      delete item;
      throw std::bad_alloc();
    }
  }
}

SCustomDialog::Item *SCustomDialog::FindItem(const wchar_t *id) {
  for (uint32_t i = 0; i < items_.GetLength(); ++i) {
    Item *item = items_[i];
    if (!item) {
      continue;
    }
    // A null id finds the first item with an empty id, and a null stored id matches only an empty
    // one. With duplicate ids the earliest item wins and hides the later ones.
    if (id ? (item->id.IsNull() ? id[0] == 0 : SameId(item->id, id)) : item->id.IsEmpty()) {
      return item;
    }
  }
  return nullptr;
}

int32_t SCustomDialog::GetItemInteger(const wchar_t *id) {
  Item *item = FindItem(id);
  if (!item) {
    return 0;
  }
  switch (KindOf(item->info.type)) {
    case Kind::kInteger:
      return item->info.value;
    case Kind::kText:
      // Parsed anew on each read, since the text may have changed; the result is also kept in
      // info.value.
      item->info.value = ParseItemInteger(item->text);
      return item->info.value;
    default:
      return 0;
  }
}

const wchar_t *SCustomDialog::GetItemText(const wchar_t *id) {
  Item *item = FindItem(id);
  if (!item || KindOf(item->info.type) != Kind::kText) {
    return nullptr;
  }
  return item->text.GetWideCharArray();
}

void SCustomDialog::SetItemInteger(const wchar_t *id, int32_t value) {
  Item *item = FindItem(id);
  if (!item) {
    return;
  }
  switch (KindOf(item->info.type)) {
    case Kind::kText: {
      // The longest value, -2147483648, needs 11 characters and a terminator.
      wchar_t digits[16];
      std::swprintf(digits, 16, L"%d", value);
      SetText(*item, digits);
      break;
    }
    case Kind::kInteger:
      item->info.value = value;
      break;
    default:
      break;
  }
}

void SCustomDialog::SetItemText(const wchar_t *id, const wchar_t *text) {
  Item *item = FindItem(id);
  // A range test, so it depends on the numeric order of the item type constants.
  if (item && item->info.type >= kItemText && item->info.type <= kItemGroupBox) {
    SetText(*item, text);
  }
}

void SCustomDialog::EnableItem(const wchar_t *id, bool) { FindItem(id); }

void SCustomDialog::EndDialog(int32_t) {
  throw SException(-1, L"Native custom dialog operation is not supported by the SDL backend");
}

}  // namespace SSystem
