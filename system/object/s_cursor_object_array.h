// An owning array whose elements may be removed while code walks over it: each walker links
// a cursor into the array, and every removal adjusts the linked cursors.
#pragma once

#include <cstdint>

#include "system/object/s_array.h"

namespace SSystem {

template <class T>
class SCursorObjectArray : public SObjectArray<T> {
 public:
  struct Cursor {
    Cursor *previous = nullptr;  // newer cursor; null at the head
    Cursor *next = nullptr;      // older cursor
    SCursorObjectArray *array = nullptr;  // null once the array was emptied
    T *current = nullptr;        // null once the current element was removed
    int64_t currentIndex = -1;   // -1 once the current element was removed
    uint64_t end = 0;            // the walk runs from end - 1 down to 0
  };

  // Walks the array from the last element to the first, surviving removals made meanwhile.
  // The walker unlinks its cursor on every way out.
  class Walker {
   public:
    explicit Walker(SCursorObjectArray &array) {
      cursor_.array = &array;
      cursor_.end = array.count;
      array.LinkCursor(&cursor_);
    }
    Walker(const Walker &) = delete;
    Walker &operator=(const Walker &) = delete;
    ~Walker() {
      if (cursor_.array != nullptr) cursor_.array->UnlinkCursor(&cursor_);
    }

    // Steps to the next element; false when the walk has ended. The element may be null.
    bool Next() {
      while (cursor_.array != nullptr && cursor_.end > 0) {
        uint64_t index = --cursor_.end;
        if (index < cursor_.array->count) {
          cursor_.currentIndex = static_cast<int64_t>(index);
          cursor_.current = cursor_.array->items[index];
          return true;
        }
      }
      cursor_.current = nullptr;
      cursor_.currentIndex = -1;
      return false;
    }
    T *Current() const { return cursor_.current; }
    int64_t CurrentIndex() const { return cursor_.currentIndex; }
    const Cursor &GetCursor() const { return cursor_; }

   private:
    Cursor cursor_;
  };

  Cursor *cursors = nullptr;  // the most recently linked cursor

  SCursorObjectArray() = default;
  SCursorObjectArray(const SCursorObjectArray &) = delete;
  SCursorObjectArray &operator=(const SCursorObjectArray &) = delete;
  ~SCursorObjectArray() { RemoveAll(); }

  // A walk links a cursor of its own stack frame and unlinks it when it ends (its destructor),
  // which GCC cannot see across the inlined calls: it is not a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
  void LinkCursor(Cursor *cursor) {
    cursor->array = this;
    cursor->previous = nullptr;
    cursor->next = cursors;
    if (cursors != nullptr) cursors->previous = cursor;
    cursors = cursor;
  }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

  void UnlinkCursor(Cursor *cursor) {
    if (cursor->previous != nullptr) {
      cursor->previous->next = cursor->next;
    } else if (cursors == cursor) {
      cursors = cursor->next;
    }
    if (cursor->next != nullptr) cursor->next->previous = cursor->previous;
    cursor->previous = nullptr;
    cursor->next = nullptr;
  }

  // Inserts before `index`; cursors at or after it move up by one.
  bool InsertAt(uint32_t index, T *element) {
    if (index > this->count) index = this->count;
    if (!SArray<T *>::InsertAt(index, element)) return false;
    for (Cursor *c = cursors; c != nullptr; c = c->next) {
      if (c->end > index) ++c->end;
      if (c->currentIndex >= static_cast<int64_t>(index)) ++c->currentIndex;
    }
    return true;
  }

  void RemoveBetween(uint32_t index, uint32_t n) {
    AdjustCursors(index, n);
    if (index >= this->count) return;
    if (n > this->count - index) n = this->count - index;
    this->DeleteRange(index, n);
    SArray<T *>::RemoveBetween(index, n);
  }

  void SetLength(uint32_t length) {
    if (length < this->count) {
      uint32_t removed = this->count - length;
      for (Cursor *c = cursors; c != nullptr; c = c->next) {
        if (c->end > this->count) {
          c->end -= removed;
        } else if (c->end >= length) {
          c->end = length;
        }
        if (c->currentIndex >= static_cast<int64_t>(length) &&
            c->currentIndex < static_cast<int64_t>(this->count)) {
          c->currentIndex = -1;
          c->current = nullptr;
        }
      }
      this->DeleteRange(length, removed);
      this->count = length;
    } else {
      SArray<T *>::SetLength(length);
    }
  }

  // Ends every walk, deletes every element and frees the pointer block.
  void RemoveAll() {
    for (Cursor *c = cursors; c != nullptr;) {
      Cursor *next = c->next;
      c->array = nullptr;
      c->current = nullptr;
      c->currentIndex = -1;
      c->previous = nullptr;
      c->next = nullptr;
      c = next;
    }
    cursors = nullptr;
    this->DeleteAll();
  }

 private:
  void AdjustCursors(uint64_t index, uint64_t n) {
    for (Cursor *c = cursors; c != nullptr; c = c->next) {
      if (c->end >= index + n) {
        c->end -= n;
      } else if (c->end >= index) {
        c->end = index;
      }
      if (c->currentIndex >= 0) {
        uint64_t i = static_cast<uint64_t>(c->currentIndex);
        if (i >= index + n) {
          c->currentIndex -= static_cast<int64_t>(n);
        } else if (i >= index) {
          c->currentIndex = -1;
          c->current = nullptr;
        }
      }
    }
  }
};

}  // namespace SSystem
