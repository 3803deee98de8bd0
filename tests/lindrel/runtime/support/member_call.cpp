/*
 * Runs a member in two steps, name to index and then index to call, with the object itself as item
 * 0 of the argument list. The member's result comes back on the context's object stack, from which
 * CallMember takes it. CallInteger builds on that and unwraps the number.
 */
#include "tests/lindrel/runtime/support/member_call.h"

#include <gtest/gtest.h>

#include "base/e_stream_buffer.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/lindrel/runtime/support/context_double.h"

const char *CallMember(BVSObject *self, ContextDouble &context, const wchar_t *name,
                       std::initializer_list<BVSObject *> args, BVSObject **result) {
  int32_t index = -1;
  if (const char *m = self->ResolveMemberFunction(&context, &index, name)) return m;
  ObjectList list;
  list.Add(self);
  for (BVSObject *a : args) list.Add(a);
  const char *message = self->InvokeMemberFunction(&context, index, list);
  // Starts at 1 because item 0 is the object itself, which stays with the caller.
  for (uint32_t i = 1; i < list.count; ++i) delete list.items[i];
  // Nothing is popped after a failure, so the result is then null.
  BVSObject *top = message == nullptr ? context.Pop() : nullptr;
  if (result != nullptr) {
    *result = top;
  } else {
    delete top;
  }
  return message;
}

int64_t CallInteger(BVSObject *self, ContextDouble &context, const wchar_t *name,
                    std::initializer_list<BVSObject *> args) {
  // Must start as null: when the name does not resolve, CallMember returns without writing it.
  BVSObject *result = nullptr;
  const char *m = CallMember(self, context, name, args, &result);
  EXPECT_EQ(m, nullptr) << (m != nullptr ? m : "");
  int64_t value = -999;
  if (result != nullptr && result->GetKind() == BVSKind::kInteger) {
    value = static_cast<BVSInteger *>(result)->GetValue();
  }
  delete result;
  return value;
}

std::string DumpText(BVSObject &object, ContextDouble &context) {
  EStreamBuffer out;
  object.DumpObject(&out, 0, &context);
  std::string text(out.GetTotal(), '\0');
  out.Read(text.data(), static_cast<uint32_t>(text.size()));
  return text;
}
