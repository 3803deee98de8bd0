/*
 * Keeps one builder record per item element in a fixed table: registration overwrites a record in
 * place and look-ups hand out pointers into the same table, so a record fetched earlier shows
 * later registrations.
 */
#include <cstddef>
#include <cwchar>

#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"

namespace MovenaGL {

namespace {

// The item elements whose sprite classes bring their own builder; constant-initialised, so
// registrations made during static initialisation find it ready.
struct SkinItemSlot {
  const wchar_t *element;
  MGLSkinItemBuilder builder;
};

constinit SkinItemSlot skinItemSlots[] = {
    {L"rectangle", {L"rectangle"}},       {L"static_frame", {L"static_frame"}},
    {L"static_text", {L"static_text"}},   {L"smart_text", {L"smart_text"}},
    {L"edit_text", {L"edit_text"}},       {L"progress_bar", {L"progress_bar"}},
    {L"button", {L"button"}},             {L"scroll_bar", {L"scroll_bar"}},
};

SkinItemSlot *FindSkinItemSlot(const wchar_t *element) {
  if (element == nullptr) return nullptr;
  // The names are compared as text, not by pointer.
  for (SkinItemSlot &slot : skinItemSlots) {
    if (std::wcscmp(slot.element, element) == 0) return &slot;
  }
  return nullptr;
}

}  // namespace

bool mglxSetSkinItemBuilder(const MGLSkinItemBuilder &builder, MGLSkinItemBuilder *previous) {
  SkinItemSlot *slot = FindSkinItemSlot(builder.element);
  if (slot == nullptr) return false;
  // Copied out before the overwrite, so a caller can put the old builder back by passing it in
  // again.
  if (previous != nullptr) *previous = slot->builder;
  slot->builder = builder;
  // The slot returns to its own literal, so the table never depends on the lifetime of the
  // caller's name.
  slot->builder.element = slot->element;
  return true;
}

const MGLSkinItemBuilder *mglxFindSkinItemBuilder(const wchar_t *element) {
  const SkinItemSlot *slot = FindSkinItemSlot(element);
  return slot != nullptr ? &slot->builder : nullptr;
}

}  // namespace MovenaGL
