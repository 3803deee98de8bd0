// The plug-in object tables in both directions: a plug-in object driven by the runtime, and a
// program object driven through its table.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/plugin_object.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

TEST(PluginObject, WhateverThePluginThrowsBecomesAMessage) {
  ContextDouble context;
  BVSPIObject object;
  BVS_OBJECT *table = BVSPlugin::InterfaceOf(&object);
  ASSERT_NE(table, nullptr);
  table->Save = [](BVS_OBJECT *, BVS_FILE *, void *) -> const char * {
    throw std::runtime_error("plug-in failure");
  };
  table->UnaryOperation = [](BVS_OBJECT *, void *, uint32_t) -> const char * { throw 1; };
  EMemoryFile file;
  file.SetBufferLength(16);
  EXPECT_STREQ(object.Serialize(&file, &context), "Save 関数呼び出し中にプラグインでエラーが発生しました。");
  EXPECT_STREQ(object.UnaryOperation(&context, 0), "単項演算子実行中にプラグインでエラーが発生しました。");
  // Entries left at their defaults answer the default messages.
  EXPECT_STREQ(object.Assign(&context, nullptr), "定義されていない代入操作です。");
  EXPECT_EQ(table->QueryInterface(table, L"bvsobject"), &object);
}

// A plug-in object whose Release entry the plug-in left at its default is deleted by it, once.
TEST(PluginObject, TheDefaultReleaseDeletesThePluginObject) {
  struct CountedPlugin : BVSPIObject {
    explicit CountedPlugin(int &alive) : alive(alive) { ++alive; }
    ~CountedPlugin() override { --alive; }
    int &alive;
  };
  int alive = 0;
  auto *object = new CountedPlugin(alive);
  BVS_OBJECT *table = BVSPlugin::InterfaceOf(object);
  ASSERT_EQ(alive, 1);
  table->Release(table);
  EXPECT_EQ(alive, 0);
}

TEST(PluginObject, SavedDataAndDumpsPassThroughTheFileTables) {
  ContextDouble context;
  // A plug-in object's dump is what it wrote to the file table, and only that.
  BVSPIObject object;
  BVS_OBJECT *table = BVSPlugin::InterfaceOf(&object);
  table->DumpObject = [](BVS_OBJECT *, BVS_FILE *file, uint32_t level, void *) -> const char * {
    const char text[] = {'h', 'i', static_cast<char>('0' + level)};
    file->Write(file, text, 3);
    return nullptr;
  };
  EStreamBuffer out;
  EXPECT_EQ(object.DumpObject(&out, 2, &context), nullptr);
  std::string dumped(out.GetTotal(), '\0');
  out.Read(dumped.data(), out.GetTotal());
  EXPECT_EQ(dumped, "hi2");

  // A program object saved and loaded through a plug-in's file table keeps its value.
  EMemoryFile file;
  ASSERT_EQ(file.SetBufferLength(64), 0);
  BVS_FILE files;
  BVSPlugin::FillFileTable(files, &file, false);
  BVSInteger saved(0x123456789);
  BVS_OBJECT *savedTable = BVSPlugin::InterfaceOf(&saved);
  ASSERT_EQ(savedTable->Save(savedTable, &files, nullptr), nullptr);
  EXPECT_GT(file.GetPosition(), 0u);
  file.Seek(0, 0);
  BVSInteger loaded(0);
  BVS_OBJECT *loadedTable = BVSPlugin::InterfaceOf(&loaded);
  ASSERT_EQ(loadedTable->Load(loadedTable, &files, nullptr), nullptr);
  EXPECT_EQ(loaded.GetValue(), 0x123456789);
}

TEST(PluginObject, ProgramObjectsThroughTheirTable) {
  ContextDouble context;
  BVSString text(L"abc");
  BVS_OBJECT *table = BVSPlugin::InterfaceOf(&text);
  ASSERT_EQ(text.QueryInterface(L"bvs_object"), table);
  // A member call with a null entry in the argument array reaches the object as a null element.
  int32_t index = -1;
  ASSERT_EQ(table->ResolveMemberFunction(table, nullptr, &index, L"Char"), nullptr);
  struct ContextInterface {
    BVSContextServices *context;
    void *zero;
    void *table;
  } contextInterface{&context, nullptr, nullptr};
  BVS_OBJECT *arguments[2] = {table, nullptr};
  EXPECT_EQ(table->InvokeMemberFunction(table, &contextInterface.table, index, arguments, 2), nullptr);
  std::unique_ptr<BVSObject> result(context.Pop());
  int64_t value = -1;
  result->ToInteger(&value);
  EXPECT_EQ(value, 'a');  // the null argument counts as index 0
  // DumpObject writes once, length 0 when the object wrote nothing.
  struct Recorder {
    BVS_FILE table;
    std::vector<uint32_t> writes;
  } recorder{};
  BVSPlugin::FillFileTable(recorder.table, nullptr, false);
  recorder.table.Write = [](BVS_FILE *self, const void *, uint32_t length) {
    reinterpret_cast<Recorder *>(self)->writes.push_back(length);
    return length;
  };
  TestContainer silent;
  BVS_OBJECT *silentTable = BVSPlugin::InterfaceOf(&silent);
  EXPECT_EQ(silentTable->DumpObject(silentTable, &recorder.table, 0, nullptr), nullptr);
  EXPECT_EQ(recorder.writes, std::vector<uint32_t>{0});
}

