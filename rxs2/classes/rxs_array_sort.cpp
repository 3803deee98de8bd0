/*
 * Sorts an Array in place by an order chosen from the first argument. ChooseOrder turns that
 * argument into a `Before` predicate, which MergeSort applies to a copy of the elements.
 * ArraySortMember then writes the copy back slot by slot and keeps the Array's self-closure counts
 * in step. The predicate may run script code, which is why the live `Items` are not touched while
 * sorting.
 */
#include "rxs2/classes/rxs_array_sort.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "rxs2/classes/rxs_array.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

namespace {

using Before = std::function<bool(const tRXSVariant &, const tRXSVariant &)>;

bool BothStrings(const tRXSVariant &x, const tRXSVariant &y) {
  return x.Type() == tRXSVariant::kString && y.Type() == tRXSVariant::kString;
}

// -1, 0 or 1 by UTF-16 units, a proper beginning first.
int CompareUnits(const tRXSVariant &x, const tRXSVariant &y) {
  tRXSString a = x.AsStringValue(), b = y.AsStringValue();
  const char16_t *p = a.c_str(), *q = b.c_str();
  uint32_t n = a.Length(), m = b.Length();
  for (uint32_t i = 0; i < n && i < m; ++i)
    if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
  return n < m ? -1 : n > m ? 1 : 0;
}

// Two strings are compared as numbers, so "9" comes before "10" when ascending. The conversion
// works on copies and leaves the elements as strings. Other pairs go straight to the variant
// comparison.
bool NumericBefore(const tRXSVariant &x, const tRXSVariant &y, bool ascending) {
  if (BothStrings(x, y)) {
    tRXSVariant a(x), b(y);
    a.ToNumber();
    b.ToNumber();
    return ascending ? tRXSVariant::LessThan(a, b) : tRXSVariant::GreaterThan(a, b);
  }
  return ascending ? tRXSVariant::LessThan(x, y) : tRXSVariant::GreaterThan(x, y);
}

// Pairs that are not both strings are compared by their text, so the integer 10 comes before 9
// when ascending, because '1' is below '9'.
bool TextBefore(const tRXSVariant &x, const tRXSVariant &y, bool ascending) {
  if (BothStrings(x, y)) return ascending ? tRXSVariant::LessThan(x, y) : tRXSVariant::GreaterThan(x, y);
  int c = CompareUnits(x, y);
  return ascending ? c < 0 : c > 0;
}

// No argument or void gives ascending order, an object is called as the comparison, and anything
// else is read by the first character of its text. Empty text and unknown letters also give
// ascending order.
Before ChooseOrder(int32_t numparams, tRXSVariant **params) {
  if (numparams < 1 || params[0]->Type() == tRXSVariant::kVoid)
    return [](const tRXSVariant &x, const tRXSVariant &y) { return tRXSVariant::LessThan(x, y); };
  const tRXSVariant &mode = *params[0];
  if (mode.Type() == tRXSVariant::kObject) {
    tRXSVariant function(mode);
    return [function](const tRXSVariant &x, const tRXSVariant &y) {
      // Checked on each comparison, so an Array with fewer than two elements returns without
      // raising this.
      if (!function.Object()) ThrowError(RXSNullAccess().GetText());
      // The script gets copies, so assigning to its parameters does not change the list being
      // sorted.
      tRXSVariant a(x), b(y), answer;
      tRXSVariant *args[] = {&a, &b};
      iRXSDispatch2 *self = function.Context() ? function.Context() : function.Object();
      int32_t code = function.Object()->FuncCall(0, nullptr, nullptr, &answer, 2, args, self);
      if (code < 0) ThrowFromErrorCode(code);
      return answer.AsBoolean();
    };
  }
  tRXSString text = mode.AsStringValue();
  switch (text.Length() ? text.c_str()[0] : u'+') {
    case u'-': return [](const tRXSVariant &x, const tRXSVariant &y) { return tRXSVariant::GreaterThan(x, y); };
    case u'0': return [](const tRXSVariant &x, const tRXSVariant &y) { return NumericBefore(x, y, true); };
    case u'9': return [](const tRXSVariant &x, const tRXSVariant &y) { return NumericBefore(x, y, false); };
    case u'a': return [](const tRXSVariant &x, const tRXSVariant &y) { return TextBefore(x, y, true); };
    case u'z': return [](const tRXSVariant &x, const tRXSVariant &y) { return TextBefore(x, y, false); };
    default: return [](const tRXSVariant &x, const tRXSVariant &y) { return tRXSVariant::LessThan(x, y); };
  }
}

// A bottom-up merge sort: its indices never depend on what the comparison answers, so an
// inconsistent script comparison leaves some order but never reads outside the list.
void MergeSort(tRXSItems &v, const Before &before) {
  size_t n = v.size();
  tRXSItems buffer(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      // The clamps cover a short last run: with 5 elements and width 1, the run at 4 has mid and
      // hi both 5 and is copied as it is.
      size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      // The right element is taken only when it goes strictly before the left one, so equal
      // elements keep their order.
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buffer[k++] = before(v[j], v[i]) ? v[j++] : v[i++];
      while (i < mid) buffer[k++] = v[i++];
      while (j < hi) buffer[k++] = v[j++];
    }
    // The merged pass becomes the input of the next, wider one.
    v.swap(buffer);
  }
}

}  // namespace

int32_t ArraySortMember(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  tRXSArrayNI *ni = objthis ? GetArrayNI(objthis) : nullptr;
  if (!ni) return NativeClassCrash;
  Before before = ChooseOrder(numparams, params);
  if (ni->Items.size() < 2) return Ok;
  // A comparison may change the Array: sort a copy and store it back only over the same count.
  tRXSItems sorted(ni->Items.begin(), ni->Items.end());
  size_t count = sorted.size();
  MergeSort(sorted, before);
  // The comparison changed the element count, so the sorted copy is dropped and the Array stays as
  // the script left it.
  if (ni->Items.size() != count) return Ok;
  for (size_t i = 0; i < count; ++i) {
    tRXSVariant &slot = ni->Items[i];
    // Keeps the outgoing value until the end of the turn, after the slot and both counts are
    // settled.
    tRXSVariant old(slot);
    // Must see the outgoing value, so it runs before the assignment; its counterpart below must
    // see the incoming one.
    tRXSArrayObject::RecountSelfClosure(objthis, slot);
    slot = sorted[i];
    tRXSArrayObject::UncountSelfClosure(objthis, slot);
  }
  return Ok;
}

}  // namespace RXS
