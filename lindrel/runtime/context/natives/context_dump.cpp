// The readable dump of a whole context that the File object writes for diagnosis.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/e_stream_buffer.h"
#include "lindrel/runtime/context/bvs_context.h"

namespace {

void Write(EStreamBuffer *stream, const char *text) {
  stream->Write(text, static_cast<uint32_t>(std::strlen(text)));
}

// Every element learns its owner and index, and passes the links on to its children.
void LinkElements(BVSArray &owner) {
  ObjectList &elements = owner.Elements();
  for (uint32_t i = 0; i < elements.count; ++i) {
    // An empty slot is skipped but still counts, so the index an element learns is its real
    // position in the array.
    if (BVSObject *element = elements.items[i]) {
      element->SetParent(&owner, static_cast<int32_t>(i));
      element->LinkChildren();
    }
  }
}

}  // namespace

void BVSContext::DumpContext(BVSContext *context, EStreamBuffer *stream) {
  if (context == nullptr || stream == nullptr) return;
  // Storage roots are asked for only while an image is bound. Without one, the global and data
  // sections are left out, and the stack and the registers are still written.
  BVSObject *globals = context->image != nullptr ? context->GetStorageRoot(3) : nullptr;
  BVSObject *data = context->image != nullptr ? context->GetStorageRoot(4) : nullptr;
  if (globals != nullptr) globals->LinkChildren();
  if (data != nullptr) data->LinkChildren();
  // Links are renewed before the first section is written, because the dump of one object may look
  // at its owner. The arguments are linked as well, though they get no section of their own.
  LinkElements(context->objectStack);
  LinkElements(context->arguments);

  Write(stream, "\n[stack]\n");
  context->objectStack.DumpObject(stream, 0, context);
  if (context->image != nullptr) {
    Write(stream, "\n[global]\n");
    if (globals != nullptr) globals->DumpObject(stream, 0, context);
    Write(stream, "\n[data]\n");
    if (data != nullptr) data->DumpObject(stream, 0, context);
  }
  Write(stream, "\n[Movena2 processor context]\n");
  // The longest line is a register row: four entries of up to 21 characters, three spaces and the
  // line break make 88, well inside the buffer.
  char line[160];
  std::snprintf(line, sizeof line, "ip = %08X:%08X\n", context->codeSelector, context->ip);
  Write(stream, line);
  // 32 rows of four cover r0 to r127; row 2, for example, starts at r8.
  for (int row = 0; row < 32; ++row) {
    int at = 0;
    for (int column = 0; column < 4; ++column) {
      const int number = row * 4 + column;
      const uint64_t value = context->registers[number];
      // The high half is printed first, so the value 0x100000002 appears as 0000000100000002.
      at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), "%sr%d=%08X%08X",
                          column != 0 ? " " : "", number, static_cast<uint32_t>(value >> 32),
                          static_cast<uint32_t>(value));
    }
    std::snprintf(line + at, sizeof line - static_cast<size_t>(at), "\n");
    Write(stream, line);
  }
}
