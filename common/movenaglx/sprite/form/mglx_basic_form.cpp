/*
 * Keeps the items of a form, finds them by path or point, and passes updates, drawing, commands
 * and capture through nested forms. Ownership lies with named_, sorted for binary search, and
 * unnamed_; ordered_ lists the same items in the order they were added and drives drawing,
 * updating and hit tests. A sub-form item links an inner form to an outer one, and dirty marks,
 * commands and capture climb that link. Callbacks run while lock_ is held and may call back in, so
 * the lock must be re-entrant and loops go by index.
 */
#include "common/movenaglx/sprite/form/mglx_basic_form.h"

#include <algorithm>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenaglx/sprite/core/mglx_name_order.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sub_form.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "system/string/s_string_map.h"
#include "system/string/s_string_parser.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm, "MovenaGL::MGLBasicForm", SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::TimerListener, "MovenaGL::MGLBasicForm::TimerListener", SSystem::SObject)

namespace {

uint64_t FormPathLength(const wchar_t *text) {
  uint64_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Keep and detach leave the listener alive; with detach it belongs to someone else from then on.
void DisposeFormTimerListener(MGLBasicForm::TimerListener *listener, int32_t code) {
  if (code != MGLBasicForm::disposeKeep && code != MGLBasicForm::disposeDetach) delete listener;
}

}  // namespace

MGLBasicForm::~MGLBasicForm() {
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    for (uint64_t i = 0; i < timers_.size(); ++i) {
      TimerListener *listener = timers_[i];
      if (listener == nullptr) continue;
      const int32_t code = listener->OnFormReleased(this);
      if (code != disposeKeep) {
        // The entry is emptied before the listener is disposed of, so the sweep below cannot
        // delete it twice. Listeners that answered keep are still in the list and are deleted
        // there.
        timers_[i] = nullptr;
        DisposeFormTimerListener(listener, code);
      }
    }
    for (TimerListener *listener : timers_) delete listener;
    timers_.clear();
  }
  // Capture, hover and the ordered list refer to items without owning them, so they are dropped
  // before the items are deleted.
  capture_ = nullptr;
  hover_ = nullptr;
  ordered_.clear();
  for (Item *item : unnamed_) delete item;
  unnamed_.clear();
  for (NamedEntry *entry : named_) {
    // The item goes before its entry, because its name points into the entry's string.
    delete entry->item;
    delete entry;
  }
  named_.clear();
  producer_ = nullptr;
}

