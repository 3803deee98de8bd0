#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scenario/object/ngl_epic_processor.h"
#include "scenario_test_support.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"

namespace {

using SellundraGL::NGLCode;
using SellundraGL::NGLCommandNode;
using SellundraGL::NGLEpicFuncProcessor;
using SellundraGL::NGLKernel;
using SellundraGL::NGLThread;

int32_t Waits(NGLEpicFuncProcessor *, NGLThread *, NGLCode *) { return SellundraGL::commandWait; }
int32_t WaitsFor(NGLEpicFuncProcessor *, NGLThread *, NGLCode *) { return SellundraGL::commandDone; }
int32_t Jumps(NGLEpicFuncProcessor *, NGLThread *, NGLCode *) { return SellundraGL::commandMoved; }

NGLCommandNode kCommands[] = {{L"wait_for", WaitsFor, nullptr}, {L"wait", Waits, nullptr}, {L"jump", Jumps, nullptr}};
const NGLCommandNode *kHead = SellundraGL::LinkCommandNodes(kCommands, 3);

// A processor whose state is one counter, made by class name like the engine's own.
class CountingProcessor : public NGLEpicFuncProcessor {
  BSL_DECLARE_RUNTIME_CLASS(CountingProcessor)

 public:
  CountingProcessor() : NGLEpicFuncProcessor(kHead, L"counting") {}
  static BSLObject *Create() { return new CountingProcessor; }
  int64_t counter = 0;
  int loaded = 0;
  int64_t itemNumber = 0;
  int32_t SaveState(SSystem::SXMLDocument *element, NGLKernel *) override {
    element->SetAttrInteger(L"counter", counter);
    element->AddElement(L"item")->SetAttrInteger(L"n", counter + 1);
    return 0;
  }
  int32_t LoadState(SSystem::SXMLDocument *element, NGLKernel *) override {
    counter = element->GetAttrInteger(L"counter", -1);
    SSystem::SXMLDocument *item = element->FindElement(SSystem::SXMLDocument::xmlTag, L"item");
    itemNumber = item != nullptr ? item->GetAttrInteger(L"n", -1) : -1;
    return 0;
  }
  void OnLoaded(NGLKernel *) override { ++loaded; }
};
BSL_IMPLEMENT_CREATABLE_CLASS(CountingProcessor, "Test::CountingProcessor", CountingProcessor::Create,
                              NGLEpicFuncProcessor)
const MovenaGL::MGLClassRegistration kCountingRegistration(CountingProcessor::kClassRecord);

class EmptyProcessor : public NGLEpicFuncProcessor {
 public:
  EmptyProcessor() : NGLEpicFuncProcessor(nullptr, nullptr) {}
  int32_t SaveState(SSystem::SXMLDocument *, NGLKernel *) override { return 0; }
  int32_t LoadState(SSystem::SXMLDocument *, NGLKernel *) override { return 0; }
  void OnLoaded(NGLKernel *) override {}
};

TEST(ScenarioProcessor, CommandsAreFoundByTheirWholeExactName) {
  CountingProcessor processor;
  EXPECT_EQ(scenario_test::Narrow(processor.GetProcessorName()), "counting");
  struct Row {
    const wchar_t *name;
    SellundraGL::NGLCommandHandler handler;
  } rows[] = {{L"wait", Waits},   {L"wait_for", WaitsFor}, {L"jump", Jumps}, {L"Wait", nullptr},
              {L"wai", nullptr},  {L"wait_fo", nullptr},   {L"", nullptr},   {nullptr, nullptr},
              {L"jumps", nullptr}, {L"wait\U00010000", nullptr}};
  for (const Row &row : rows) {
    SCOPED_TRACE(scenario_test::Narrow(row.name));
    EXPECT_EQ(processor.FindCommand(row.name), row.handler);
  }
  EmptyProcessor empty;
  EXPECT_EQ(empty.FindCommand(L"wait"), nullptr);
  EXPECT_EQ(empty.GetCommandCount(), 0u);
}

TEST(ScenarioProcessor, ObjectStreamRoundTripCreatesTheClassByNameAndRestoresItsState) {
  CountingProcessor saved;
  saved.counter = 4711;
  SSystem::SByteBuffer stream;
  stream.SetLength(4096);
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(&saved, &stream), 0);
  const uint64_t written = stream.GetPosition();

  // The body: a 32-bit length, then one element tagged with the class name, no declaration.
  SSystem::SByteBuffer body;
  body.SetLength(4096);
  ASSERT_EQ(saved.SaveObject(&body), 0);
  const uint8_t *bytes = body.GetData();
  const uint32_t n = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
  EXPECT_EQ(n + 4u, body.GetPosition());
  const std::string text(reinterpret_cast<const char *>(bytes) + 4, n);
  EXPECT_EQ(text.rfind("<Test::CountingProcessor", 0), 0u) << text;

  stream.Seek(0, SSystem::SeekBegin);
  std::unique_ptr<MovenaGL::MGLObject> loaded(MovenaGL::MGLObject::ReadObject(&stream));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(stream.GetPosition(), written);
  auto *processor = BSLCast<CountingProcessor>(loaded.get());
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(processor->counter, 4711);
  EXPECT_EQ(processor->itemNumber, 4712);  // the class-name root read with what it holds
  processor->FinishLoading();
  EXPECT_EQ(processor->loaded, 1);
}

TEST(ScenarioProcessor, ShortOrOverlongBodiesAreRefused) {
  struct Row {
    const char *name;
    std::string bytes;
    int32_t result;
    int64_t counter;
  } rows[] = {
      {"three bytes", std::string("\x01\x00\x00", 3), 1, 0},
      {"length past the end", std::string("\x10\x00\x00\x00<a/>", 8), 1, 0},
      {"huge length", std::string("\xFF\xFF\xFF\xFF<a/>", 8), 1, 0},
      {"not XML", std::string("\x03\x00\x00\x00<<<", 7), 0, -1},
      {"empty body", std::string("\x00\x00\x00\x00", 4), 0, -1},
      {"state", std::string("\x0F\x00\x00\x00<x counter=\"5\"/>", 19), 0, 5},
  };
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    CountingProcessor processor;
    SSystem::SMemoryReferenceFile file(row.bytes.data(), row.bytes.size());
    EXPECT_EQ(processor.LoadObject(&file), row.result);
    EXPECT_EQ(processor.counter, row.counter);
  }
}

}  // namespace
