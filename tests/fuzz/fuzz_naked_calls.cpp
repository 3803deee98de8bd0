// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// The naked-call object natives driven as hostile naked code would: a sequence of calls with
// arbitrary argument words (addresses, indexes, counts) on a bound context whose stack holds
// a few values and whose default heap holds a buffer of text; then the naked-text readers
// over the buffer at arbitrary offsets and counts.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/e_wide_string.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/naked/naked_call_natives.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/lindrel/runtime/support/context_double.cpp"

namespace {

struct World {
  ContextDouble runtime;
  BVSExecutionImage image;
  BVSContext context;
  BVSBuffer *text = nullptr;
  uint64_t textAddress = 0;
};
World *g_world = nullptr;

uint64_t Word(const uint8_t *&data, size_t &size) {
  uint64_t word = 0;
  const size_t n = size < 8 ? size : 8;
  std::memcpy(&word, data, n);
  data += n;
  size -= n;
  return word;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  g_world = new World();  // lives for the whole run
  g_world->context.InitializeContext(&g_world->image, false);
  g_world->text = new BVSBuffer();
  g_world->text->Resize(64, 0);
  g_world->textAddress = g_world->image.AddObject(g_world->text, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  BVSContext &context = g_world->context;
  // The text buffer's bytes come from the input too.
  const size_t fill = size < 64 ? size : 64;
  std::memcpy(g_world->text->GetData(), data, fill);
  for (int i = 0; i < 3; ++i) context.PushObject(new BVSInteger(i));
  while (size >= 2) {
    const uint8_t call = data[0] % BVSNaked::kObjectNakedCallCount;
    const uint8_t form = data[1];
    data += 2;
    size -= 2;
    uint64_t word = Word(data, size);
    // Steer some addresses at objects that exist: the stack's segment and the text buffer.
    if ((form & 3) == 1) word = context.stackSegmentTag | (word & 0xFFFFFFFFFFull);
    if ((form & 3) == 2) word = g_world->textAddress + (word & 0x7F);
    uint64_t arguments[1] = {word};
    BVSNaked::ObjectNakedCall(call)(&context, arguments);
    if (context.objectStack.GetCount() > 64) context.objectStack.Clear();
    EWideString text;
    context.ReadNakedString(text, g_world->text, static_cast<uint32_t>(word),
                            static_cast<uint32_t>(word >> 32) & 0x3FFFFFFF);
    context.ReadNakedStringZ(text, g_world->text, static_cast<uint32_t>(word));
  }
  context.objectStack.Clear();
  return 0;
}