// Gives the first position whose name is not below the key, which is also where a new name
// belongs. With names stored as a, c, e, a search for d gives 2 and no exact match.
uint64_t MGLBasicForm::LowerBound(const wchar_t *key, uint64_t length, bool *exact) const {
  uint64_t low = 0, high = named_.size();
  while (low < high) {
    const uint64_t mid = low + (high - low) / 2;
    if (mglxCompareNames(named_[mid]->wide, std::wstring_view(key, length)) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  *exact = low < named_.size() && mglxCompareNames(named_[low]->wide, std::wstring_view(key, length)) == 0;
  return low;
}

MGLBasicForm::Item *MGLBasicForm::FindNamed(const wchar_t *key, uint64_t length) const {
  bool exact = false;
  const uint64_t at = LowerBound(key, length, &exact);
  return exact ? named_[at]->item : nullptr;
}

void MGLBasicForm::AddItem(Item *item, const wchar_t *name) {
  if (item == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  if (name != nullptr && name[0] != 0) {
    auto *entry = new NamedEntry;
    entry->wide = name;
    entry->name = SSystem::SString(name);
    entry->item = item;
    bool exact = false;
    const uint64_t at = LowerBound(name, entry->wide.size(), &exact);
    // An equal name goes in front of the one already there, so later lookups find the newer item.
    // The older one is still owned, updated and drawn.
    named_.insert(named_.begin() + static_cast<int64_t>(at), entry);
    // Points into the entry, which lives on the heap and stays put when the vector grows; the
    // entry's string must not change afterwards.
    item->name = entry->wide.c_str();
  } else {
    // Without a name the item cannot be found by path but otherwise takes part like the rest.
    unnamed_.push_back(item);
  }
  item->form = this;
  ordered_.push_back(item);
  // A new item changes what the form shows: without this a buffered sub-form over a form
  // that never changes afterwards would never draw its buffer.
  SetDirtyChain();
}

MGLBasicForm::Item *MGLBasicForm::FindItem(const wchar_t *path) {
  if (path == nullptr) return nullptr;
  // For \menu\ok the leading backslash is dropped, menu is looked up here and ok in the inner form
  // of that sub-form. A trailing backslash leaves an empty rest and so finds nothing.
  if (path[0] == L'\\') ++path;
  if (path[0] == 0) return nullptr;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  const uint64_t length = FormPathLength(path);
  uint64_t split = 0;
  while (split < length && path[split] != L'\\') ++split;
  Item *found = FindNamed(path, split);
  if (split == length) return found;
  auto *sub = BSLCast<SubForm>(found);
  if (sub == nullptr || sub->GetInnerForm() == nullptr) return nullptr;
  return sub->GetInnerForm()->FindItem(path + split + 1);
}

MGLBasicForm::Item *MGLBasicForm::GetCaptureItem() const { return capture_.Get(); }
MGLBasicForm::Item *MGLBasicForm::GetHoverItem() const { return hover_.Get(); }
void MGLBasicForm::SetCaptureItem(Item *item) { capture_ = item; }
void MGLBasicForm::ClearHoverItem() { hover_ = nullptr; }

MGLBasicForm::Item *MGLBasicForm::FindItemAt(float local[2], const float point[2]) {
  // A captured item gets the point wherever it lies, and hover is left alone meanwhile.
  if (Item *captured = capture_.Get(); captured != nullptr) {
    captured->MapToLocal(local, point);
    return captured;
  }
  Item *result = nullptr;
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    // Goes forward while DrawItems goes backward: the item added first is drawn last, on top, and
    // so is hit first.
    for (uint64_t i = 0; i < ordered_.size(); ++i) {
      result = ordered_[i]->HitTest(local, point);
      if (result != nullptr) break;
    }
  }
  Item *hovered = hover_.Get();
  if (hovered != nullptr) {
    if (hovered == result) return result;
    // Called after the lock of the search is released and before hover_ takes the new item.
    hovered->OnMouseLeave();
  }
  if (hovered != nullptr || result != nullptr) hover_ = result;
  return result;
}

bool MGLBasicForm::UpdateItems(uint32_t elapsed) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  bool changed = false;
  for (uint64_t i = ordered_.size(); i > 0;) {
    --i;
    // An item's update may shorten the list, so the index is checked again.
    if (i >= ordered_.size()) continue;
    if (ordered_[i]->Update(elapsed)) changed = true;
  }
  // Counts passes in progress. While it is above 0 removed listeners just leave a null entry, so
  // that indices of a running pass stay valid; the outermost pass clears them out.
  ++timerPasses_;
  for (uint64_t i = 0; i < timers_.size(); ++i) {
    TimerListener *listener = timers_[i];
    if (listener == nullptr) continue;
    // A live listener alone counts as a change, whatever it returns.
    changed = true;
    ReleaseTimerListenerAt(i, listener->OnTimer(this, elapsed));
  }
  if (--timerPasses_ == 0) timers_.erase(std::remove(timers_.begin(), timers_.end(), nullptr), timers_.end());
  if (changed) SetDirtyChain();
  return changed;
}

void MGLBasicForm::DrawItems(MGLDrawImageParamList *list) {
  if (list == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  for (uint64_t i = ordered_.size(); i > 0;) {
    --i;
    if (i < ordered_.size()) ordered_[i]->Draw(list);
  }
}

void MGLBasicForm::SetDirtyChain() {
  // An owner chain is as deep as the nesting the builder allows; the count guards a cycle
  // made by hand.
  MGLBasicForm *form = this;
  // Marks this form and the forms around it, since a buffered outer form has to redraw when
  // something inside it changes.
  for (uint32_t depth = 0; form != nullptr && depth <= 4096; ++depth) {
    form->dirty_ = true;
    SubForm *owner = form->owner_;
    form = owner != nullptr ? owner->form : nullptr;
  }
}

void MGLBasicForm::AddTimerListener(TimerListener *listener) {
  if (listener == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // The form takes the listener over and deletes it at the latest in its destructor, unless it is
  // detached. One added during a pass is still called in that pass.
  timers_.push_back(listener);
}

void MGLBasicForm::RemoveTimerListener(TimerListener *listener) {
  if (listener == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  for (uint64_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i] != listener) continue;
    const int32_t code = listener->Stop(this);
    // The listener may refuse to stop; it then stays in the list and keeps being called.
    if (code == disposeKeep) return;
    // During an update pass the entry only empties; the pass compacts the list.
    if (timerPasses_ != 0) {
      timers_[i] = nullptr;
    } else {
      timers_.erase(timers_.begin() + static_cast<int64_t>(i));
    }
    DisposeFormTimerListener(listener, code);
    return;
  }
}

void MGLBasicForm::ReleaseTimerListenerAt(uint64_t index, int32_t code) {
  if (code == disposeKeep) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  if (index >= timers_.size()) {
    timers_.resize(index + 1, nullptr);
    return;
  }
  TimerListener *listener = timers_[index];
  // Cleared before disposal, so the list holds no pointer to a deleted listener.
  timers_[index] = nullptr;
  DisposeFormTimerListener(listener, code);
}

MGLBasicForm::CommandParameter MGLBasicForm::ReadCommandParameter(const wchar_t *parameter) {
  CommandParameter result;
  // Null gives a default record; otherwise the text is parsed as XML attributes, such as code="5"
  // priority="1".
  if (parameter == nullptr) return result;
  SSystem::SXMLDocument attributes;
  SSystem::SStringParser parser(parameter);
  SSystem::SStringMap entities;
  SSystem::SParserErrorInterface quiet;
  attributes.ParseAttributes(parser, entities, &quiet);
  result.code = attributes.GetAttrInteger(L"code", 0);
  result.priority = static_cast<int32_t>(attributes.GetAttrInteger(L"priority", 0));
  result.overwritable = attributes.GetAttrString(L"overwitable", L"false").Compare(L"true") == 0;
  return result;
}

bool MGLBasicForm::OnItemCommand(Item *sender, uint32_t value, const wchar_t *parameter) {
  if (SubForm *owner = owner_; owner != nullptr) {
    // Order matters: the owner's listener comes first, then the outer form, which repeats this
    // further up, and last this form's own host. The first to answer true ends the search.
    if (owner->listener != nullptr && owner->listener->OnItemCommand(sender, value, parameter)) return true;
    if (owner->form != nullptr && owner->form->OnItemCommand(sender, value, parameter)) return true;
  }
  // The host is told the sender by name, so commands of unnamed items do not reach it.
  if (host_ != nullptr && sender != nullptr && sender->name != nullptr && sender->name[0] != 0) {
    const CommandParameter read = ReadCommandParameter(parameter);
    return host_->PostCommand(sender->name, value, read.code, read.priority, read.overwritable);
  }
  return false;
}

// Pointer capture, carried up the owner chain to the host sprite.

void MGLBasicForm::Item::SetCapture() {
  if (form == nullptr) return;
  form->SetCaptureItem(this);
  // The owner becomes the captured item of the outer form, and so on up, so that FindItemAt leads
  // the pointer down through the nested forms to this item.
  if (SubForm *owner = form->GetOwnerItem(); owner != nullptr) owner->SetCapture();
  if (MGLSpriteFormed *host = form->GetHostSprite(); host != nullptr) host->SetMouseCapture();
}

void MGLBasicForm::Item::ReleaseCapture() {
  if (form == nullptr) return;
  // Undoes SetCapture along the same chain; stopping at this form would leave the outer forms
  // sending the pointer here.
  form->SetCaptureItem(nullptr);
  if (SubForm *owner = form->GetOwnerItem(); owner != nullptr) owner->ReleaseCapture();
  if (MGLSpriteFormed *host = form->GetHostSprite(); host != nullptr) host->ReleaseMouseCapture();
}

}  // namespace MovenaGL