// Objects that count how many of them are alive; the receiver's member call fails or throws.
class Counted : public BVSObject {
 public:
  static inline int alive = 0;
  Counted() : BVSObject(BVSKind::kByName) { ++alive; }
  ~Counted() override { --alive; }
  const wchar_t *GetTypeName() const override { return L"Counted"; }
};
class FailingReceiver : public Counted {
 public:
  bool throws = true;
  const char *InvokeMemberFunction(BVSContextServices *, int32_t, ObjectList &arguments) override {
    seen = arguments.count;
    if (throws) throw std::runtime_error("member failed");
    return "failed";
  }
  uint32_t seen = 0;
};

// A plug-in lends its objects to a program object's member call: they stay with it when the
// call returns, and go with the call when it throws (each once, the receiver never).
TEST(PluginObject, AThrowingMemberCallDeletesTheLentArgumentsOnce) {
  Counted::alive = 0;
  FailingReceiver receiver;
  BVS_OBJECT *table = BVSPlugin::InterfaceOf(&receiver);
  auto *first = new Counted;
  auto *second = new Counted;
  BVS_OBJECT *arguments[] = {table, BVSPlugin::InterfaceOf(first), nullptr, BVSPlugin::InterfaceOf(second),
                             BVSPlugin::InterfaceOf(first), table};
  ASSERT_EQ(Counted::alive, 3);

  receiver.throws = false;
  EXPECT_STREQ(table->InvokeMemberFunction(table, nullptr, 0, arguments, 6), "failed");
  EXPECT_EQ(receiver.seen, 6u);
  EXPECT_EQ(Counted::alive, 3);

  receiver.throws = true;
  EXPECT_THROW(table->InvokeMemberFunction(table, nullptr, 0, arguments, 6), std::runtime_error);
  EXPECT_EQ(Counted::alive, 1);  // the receiver alone
}

// A plug-in that sets the owned flag of the file table it is given takes the file over: the
// file is deleted when its entry returns. One it leaves stays with the caller.
TEST(PluginObject, AFileThePluginTakesOverIsDeletedWhenItsEntryReturns) {
  struct WatchedFile : EMemoryFile {
    explicit WatchedFile(bool *gone) : gone_(gone) {}
    ~WatchedFile() override { *gone_ = true; }
    bool *gone_;
  };
  ContextDouble context;
  BVSPIObject object;
  BVS_OBJECT *table = BVSPlugin::InterfaceOf(&object);
  table->Load = [](BVS_OBJECT *, BVS_FILE *, void *) -> const char * { return nullptr; };
  table->Save = [](BVS_OBJECT *, BVS_FILE *file, void *) -> const char * {
    file->owned = 1;
    return nullptr;
  };
  bool gone = false;
  auto *file = new WatchedFile(&gone);
  EXPECT_EQ(object.Deserialize(file, &context), nullptr);
  EXPECT_FALSE(gone);
  EXPECT_EQ(object.Serialize(file, &context), nullptr);
  EXPECT_TRUE(gone);

  // A table lent for the call may be let go of by the plug-in: its file goes with it when the
  // plug-in took it over, the table itself (on the caller's stack) never.
  table->Save = [](BVS_OBJECT *, BVS_FILE *lent, void *) -> const char * {
    lent->owned = 1;
    lent->Release(lent);
    return nullptr;
  };
  table->Load = [](BVS_OBJECT *, BVS_FILE *lent, void *) -> const char * {
    lent->Release(lent);
    return lent->Read(lent, nullptr, 0) == 0 ? nullptr : "read after release";
  };
  gone = false;
  file = new WatchedFile(&gone);
  EXPECT_EQ(object.Deserialize(file, &context), nullptr);
  EXPECT_FALSE(gone);
  EXPECT_EQ(object.Serialize(file, &context), nullptr);
  EXPECT_TRUE(gone);
}

}  // namespace

// Each entry gets the interface of the context that calls it, not the one of the context that
// made the object (which may have ended since); the maker's only where a call names none.
TEST(PluginObject, EntriesGetTheCallingContextsInterface) {
  struct CallingContext : ContextDouble {
    void *GetPluginContextInterface() override { return &handle; }
    void *handle = nullptr;
  } caller;
  static void *received;
  int maker = 0;
  BVSPIObject object;
  object.SetContextInterface(&maker);
  BVS_OBJECT *table = BVSPlugin::InterfaceOf(&object);
  table->Assign = [](BVS_OBJECT *, void *context, BVS_OBJECT *) -> const char * { return received = context, nullptr; };
  table->UnaryOperation = [](BVS_OBJECT *, void *context, uint32_t) -> const char * { return received = context, nullptr; };
  table->Save = [](BVS_OBJECT *, BVS_FILE *, void *context) -> const char * { return received = context, nullptr; };
  EMemoryFile file;
  ASSERT_EQ(file.SetBufferLength(16), 0);
  ObjectList none;
  const std::vector<std::pair<const char *, std::function<void(BVSContextServices *)>>> calls = {
      {"Assign", [&](BVSContextServices *c) { object.Assign(c, nullptr); }},
      {"UnaryOperation", [&](BVSContextServices *c) { object.UnaryOperation(c, 0); }},
      {"Serialize", [&](BVSContextServices *c) { object.Serialize(&file, c); }},
  };
  for (const auto &[name, call] : calls) {
    received = nullptr;
    call(&caller);
    EXPECT_EQ(received, &caller.handle) << name;
    received = nullptr;
    call(nullptr);
    EXPECT_EQ(received, &maker) << name;
  }
}
