// Binding native indexes to gates, calls by name, the built-in plug-in table, environment
// exports that never run, and the context dump.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/e_stream_buffer.h"
#include "lindrel/runtime/context/natives/native_call_gates.h"
#include "lindrel/runtime/context/natives/plugin_functions.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "vm/environment/environment_vm.h"
#include "tests/lindrel/runtime/context/natives/natives_fixture.h"

namespace {

using natives_test::NativesFixture;

int g_probeCalls = 0;
// A native returns null on success and an error text otherwise. This one ignores its arguments and
// leaves 77 on the object stack, so a test can tell from the value and the counter that it ran.
const char *Probe(BVSContext *context, BVSArray *) {
  ++g_probeCalls;
  context->PushObject(BVSInteger::Create(context, 77, BVSInteger::kFull));
  return nullptr;
}

// Only the address matters: exports are found and bound but never called, so a plain int can stand
// in for a function.
int g_exportMarker = 0;
const BVSMovena2::PluginModuleDescription kModule = {};

class NativeLookups : public ::testing::Test, protected NativesFixture {
 protected:
  void SetUp() override {
    g_probeCalls = 0;
    // Two modules: one never loaded (no description) exporting the name first, then a loaded
    // one exporting it; only the loaded one counts.
    auto &modules = environment.GetPluginModules();
    modules.resize(2);
    modules[0].exports.push_back({"MessageBoxA", nullptr});
    modules[1].description = &kModule;
    modules[1].exports.push_back({"MessageBoxA", &g_exportMarker});
  }
  void TearDown() override {
    // The plug-in table is shared by the whole process and outlives the fixture, so a name left in
    // it would make a later registration fail as a duplicate. This also runs after tests that
    // registered neither name.
    BVSNatives::UnregisterPluginFunction("bvs_Probe");
    BVSNatives::UnregisterPluginFunction("bvs_Exit");
  }
};

TEST_F(NativeLookups, ExportsComeFromLoadedModulesInListOrder) {
  Bind({});
  EXPECT_EQ(BVSContext::FindPluginSymbol(&image, "MessageBoxA"), nullptr);  // no environment
  AttachEnvironment();
  EXPECT_EQ(BVSContext::FindPluginSymbol(&image, "MessageBoxA"), &g_exportMarker);
  // Export names are matched with their case.
  EXPECT_EQ(BVSContext::FindPluginSymbol(&image, "messageboxa"), nullptr);
  EXPECT_EQ(BVSContext::FindPluginSymbol(&image, nullptr), nullptr);
}

TEST_F(NativeLookups, PluginTableNeverHoldsNakedCalls) {
  // Registration refuses this name although the function pointer is valid, and refuses a name that
  // is already there.
  EXPECT_FALSE(BVSNatives::RegisterPluginFunction("bvs_nakedcall_object_push_int",
                                                  reinterpret_cast<void *>(Probe)));
  EXPECT_TRUE(BVSNatives::RegisterPluginFunction("bvs_Probe", reinterpret_cast<void *>(Probe)));
  EXPECT_FALSE(BVSNatives::RegisterPluginFunction("bvs_Probe", reinterpret_cast<void *>(Probe)));
  // This lookup takes the name without the "bvs_" prefix, while FindProgramFunction below takes it
  // in full.
  EXPECT_EQ(context.FindPluginFunction(L"Probe"), reinterpret_cast<void *>(Probe));
  EXPECT_EQ(context.FindPluginFunction(L"nakedcall_object_push_int"), nullptr);
  EXPECT_EQ(BVSContext::FindProgramFunction(L"bvs_Probe"), reinterpret_cast<void *>(Probe));
}

TEST_F(NativeLookups, SetCallGateLengthensWithEmptySlots) {
  struct Counting : BVSContext::NativeCallGate {
    explicit Counting(int &deleted) : deleted_(deleted) {}
    ~Counting() override { ++deleted_; }
    const char *Invoke(BVSContext *, BVSArray &) override { return nullptr; }
    int &deleted_;
  };
  // Declared before the table so that it outlives it: a gate's destructor writes to this counter
  // through a reference.
  int deleted = 0;
  EObjArray<BVSContext::NativeCallGate> table;
  // Setting index 10 in an empty table makes it 11 long, and slots 0 to 9 stay null, which marks
  // them as not bound yet.
  BVSContext::SetCallGate(table, 10, new Counting(deleted));
  ASSERT_EQ(table.GetLength(), 11u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(table.GetAt(i), nullptr) << i;
  BVSContext::SetCallGate(table, 10, new Counting(deleted));
  EXPECT_EQ(deleted, 1);  // the old gate went
  EXPECT_EQ(table.GetLength(), 11u);
}

TEST_F(NativeLookups, AnIndexBindsOnceAndKeepsItsGate) {
  // Indexes 0 to 4 follow this list. Index 3 names nothing that exists, 4 has an empty name, and
  // 5, used at the end, is past the list.
  Bind({u"Exit", u"Probe", u"MessageBoxA", u"Nowhere", u""});
  // A plug-in function that appears later does not replace the system native.
  ASSERT_EQ(context.CallNative(0), nullptr);
  BVSContext::NativeCallGate *exitGate = context.callGates.GetAt(0);
  ASSERT_NE(exitGate, nullptr);
  ASSERT_TRUE(BVSNatives::RegisterPluginFunction("bvs_Exit", reinterpret_cast<void *>(Probe)));
  // Index 1 has not been called yet, so this registration is in time for its first binding,
  // whereas index 0 already has its gate.
  ASSERT_TRUE(BVSNatives::RegisterPluginFunction("bvs_Probe", reinterpret_cast<void *>(Probe)));
  ASSERT_EQ(context.CallNative(0), nullptr);
  EXPECT_EQ(context.callGates.GetAt(0), exitGate);
  EXPECT_EQ(g_probeCalls, 0);
  // Both calls of index 0 reached the system native, which left a 0 each time; Probe would have
  // left 77.
  EXPECT_EQ(PopInteger(), 0);
  EXPECT_EQ(PopInteger(), 0);

  ASSERT_EQ(context.CallNative(1), nullptr);
  BVSContext::NativeCallGate *probeGate = context.callGates.GetAt(1);
  ASSERT_EQ(context.CallNative(1), nullptr);
  EXPECT_EQ(context.callGates.GetAt(1), probeGate);
  EXPECT_EQ(g_probeCalls, 2);

  // An export of an environment module binds but never runs; its arguments stay.
  AttachEnvironment();
  SetArguments({new BVSInteger(1), new BVSString(L"text")});
  EXPECT_STREQ(context.CallNative(2), "外部 API 呼び出しで例外エラーが発生しました。");
  EXPECT_NE(context.callGates.GetAt(2), nullptr);
  EXPECT_EQ(context.arguments.GetCount(), 2u);
  // With the modules gone a new search by name would find nothing, so getting the same error again
  // shows that the gate from the first call is used.
  environment.GetPluginModules().clear();
  EXPECT_STREQ(context.CallNative(2), "外部 API 呼び出しで例外エラーが発生しました。");  // stored gate

  EXPECT_STREQ(context.CallNative(3), "ネイティブ関数が見つかりません");
  // A failed lookup stores no gate, so the slot stays null.
  EXPECT_EQ(context.callGates.GetAt(3), nullptr);
  EXPECT_STREQ(context.CallNative(4), "ネイティブ関数の呼び出しが不正です");
  EXPECT_STREQ(context.CallNative(5), "ネイティブ関数の呼び出しが不正です");
}

TEST_F(NativeLookups, CallByNameReportsWhatItCannotFind) {
  Bind({});
  // The second name belongs to a naked call, which is reported as missing just like an unknown
  // name.
  for (const wchar_t *name : {L"Nothing", L"nakedcall_object_push_int"}) {
    const char *result = context.CallNativeByName(name);
    std::string expected = "関数 '";
    // Narrowing each character is enough because both names are plain ASCII.
    for (const wchar_t *p = name; *p != 0; ++p) expected.push_back(static_cast<char>(*p));
    expected += "' が見つかりません。";
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(result), expected);
    EXPECT_EQ(std::string(context.GetErrorText()), expected);
  }
  // Without an environment an export is not looked for.
  EXPECT_NE(std::string(context.CallNativeByName(L"MessageBoxA")).find("関数 '"), std::string::npos);
  AttachEnvironment();
  auto *real = new BVSReal(2.5);
  // The reference points at the real next to it in the array. The failed call must leave all three
  // objects in place, and the check on items[1] shows the real was not swapped for a converted
  // copy.
  SetArguments({new BVSReference(real), real, new BVSString(L"本文")});
  EXPECT_STREQ(context.CallNativeByName(L"MessageBoxA"),
               "外部 API 呼び出しで例外エラーが発生しました。");
  ASSERT_EQ(context.arguments.GetCount(), 3u);
  EXPECT_EQ(context.arguments.Elements().items[1], real);
}

TEST_F(NativeLookups, CallByNamePrefersScriptFunctionsAndEmptiesNativeArguments) {
  // The image defines its own Exit at address 0x8, which must win over the system native of the
  // same name.
  Bind({}, {{u"Exit", 0x8}});
  context.ip = 0x5;
  // The call marks an open block as the start of a frame, so there has to be one on the stack
  // first.
  context.objectStack.PushBlock(L"caller");
  SetArguments({new BVSInteger(3)});
  ASSERT_EQ(context.CallNativeByName(L"Exit"), nullptr);
  EXPECT_EQ(context.ip, 0x8u);
  EXPECT_EQ(context.arguments.GetCount(), 1u);  // the function finds its arguments
  EXPECT_NE(context.objectStack.GetBlock(0)->flags & BVSStack::EStackBlock::kFrameBegins, 0u);
  // The old ip, 0x5, was pushed so that the function can return to it.
  EXPECT_EQ(PopInteger(), 0x5);  // the return address

  SetArguments({new BVSInteger(2), new BVSInteger(5)});
  ASSERT_EQ(context.CallNativeByName(L"SetSystemPerformance"), nullptr);
  EXPECT_EQ(context.arguments.GetCount(), 0u);
  EXPECT_EQ(PopInteger(), 5);

  ASSERT_TRUE(BVSNatives::RegisterPluginFunction("bvs_Probe", reinterpret_cast<void *>(Probe)));
  SetArguments({new BVSInteger(1)});
  ASSERT_EQ(context.CallNativeByName(L"Probe"), nullptr);
  EXPECT_EQ(context.arguments.GetCount(), 0u);
  EXPECT_EQ(PopInteger(), 77);

  // A member's call by name: the receiver after the arguments is no argument of a native.
  SetArguments({new BVSInteger(2), new BVSInteger(6), new BVSReference()});
  // The last argument counts the real arguments: 2 of the 3 objects, leaving out the receiver at
  // the end. The array is still emptied completely.
  ASSERT_EQ(context.CallNativeByName(L"SetSystemPerformance", nullptr, 2), nullptr);
  EXPECT_EQ(context.arguments.GetCount(), 0u);
  EXPECT_EQ(PopInteger(), 6);
  // A script function finds the receiver among its arguments.
  SetArguments({new BVSInteger(3), new BVSReference()});
  // One argument and the receiver make two objects, and both stay for the script function.
  ASSERT_EQ(context.CallNativeByName(L"Exit", nullptr, 1), nullptr);
  EXPECT_EQ(context.arguments.GetCount(), 2u);
}

std::string Text(EStreamBuffer &stream) {
  uint32_t size = 0;
  const uint8_t *bytes = stream.GetContiguousBuffer(0, &size);
  // The size comes from the stream, so the bytes need no terminator; a null buffer gives an empty
  // string.
  return bytes != nullptr ? std::string(reinterpret_cast<const char *>(bytes), size) : std::string();
}

TEST_F(NativeLookups, DumpShowsTheProcessorWithThirtyTwoRegisterLines) {
  context.codeSelector = 0x01000000;
  context.ip = 0x12A;
  context.registers[5] = 0x0123456789ABCDEFull;
  context.registers[128] = 0xFFFF;  // beyond r127: not shown
  EStreamBuffer stream;
  BVSContext::DumpContext(&context, &stream);
  const std::string text = Text(stream);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("\n[stack]\n", 0), 0u);
  EXPECT_EQ(text.find("[global]"), std::string::npos);  // no image bound
  const size_t processor = text.find("\n[Movena2 processor context]\nip = 01000000:0000012A\n");
  ASSERT_NE(processor, std::string::npos);
  // Counting starts at r0, which leaves out the ip line. Registers r0 to r127, four to a line,
  // make 32 lines, so r4 opens the second one.
  const std::string registers = text.substr(text.find("r0="));
  size_t lines = 0;
  for (char c : registers) lines += c == '\n';
  EXPECT_EQ(lines, 32u);
  EXPECT_NE(registers.find("r4=0000000000000000 r5=0123456789ABCDEF r6="), std::string::npos);
  EXPECT_NE(registers.find("r127=0000000000000000\n"), std::string::npos);
  EXPECT_EQ(registers.find("r128"), std::string::npos);

  // With an image the globals and the shared data come between stack and processor.
  Bind({});
  EStreamBuffer bound;
  BVSContext::DumpContext(&context, &bound);
  const std::string withImage = Text(bound);
  const size_t global = withImage.find("\n[global]\n");
  const size_t data = withImage.find("\n[data]\n");
  // Both sections must be found before their positions are compared, since npos is a number too
  // and could satisfy the order checks.
  ASSERT_NE(global, std::string::npos);
  ASSERT_NE(data, std::string::npos);
  EXPECT_LT(global, data);
  EXPECT_LT(data, withImage.find("\n[Movena2 processor context]\n"));
}

}  // namespace
