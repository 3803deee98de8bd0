// The window menu that machine code builds from item records: a machine object that is the
// graphics library's menu model. It keeps the converted descriptions of its last build; a
// saved heap brings it back empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/window/mgl_window_menu.h"
#include "vm/natives/native_call.h"
#include "vm/objects/vm_object.h"

namespace BVSMovena2 {

// An item as machine code describes it.
struct MenuItemRecord {
  uint64_t flags;
  uint64_t text;
  uint64_t name;
  uint64_t subMenu;
  int32_t subMenuCount;
  uint32_t unused;
};
static_assert(sizeof(MenuItemRecord) == 40);
static_assert(offsetof(MenuItemRecord, subMenuCount) == 32);

class WindowMenuObject : public Object, public MovenaGL::MGLWindowMenu {
  BSL_DECLARE_RUNTIME_CLASS(WindowMenuObject)

 public:
  // Items one build converts at most, over all levels (a sub-menu array may be named by
  // many records, each converted again).
  static constexpr uint64_t kMaxConvertedItems = 4096;

  WindowMenuObject() = default;
  ~WindowMenuObject() override;

  const wchar_t *GetTypeName() const override;

  // Reads the records at `array` (count negative: up to the terminator record; never past
  // the array's block) and builds the menu or the pop-up menu from them. The menu's status.
  int32_t Build(ProcessorContext *context, uint64_t array, int64_t count, bool popup);

 private:
  // One level; the number of descriptions it holds.
  int64_t ConvertLevel(ProcessorContext *context, uint64_t array, int64_t count, int depth,
                       const MovenaGL::MGLWindowMenuDescription *&out);

  std::vector<std::unique_ptr<std::vector<MovenaGL::MGLWindowMenuDescription>>> lists_;
  std::vector<std::unique_ptr<std::wstring>> texts_;
  uint64_t converted_ = 0;
};

}  // namespace BVSMovena2
