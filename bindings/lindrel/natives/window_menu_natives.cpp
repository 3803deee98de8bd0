// The WindowMenu class natives. A menu is state only on this platform: it is built, found by
// item name and changed, and a pop-up shows nothing.
#include <cstring>

#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/window_menu_object.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_tables.h"

// Registers both bases, Object and MGLWindowMenu. The natives below look an object up as
// WindowMenuObject where they need Build and as MGLWindowMenu for the rest.
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::WindowMenuObject, "BVSMovena2::WindowMenuObject", BVSMovena2::Object,
                            MovenaGL::MGLWindowMenu)

namespace BVSMovena2 {

WindowMenuObject::~WindowMenuObject() = default;

const wchar_t *WindowMenuObject::GetTypeName() const { return L"MovenaGL::WindowMenu"; }

namespace {

// A text of a record: empty when its first unit does not lie in a block.
std::wstring MenuText(ProcessorContext *context, uint64_t address) {
  std::u16string units;
  // A zero address and a failed read both give an empty text, so callers can pass c_str() on
  // without a null check.
  if (address == 0 || !ReadTextArgument(context, address, units)) return std::wstring();
  return WideOfUnits(units);
}

// Four zero fields end a list whose count is negative. subMenuCount and unused are not looked at,
// so a record with only those set still ends it.
bool MenuTerminator(const MenuItemRecord &record) {
  return record.flags == 0 && record.text == 0 && record.name == 0 && record.subMenu == 0;
}

}  // namespace

// Turns one array of records into a vector of descriptions and calls itself for sub-menus. out
// points into lists_ and the texts into texts_, so both last until the next Build or the object's
// end. A null, unreadable or empty array gives zero items and a null out.
int64_t WindowMenuObject::ConvertLevel(ProcessorContext *context, uint64_t array, int64_t count, int depth,
                                       const MovenaGL::MGLWindowMenuDescription *&out) {
  out = nullptr;
  if (array == 0 || CheckPointer(context, array, sizeof(MenuItemRecord)) == nullptr) return 0;
  auto list = std::make_unique<std::vector<MovenaGL::MGLWindowMenuDescription>>();
  std::vector<MenuItemRecord> records;
  // Records are read one by one, never past the array's block.
  for (uint64_t i = 0; count < 0 || i < static_cast<uint64_t>(count); ++i) {
    // The sum is made in 64 bits, so an offset beyond 32 bits ends the loop instead of wrapping to
    // the start of the block. From offset 16, record 3 lies at 16 + 3 * 40 = 136.
    const uint64_t offset = uint64_t{OffsetOf(array)} + i * sizeof(MenuItemRecord);
    if (offset > UINT32_MAX || converted_ >= kMaxConvertedItems) break;
    const uint8_t *bytes =
        CheckPointer(context, MakeAddress(SelectorOf(array), static_cast<uint32_t>(offset)), sizeof(MenuItemRecord));
    if (bytes == nullptr) break;
    MenuItemRecord record;
    std::memcpy(&record, bytes, sizeof record);
    // With an explicit count an all-zero record is kept as an item; it ends the list only when the
    // count is negative.
    if (count < 0 && MenuTerminator(record)) break;
    records.push_back(record);
    ++converted_;
  }
  for (const MenuItemRecord &record : records) {
    MovenaGL::MGLWindowMenuDescription item{};
    item.flags = record.flags;
    // Each text has its own allocation, so its c_str() stays valid while texts_ grows. Short
    // strings stored directly in the vector would move with it.
    texts_.push_back(std::make_unique<std::wstring>(MenuText(context, record.text)));
    item.text = texts_.back()->c_str();
    texts_.push_back(std::make_unique<std::wstring>(MenuText(context, record.name)));
    item.name = texts_.back()->c_str();
    // At the depth limit the item keeps the null subMenu and zero count of its initialisation,
    // which also ends a sub-menu array that names itself. A negative subMenuCount makes the nested
    // call read up to a terminator.
    if ((record.flags & itemSubMenu) != 0 && depth < kSubMenuDepthLimit) {
      item.subMenuCount = ConvertLevel(context, record.subMenu, record.subMenuCount, depth + 1, item.subMenu);
    }
    list->push_back(item);
  }
  // The pointer is taken once the vector is complete, since a later push_back could move its
  // storage. Moving the unique_ptr into lists_ does not.
  out = list->empty() ? nullptr : list->data();
  const auto size = static_cast<int64_t>(list->size());
  lists_.push_back(std::move(list));
  return size;
}

int32_t WindowMenuObject::Build(ProcessorContext *context, uint64_t array, int64_t count, bool popup) {
  lists_.clear();
  texts_.clear();
  // Restarting the count here makes kMaxConvertedItems a limit for one build, shared by all its
  // levels.
  converted_ = 0;
  const MovenaGL::MGLWindowMenuDescription *items = nullptr;
  // The menu gets the number of items converted, not the number asked for: a count of 10 over 4
  // readable records passes 4 on.
  const int64_t settled = ConvertLevel(context, array, count, 0, items);
  return popup ? CreatePopupMenu(items, settled) : CreateMenu(items, settled);
}

namespace {

Object *NewWindowMenuObject(ProcessorContext *, uint32_t) { return new WindowMenuObject; }

template <bool Popup>
const wchar_t *MenuBuild(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage) {
  NativeArguments args(c, a);
  auto *menu = LookUpObject<WindowMenuObject>(c, args[0]);
  if (menu == nullptr) return thisMessage;
  // The count is read as signed so that a negative one reaches Build. The status is sign-extended,
  // so -1 fills the whole 64-bit register.
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(menu->Build(c, args[1], static_cast<int64_t>(args[2]), Popup)));
  return nullptr;
}
const wchar_t *MenuNative_CreateMenu(ProcessorContext *c, uint64_t *a) {
  return MenuBuild<false>(c, a, L"invalid this pointer at WindowMenu::CreateMenu");
}
const wchar_t *MenuNative_CreatePopupMenu(ProcessorContext *c, uint64_t *a) {
  return MenuBuild<true>(c, a, L"invalid this pointer at WindowMenu::CreatePopupMenu");
}

// Calls the base class directly instead of Build, so the descriptions of the last build stay
// allocated until the next one.
const wchar_t *MenuNative_DeleteMenu(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *menu = LookUpObject<MovenaGL::MGLWindowMenu>(c, args[0]);
  if (menu == nullptr) return L"invalid this pointer at WindowMenu::DeleteMenu";
  menu->CreateMenu(nullptr, 0);  // detaches, removes every item, adds none
  ResultRegister(c) = 0;
  return nullptr;
}

const wchar_t *MenuNative_ShowPopupMenu(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *menu = LookUpObject<MovenaGL::MGLWindowMenu>(c, args[0]);
  if (menu == nullptr) return L"invalid this pointer at WindowMenu::ShowPopupMenu";
  ResultRegister(c) = 1;  // no menu is shown on this platform
  return nullptr;
}

const wchar_t *MenuNative_EnableMenuItem(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *menu = LookUpObject<MovenaGL::MGLWindowMenu>(c, args[0]);
  if (menu == nullptr) return L"invalid this pointer at WindowMenu::EnableMenuItem";
  menu->EnableMenuItem(MenuText(c, args[1]).c_str(), args[2] != 0);
  // The result is 1 whatever the name was; a script cannot tell from it whether an item matched.
  ResultRegister(c) = 1;
  return nullptr;
}

const wchar_t *MenuNative_CheckMenuItem(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *menu = LookUpObject<MovenaGL::MGLWindowMenu>(c, args[0]);
  if (menu == nullptr) return L"invalid this pointer at WindowMenu::CheckMenuItem";
  menu->CheckMenuItem(MenuText(c, args[1]).c_str(), args[2] != 0);
  ResultRegister(c) = 1;
  return nullptr;
}

const wchar_t *MenuNative_SetMenuItemText(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *menu = LookUpObject<MovenaGL::MGLWindowMenu>(c, args[0]);
  if (menu == nullptr) return L"invalid this pointer at WindowMenu::SetMenuItemText";
  // An unknown name changes nothing and still gives 1.
  if (MovenaGL::MGLWindowMenuItem *item = menu->FindMenuItem(MenuText(c, args[1]).c_str())) {
    item->text = SSystem::SString(MenuText(c, args[2]).c_str());
  }
  ResultRegister(c) = 1;
  return nullptr;
}

}  // namespace

void InstallWindowMenuNatives() {
  InstallClassNativeRow(L"MovenaGL_WindowMenu", NewWindowMenuObject);
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_WindowMenu_CheckMenuItem", MenuNative_CheckMenuItem},
      {L"MovenaGL_WindowMenu_CreateMenu", MenuNative_CreateMenu},
      {L"MovenaGL_WindowMenu_CreatePopupMenu", MenuNative_CreatePopupMenu},
      {L"MovenaGL_WindowMenu_DeleteMenu", MenuNative_DeleteMenu},
      {L"MovenaGL_WindowMenu_EnableMenuItem", MenuNative_EnableMenuItem},
      {L"MovenaGL_WindowMenu_SetMenuItemText", MenuNative_SetMenuItemText},
      {L"MovenaGL_WindowMenu_ShowPopupMenu", MenuNative_ShowPopupMenu},
  };
  // The local table may go away after this loop: the names are literals and the functions static,
  // so the pointers handed over stay valid.
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2
