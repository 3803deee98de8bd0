// References: pointing and chain collapse, ownership hand-over, the own member functions,
// saving with storage paths and finding the target again, and the mended cycle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/log_capture.h"

namespace {

// A reference that holds (owns) object, as a variable holds its value.
BVSReference *Holding(BVSObject *object) {
  auto *reference = new BVSReference();
  reference->Assign(nullptr, object);
  return reference;
}

TEST(Reference, ChainsCollapseUnlessDeclared) {
  ContextDouble context;
  for (bool declared : {false, true}) {
    auto *c = Holding(new BVSInteger(5));
    BVSReference b, a;
    std::unique_ptr<BVSReference> ownC(c);
    b.SetReference(c, &context);
    b.SetDeclared(declared);
    a.SetReference(&b, &context);
    EXPECT_EQ(a.GetTarget(), declared ? static_cast<BVSObject *>(&b) : c) << declared;
    int64_t value = 0;
    ASSERT_EQ(a.ToInteger(&value), nullptr);
    EXPECT_EQ(value, 5);
  }
}

TEST(Reference, RepointingTheHolderHandsTheObjectOn) {
  ContextDouble context;
  auto *x = new BVSInteger(7);
  std::unique_ptr<BVSReference> r1(Holding(x));
  auto r2 = std::make_unique<BVSReference>();
  r2->SetReference(x, &context);
  EXPECT_EQ(r1->GetHeld(), x);
  EXPECT_EQ(r2->GetHeld(), nullptr);
  BVSInteger other(1);
  r1->SetReference(&other, &context);
  EXPECT_EQ(r2->GetHeld(), x);
  EXPECT_EQ(r2->GetTarget(), x);
  r1.reset();
  r2.reset();  // deletes X; ASan sees a leak or a double delete otherwise
}

TEST(Reference, DestroyingTheTargetLeavesReferencesWithoutTarget) {
  ContextDouble context;
  auto target = std::make_unique<BVSInteger>(3);
  BVSReference a, b;
  a.SetReference(target.get(), &context);
  b.SetReference(target.get(), &context);
  target.reset();
  EXPECT_EQ(a.GetTarget(), nullptr);
  EXPECT_EQ(b.GetTarget(), nullptr);
  int64_t value = 0;
  EXPECT_STREQ(a.ToInteger(&value), "参照先の無い整数値ロードです");
}

// A call's receiver pointed at the this parameter is moved to the object itself: it leaves the
// parameter's referrers, heads the object's and goes without target with it. A reference that
// holds its object, or a reference as the new target, is left to SetReference.
TEST(Reference, RepointedPlainlyItMovesBetweenTheTargetsReferrers) {
  ContextDouble context;
  auto object = std::make_unique<BVSInteger>(3);
  BVSReference self, receiver, other;
  self.SetReference(object.get(), &context);
  self.SetDeclared(true);
  receiver.SetReference(&self, &context);
  ASSERT_EQ(receiver.GetTarget(), &self);
  EXPECT_FALSE(receiver.RepointPlain(&other, 0, -1, 0)) << "a reference as the target";
  std::unique_ptr<BVSReference> holder(Holding(new BVSInteger(9)));
  EXPECT_FALSE(holder->RepointPlain(object.get(), 0, -1, 0)) << "a reference that holds its object";
  EXPECT_EQ(receiver.GetTarget(), &self);

  ASSERT_TRUE(receiver.RepointPlain(object.get(), 0, -1, 0));
  EXPECT_EQ(receiver.GetTarget(), object.get());
  EXPECT_EQ(self.GetReferrers(), nullptr);
  EXPECT_EQ(object->GetReferrers(), &receiver);
  int64_t value = 0;
  ASSERT_EQ(receiver.ToInteger(&value), nullptr);
  EXPECT_EQ(value, 3);
  object.reset();
  EXPECT_EQ(receiver.GetTarget(), nullptr);
  EXPECT_EQ(self.GetTarget(), nullptr);
}

// An element step hands its container's operand on as the element's: it leaves the container's
// referrers (the others kept in order), heads the element's with the whole element in view, and
// stands as a fresh operand pointed there would. An operand something refers to, a declared
// one, one that holds its object, and a reference as the new target are refused unchanged.
TEST(Reference, AnOperandRepointedAtAnElementLeavesItsContainer) {
  ContextDouble context;
  auto container = std::make_unique<BVSInteger>(1);
  auto element = std::make_unique<BVSInteger>(8);
  BVSReference last, operand, first, onElement;
  last.SetReference(container.get(), &context);
  operand.SetReference(container.get(), &context, 1, 2, 3, container.get(), 4);
  first.SetReference(container.get(), &context);
  onElement.SetReference(element.get(), &context);
  ASSERT_EQ(container->GetReferrers(), &first);

  BVSReference onOperand;
  ASSERT_TRUE(onOperand.PointFreshAtReference(&operand));
  EXPECT_FALSE(operand.RepointOperand(element.get())) << "something refers to it";
  onOperand.SetReference(nullptr, &context);
  operand.SetDeclared(true);
  EXPECT_FALSE(operand.RepointOperand(element.get())) << "declared";
  operand.SetDeclared(false);
  EXPECT_FALSE(operand.RepointOperand(&onElement)) << "a reference as the target";
  std::unique_ptr<BVSReference> holder(Holding(new BVSInteger(9)));
  EXPECT_FALSE(holder->RepointOperand(element.get())) << "it holds its object";
  EXPECT_EQ(operand.GetTarget(), container.get());
  EXPECT_EQ(operand.GetMemberOffset(), 1);

  ASSERT_TRUE(operand.RepointOperand(element.get()));
  EXPECT_EQ(operand.GetTarget(), element.get());
  EXPECT_EQ(element->GetReferrers(), &operand);
  EXPECT_EQ(operand.GetNextReferrer(), &onElement);
  EXPECT_EQ(container->GetReferrers(), &first);
  EXPECT_EQ(first.GetNextReferrer(), &last);
  EXPECT_EQ(last.GetNextReferrer(), nullptr);
  EXPECT_EQ(operand.GetMemberOffset(), 0);
  EXPECT_EQ(operand.GetMemberCount(), -1);
  EXPECT_EQ(operand.GetFunctionOffset(), 0);
  EXPECT_EQ(operand.GetContainer(), nullptr);
  EXPECT_EQ(operand.GetIndex(), 0);
  int64_t value = 0;
  ASSERT_EQ(operand.ToInteger(&value), nullptr);
  EXPECT_EQ(value, 8);
  container.reset();
  EXPECT_EQ(operand.GetTarget(), element.get());
  EXPECT_EQ(first.GetTarget(), nullptr);
  element.reset();
  EXPECT_EQ(operand.GetTarget(), nullptr);
  EXPECT_EQ(onElement.GetTarget(), nullptr);
  EXPECT_TRUE(operand.ClearAsOperand());
}

// A fresh operand pushed for a parameter stands at the parameter, as the general pointing leaves
// it: at the head of its referrers, handed on to its value once it is gone. A parameter pointed at
// another reference (a chain to collapse), and an operand already pointed, are refused.
TEST(Reference, AFreshOperandOfAParameterStandsAtTheParameter) {
  ContextDouble context;
  BVSInteger value(4);
  BVSReference other;
  other.SetReference(&value, &context);
  auto parameter = std::make_unique<BVSReference>();
  parameter->SetReference(&value, &context);
  BVSReference chained, pointed, operand;
  chained.SetReference(parameter.get(), &context);
  chained.SetDeclared(true);
  EXPECT_FALSE(operand.PointFreshAtReference(&chained)) << "a chain to collapse";
  pointed.SetReference(&value, &context);
  EXPECT_FALSE(pointed.PointFreshAtReference(parameter.get())) << "an operand already pointed";

  ASSERT_TRUE(operand.PointFreshAtReference(parameter.get()));
  EXPECT_EQ(operand.GetTarget(), parameter.get());
  EXPECT_EQ(parameter->GetReferrers(), &operand);
  EXPECT_EQ(operand.GetNextReferrer(), &chained);
  int64_t read = 0;
  ASSERT_EQ(operand.ToInteger(&read), nullptr);
  EXPECT_EQ(read, 4);
  chained.SetReference(nullptr, &context);
  parameter.reset();
  EXPECT_EQ(operand.GetTarget(), &value);
  EXPECT_EQ(value.GetReferrers(), &operand);
}

TEST(Reference, DeclaredReferencesPointedAtEachOtherEndWithoutTarget) {
  ContextDouble context;
  BVSReference a, b;
  a.SetDeclared(true);
  b.SetDeclared(true);
  a.SetReference(&b, &context);
  b.SetReference(&a, &context);  // would close the cycle
  EXPECT_EQ(a.GetTarget(), &b);
  EXPECT_EQ(b.GetTarget(), nullptr);
  int64_t value = 0;
  EXPECT_NE(a.ToInteger(&value), nullptr);  // ends, no endless walk
  a.SetReference(&a, &context);
  EXPECT_EQ(a.GetTarget(), nullptr);
}

// Calls a member by name on object; returns the pushed result (owned).
std::unique_ptr<BVSObject> Call(ContextDouble &context, BVSObject &object, const wchar_t *name,
                                std::vector<BVSObject *> arguments, const char **message = nullptr) {
  int32_t index = -1;
  const char *resolved = object.ResolveMemberFunction(&context, &index, name);
  EXPECT_EQ(resolved, nullptr) << "resolve";
  ObjectList list;
  list.Add(&object);
  for (BVSObject *a : arguments) list.Add(a);
  const char *m = object.InvokeMemberFunction(&context, index, list);
  if (message != nullptr) *message = m;
  list.Clear();
  return std::unique_ptr<BVSObject>(context.Pop());
}

TEST(Reference, OwnMembersComeFirstThenTheTargets) {
  ContextDouble context;
  std::unique_ptr<BVSReference> holder(Holding(new BVSInteger(0x41)));
  BVSReference &r = *holder;
  int32_t index = -1;
  ASSERT_EQ(r.ResolveMemberFunction(&context, &index, L"SetReference"), nullptr);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(r.ResolveMemberFunction(&context, &index, L"Char"), nullptr);
  EXPECT_EQ(index, 5);
  auto character = Call(context, r, L"Char", {});
  EWideString text;
  character->ToString(&text);
  EXPECT_STREQ(text.GetText(), L"A");
  auto type = Call(context, r, L"GetType", {});
  type->ToString(&text);
  EXPECT_STREQ(text.GetText(), L"Integer");
  BVSInteger five(5);
  auto set = Call(context, r, L"SetReference", {&five});
  int64_t value = -1;
  set->ToInteger(&value);
  EXPECT_EQ(value, 0);
  r.ToInteger(&value);
  EXPECT_EQ(value, 5);
  const char *message = nullptr;
  auto wrong = Call(context, r, L"GetType", {&five}, &message);
  EXPECT_STREQ(message, "関数の引数の数が一致しません。");
}

TEST(Reference, AViewLimitsTheSizeAndMovesSubscripts) {
  ContextDouble context;
  BVSArray array;
  const int32_t ten = 10;
  array.SetDimensions(&ten, 1, nullptr);
  ASSERT_NE(array.SetElementAt(9, new BVSInteger(0)), nullptr);  // ten elements
  const struct {
    int32_t offset, count;
    int64_t size;
  } rows[] = {{2, 3, 3}, {2, -1, 8}, {0, 20, 10}, {0, -1, 10}};
  for (const auto &row : rows) {
    BVSReference view;
    view.SetReference(&array, &context, row.offset, row.count);
    int64_t size = -1;
    ASSERT_EQ(view.SizeOf(&size), nullptr);
    EXPECT_EQ(size, row.size) << row.offset << "/" << row.count;
    int32_t element = -1;
    ASSERT_EQ(view.ResolveElementIndex(&element, 1), nullptr);
    EXPECT_EQ(element, 1 + row.offset);
  }
  BVSReference empty;
  int64_t size = 7;
  EXPECT_STREQ(empty.SizeOf(&size), "定義されていない sizeof 演算子です。");
  EXPECT_EQ(size, 7);
}

TEST(Reference, DetachIdentityAndDuplicateMembers) {
  ContextDouble context;
  auto *x = new BVSInteger(9);
  std::unique_ptr<BVSReference> holder(Holding(x));
  BVSReference pointer;
  pointer.SetReference(x, &context);
  int64_t truth = 0;
  Call(context, pointer, L"IsIdentity", {holder.get()})->ToInteger(&truth);
  EXPECT_EQ(truth, -1);
  Call(context, pointer, L"IsIdentity", {})->ToInteger(&truth);
  EXPECT_EQ(truth, 0);

  auto copy = Call(context, pointer, L"Duplicate", {});
  ASSERT_NE(copy.get(), x);
  int64_t value = 0;
  ASSERT_EQ(copy->ToInteger(&value), nullptr);
  EXPECT_EQ(value, 9);

  // The one that only points drops its target and gives an empty reference back; the holder
  // gives the object itself back.
  auto none = Call(context, pointer, L"DetachReference", {});
  EXPECT_EQ(none->GetKind(), BVSKind::kReference);
  EXPECT_EQ(static_cast<BVSReference *>(none.get())->GetTarget(), nullptr);
  EXPECT_EQ(pointer.GetTarget(), nullptr);
  auto taken = Call(context, *holder, L"DetachReference", {});
  EXPECT_EQ(taken.get(), x);
  EXPECT_EQ(holder->GetTarget(), nullptr);
  EXPECT_EQ(holder->GetHeld(), nullptr);
}

TEST(Reference, DumpsNameNothingOrTheHeldValue) {
  ContextDouble context;
  auto text = [&](BVSReference &reference) {
    EStreamBuffer out;
    reference.DumpObject(&out, 0, &context);
    std::string dumped(out.GetTotal(), '\0');
    out.Read(dumped.data(), out.GetTotal());
    return dumped;
  };
  BVSReference empty;
  EXPECT_EQ(text(empty), "<null>");
  std::unique_ptr<BVSReference> holder(Holding(new BVSInteger(12)));
  EXPECT_EQ(text(*holder), "Type = Integer : 12");
  BVSInteger loose(3);  // under no storage root
  BVSReference pointer;
  pointer.SetReference(&loose, &context);
  EXPECT_EQ(text(pointer), "Type = Integer");
}

TEST(Reference, AssigningThroughAnElementPlaceholderCreatesTheElement) {
  ContextDouble context;
  TestContainer container;
  BVSReference placeholder;
  placeholder.SetReference(nullptr, &context, 0, -1, 0, &container, 2);
  auto *value = new BVSInteger(8);
  ASSERT_EQ(placeholder.Assign(&context, value), nullptr);
  EXPECT_EQ(container.GetElementAt(2), value);  // the container owns it now
  EXPECT_EQ(placeholder.GetTarget(), value);
  EXPECT_EQ(placeholder.GetHeld(), nullptr);
  // A second assignment goes into the existing element; the source is a temporary.
  ASSERT_EQ(placeholder.Assign(&context, new BVSInteger(9)), nullptr);
  EXPECT_EQ(value->GetValue(), 9);
}

// A container that refuses the element (here an index past a fixed array's size, as the element
// limit refuses one) keeps nothing: the store fails with the out-of-memory text and the value
// stays where it came from, for the caller to release (it used to be lost, and the store
// reported success).
TEST(Reference, AssigningAnElementTheContainerRefusesFails) {
  ContextDouble context;
  BVSArray array;
  array.SetDeclaredSize(2);
  BVSReference placeholder;

  // A plain value: the caller still owns it.
  placeholder.SetReference(nullptr, &context, 0, -1, 0, &array, 5);
  auto *value = new BVSInteger(8);
  EXPECT_STREQ(placeholder.Assign(&context, value), "メモリが不足しています。");
  EXPECT_EQ(array.GetElementAt(5), nullptr);
  EXPECT_EQ(placeholder.GetTarget(), nullptr);
  delete value;

  // A reference to a held object: the holder keeps it.
  auto *object = new BVSInteger(9);
  std::unique_ptr<BVSReference> holder(Holding(object));
  BVSReference source;
  source.SetReference(holder.get(), &context);
  placeholder.SetReference(nullptr, &context, 0, -1, 0, &array, 5);
  EXPECT_STREQ(placeholder.Assign(&context, &source), "メモリが不足しています。");
  EXPECT_EQ(holder->GetHeld(), object);
  EXPECT_EQ(array.GetElementAt(5), nullptr);
  source.SetReference(nullptr, &context);
  holder.reset();  // lets the object go (a leak or a double delete shows under the sanitizers)
}

// A reference that holds an array is pointed at one of its elements. Letting go of the array
// releases the element with it (to the integer pool, or deleted when the pool is at its limit);
// the reference is linked to the element first, so the release detaches it instead of leaving
// it on a pooled or freed object.
TEST(Reference, RepointedAtAnElementOfItsHeldContainer) {
  for (const bool poolFull : {false, true}) {
    ContextDouble context;
    if (poolFull) {
      for (uint32_t i = 0; i < ContextDouble::kPoolLimit; ++i) context.ReleaseTemporary(new BVSInteger(0));
    }
    auto *array = new BVSArray();
    ASSERT_GE(array->Elements().Add(new BVSInteger(41)), 0);
    ASSERT_GE(array->Elements().Add(new BVSInteger(42)), 0);
    BVSReference r;
    ASSERT_EQ(r.Assign(&context, array), nullptr);
    ASSERT_EQ(r.GetHeld(), array);
    r.SetReference(array->GetElementAt(1), &context);
    EXPECT_EQ(r.GetTarget(), nullptr) << poolFull;
    EXPECT_EQ(r.GetHeld(), nullptr) << poolFull;
    // A temporary taken from the pool afterwards is not what the reference reads.
    auto *reused = static_cast<BVSInteger *>(context.TakeTemporary(BVSKind::kInteger));
    if (reused != nullptr) reused->SetValue(99);
    int64_t value = 0;
    EXPECT_STREQ(r.ToInteger(&value), "参照先の無い整数値ロードです") << poolFull;
    context.ReleaseTemporary(reused);
  }
}

TEST(Reference, SameObjectComparisonFollowsBothChains) {
  ContextDouble context;
  BVSInteger x(1);
  BVSReference a, b;
  a.SetReference(&x, &context);
  b.SetReference(&x, &context);
  int32_t truth = 0;
  ASSERT_EQ(a.Compare(&context, &truth, BVSOp::kSame, &b), nullptr);
  EXPECT_EQ(truth, -1);
  ASSERT_EQ(a.Compare(&context, &truth, BVSOp::kNotSame, &b), nullptr);
  EXPECT_EQ(truth, 0);
}

TEST(Reference, SavedPathIntoTheStackResolvesAgain) {
  ContextDouble context;
  auto *inner = new TestContainer();
  inner->SetElementAt(0, new BVSInteger(42));
  context.stack.SetElementAt(3, inner);
  BVSReference original;
  original.SetReference(inner->GetElementAt(0), &context);
  context.stack.LinkChildren();  // a save writes the stack first, which links its elements
  EMemoryFile file;
  file.SetBufferLength(256);
  ASSERT_EQ(context.WriteObject(&file, &original), nullptr);
  file.Seek(0, 0);
  BVSObject *loaded = nullptr;
  ASSERT_EQ(context.ReadObject(&file, &loaded), nullptr);
  std::unique_ptr<BVSObject> owner(loaded);
  auto *reference = static_cast<BVSReference *>(loaded);
  EXPECT_EQ(reference->GetStorageClass(), 1);
  EXPECT_EQ(reference->GetPath(), (std::vector<int32_t>{3, 0}));
  ASSERT_EQ(reference->ResolveLoadedReferences(&context), nullptr);
  EXPECT_EQ(reference->GetTarget(), inner->GetElementAt(0));
  // A null last element resolves to no target, with success.
  inner->elements.SetAt(0, nullptr);
  file.Seek(0, 0);
  BVSObject *again = nullptr;
  ASSERT_EQ(context.ReadObject(&file, &again), nullptr);
  std::unique_ptr<BVSObject> owner2(again);
  EXPECT_EQ(again->ResolveLoadedReferences(&context), nullptr);
  EXPECT_EQ(static_cast<BVSReference *>(again)->GetTarget(), nullptr);
}

// A record: kind 1, offset 0, count -1, function 0, class, path, then a held object record.
std::vector<uint8_t> ReferenceRecord(int32_t storageClass, uint32_t count,
                                     const std::vector<int32_t> &path) {
  std::vector<uint8_t> bytes{1};
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(0);
  put(0xFFFFFFFF);
  put(0);
  put(static_cast<uint32_t>(storageClass));
  put(count);
  for (int32_t index : path) put(static_cast<uint32_t>(index));
  bytes.push_back(255);
  return bytes;
}

BVSObject *Load(ContextDouble &context, const std::vector<uint8_t> &bytes, const char **message) {
  EMemoryFile file;
  file.SetBufferLength(256);
  file.Write(bytes.data(), bytes.size());
  file.Seek(0, 0);
  BVSObject *object = nullptr;
  *message = context.ReadObject(&file, &object);
  return object;
}

TEST(Reference, LoadRefusesPathCountsBeyondTheData) {
  ContextDouble context;
  const char *message = nullptr;
  EXPECT_EQ(Load(context, ReferenceRecord(1, 0x40000000, {}), &message), nullptr);
  EXPECT_STREQ(message, "データの読み込みに失敗しました。");
}

TEST(Reference, AFailingLongPathLogsItsFirst512Indices) {
  ContextDouble context;
  std::vector<int32_t> path(600, 9);
  const char *message = nullptr;
  std::unique_ptr<BVSObject> loaded(Load(context, ReferenceRecord(3, 600, path), &message));
  ASSERT_EQ(message, nullptr);
  LogCapture capture;
  EXPECT_STREQ(loaded->ResolveLoadedReferences(&context), "参照先オブジェクトが見つかりません。");
  std::string expectedPath;
  for (int i = 0; i < 512; ++i) expectedPath += i == 0 ? "9" : ",9";
  expectedPath += ",...";
  bool found = false;
  for (const std::string &line : capture.lines) {
    if (line.find("Primary reference missing") != std::string::npos) {
      found = line.find("path=[" + expectedPath + "]") != std::string::npos;
      EXPECT_NE(line.find("reason=missing-intermediate-target"), std::string::npos);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(static_cast<BVSReference *>(loaded.get())->GetTarget(), nullptr);
}

TEST(Reference, HeapEntriesMustBeScriptValues) {
  ContextDouble context;
  BVSMovena2::Object machineObject;  // a machine object in the heap list, no script value
  BVSInteger value(4);
  context.heap = {&machineObject, &value};
  struct Row {
    const char *name;
    std::vector<int32_t> path;
    const char *message;
    BVSObject *target;
  };
  const Row rows[] = {
      {"machine object", {0, 1}, "参照先オブジェクトが見つかりません。", nullptr},
      {"script value", {1}, nullptr, &value},
      {"missing entry, one index", {7}, nullptr, nullptr},
  };
  for (const Row &row : rows) {
    const char *message = nullptr;
    std::unique_ptr<BVSObject> loaded(
        Load(context, ReferenceRecord(7, static_cast<uint32_t>(row.path.size()), row.path), &message));
    ASSERT_EQ(message, nullptr) << row.name;
    EXPECT_STREQ(loaded->ResolveLoadedReferences(&context), row.message) << row.name;
    EXPECT_EQ(static_cast<BVSReference *>(loaded.get())->GetTarget(), row.target) << row.name;
  }
  const char *message = nullptr;
  std::unique_ptr<BVSObject> bad(Load(context, ReferenceRecord(5, 0, {}), &message));
  EXPECT_STREQ(bad->ResolveLoadedReferences(&context), "不正な記憶クラスです。");
}

}  // namespace
