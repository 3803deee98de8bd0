/*
 * Checks how a scene item reads and writes its XML and how it drives the controllers attached to
 * it. PlainItem keeps its values in plain fields, and LoggingController appends its hooks to a
 * shared log, so comparing the whole log shows which hooks ran and in what order. The fixture
 * installs a controller factory that ReadXML uses for the children of the controllers element.
 * Tests with styles load a scene into a composer first, because the item looks up ref_style there.
 * The last test runs a second thread against a frame pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::FirstElement;
using composer_test::Utf8;
using composer_test::XmlText;
using MovenaGL::S3DSceneComposer;
using Controller = S3DSceneComposer::Controller;
using Descriptor = S3DSceneComposer::ParameterDescriptor;
using Table = S3DSceneComposer::ParameterDescriptorTable;

// The position of an entry here is the index that PlainItem's getters and setters receive: 0 for
// position, 1 for transparency, 2 for command. Reordering the entries means changing those methods
// too.
const Descriptor kEntries[] = {
    {L"position", S3DSceneComposer::typePosition, 0, nullptr, nullptr, 0, 0},
    {L"transparency", S3DSceneComposer::typeScalar, 0, nullptr, nullptr, 0, 1},
    {L"command", S3DSceneComposer::typeScalar, S3DSceneComposer::attrEditorCommand, nullptr, nullptr, 0, 0},
};
// The count has to match the number of entries in kEntries.
const Table kTable{nullptr, 3, kEntries};

// An item whose values live in fields; its frame is settable for the view transformation.
class PlainItem : public S3DSceneComposer::ItemSerializer {
 public:
  PlainItem() : ItemSerializer(L"plain", &kTable) {}
  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override {
    return index == 0 ? position : S3DSceneComposer::Vector3{};
  }
  // Command has no getter branch and reads as 0, so tests look at the field itself to see whether
  // it was set.
  double GetRealValue(int64_t index) override { return index == 1 ? transparency : 0; }
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &v) override {
    if (index == 0) position = v;
  }
  void SetRealValue(int64_t index, double v) override {
    if (index == 1) transparency = v;
    if (index == 2) command = v;
  }
  void GetGlobalTransformation(S3DSceneComposer::Matrix3 &m, S3DSceneComposer::Vector3 &v) override {
    m = frame;
    v = origin;
  }
  S3DSceneComposer::Vector3 position;
  double transparency = 0;
  double command = 0;
  S3DSceneComposer::Matrix3 frame;
  S3DSceneComposer::Vector3 origin;
};

// Keeps the hooks it received in one shared log.
class LoggingController : public Controller {
 public:
  // A null log makes a silent controller, for tests that only look at IDs or counts. The log is
  // borrowed and must outlive the controller, whose destructor still writes to it.
  LoggingController(std::vector<std::string> *log, const char *name, uint64_t flags = 0)
      : Controller(L"logging"), log_(log), name_(name) {
    // Set during construction, so the flags are already there when an item takes the controller
    // and collects them.
    flags_ = flags;
    AppendParameter({L"level", S3DSceneComposer::typeScalar, 0, nullptr, nullptr, 0, 0});
    // Widens character by character, which is enough for the ASCII names used in these tests.
    std::wstring id(name_.begin(), name_.end());
    SetID(id.c_str());
  }
  ~LoggingController() override { Log("destroyed"); }
  // The base class reads the element first, so a controller marked with a fail attribute has been
  // attached and read by the time it reports an error. That lets a test see how the item undoes
  // the attachment.
  uint32_t ReadXML(S3DSceneComposer *composer, void *reader, const SSystem::SXMLDocument &element) override {
    const uint32_t r = Controller::ReadXML(composer, reader, element);
    return element.FindAttrText(L"fail") != nullptr ? 1 : r;
  }
  void ApplySequencers(int32_t mode, double position) override {
    // Logged before the base call, so the entry appears even when there are no tracks to apply.
    Log("apply");
    Controller::ApplySequencers(mode, position);
  }
  void PrepareFrame(MovenaGL::S3DScene *, S3DSceneComposer::ItemSerializer *, double) override { Log("prepare"); }
  void ProgressFrame(S3DSceneComposer::ItemSerializer *, int32_t, double) override { Log("progress"); }
  void OnRenderEvent(void *, void *, S3DSceneComposer::ItemSerializer *) override { Log("render"); }
  void OnRenderCollision(void *, S3DSceneComposer::ItemSerializer *, MovenaGL::S3DRenderBufferInterface *) override {
    Log("collision");
  }
  void OnBeforeRenderModel(MovenaGL::S3DRenderContextInterface *, int32_t, S3DSceneComposer::ItemSerializer *, void *,
                           void *) override {
    Log("before");
  }
  void OnAttached(S3DSceneComposer::ItemSerializer *, void *) override { Log("attached"); }
  void OnDetached(S3DSceneComposer::ItemSerializer *, void *) override { Log("detached"); }

 private:
  void Log(const char *what) {
    if (log_ != nullptr) log_->push_back(name_ + ":" + what);
  }
  std::vector<std::string> *log_;
  std::string name_;
};

// The factory is a plain function pointer without a context argument, so the log reaches it
// through this global, which the fixture sets and clears.
std::vector<std::string> *gFactoryLog = nullptr;

// "logging" is a known class; every other tag is not linked.
Controller *MakeLogging(S3DSceneComposer *, const wchar_t *tag) {
  // Null tells the item that the tag has no class; the item then keeps the element so that it can
  // be written back.
  if (std::wstring(tag) != L"logging") return nullptr;
  return new LoggingController(gFactoryLog, "read");
}

class RecordingComposer : public S3DSceneComposer {
 public:
  using S3DSceneComposer::S3DSceneComposer;
  std::vector<std::string> messages;
  // Collects messages as UTF-8 so they compare with ordinary literals; a null message is stored as
  // an empty string.
  void ReportError(const wchar_t *message, const wchar_t *, int64_t, const wchar_t *) override {
    messages.push_back(Utf8(SSystem::SString(message != nullptr ? message : L"")));
  }
};

class ItemSerializerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory is static and shared by all items in the process, so TearDown must clear it or
    // later tests would still create logging controllers.
    S3DSceneComposer::ItemSerializer::controllerFactory = &MakeLogging;
    gFactoryLog = &log;
  }
  void TearDown() override {
    S3DSceneComposer::ItemSerializer::controllerFactory = nullptr;
    gFactoryLog = nullptr;
  }
  // The item is read from the first element of the text. A missing element is reported with
  // EXPECT, because ASSERT cannot be used in a function that returns a value; 99 then differs from
  // the results 0 and 1 that the tests expect.
  uint32_t Read(PlainItem &item, const std::string &xml, S3DSceneComposer *composer = nullptr) {
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *element = FirstElement(document, xml);
    EXPECT_NE(element, nullptr);
    return element != nullptr ? item.ReadXML(composer, nullptr, nullptr, *element) : 99u;
  }
  static std::string Written(PlainItem &item) {
    SSystem::SXMLDocument element;
    EXPECT_EQ(item.WriteXML(nullptr, element, false), 0u);
    return XmlText(element);
  }
  // Text is taken by value to give the file a writable buffer that stays alive until LoadStream
  // has returned.
  static uint32_t LoadScene(S3DSceneComposer &composer, std::string text) {
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    return composer.LoadStream(&file, nullptr);
  }
  std::vector<std::string> log;
};

// The style sets transparency to 0.25 and position to 9 9 9. The item's element names only
// position, so 0.25 remains and 1 2 3 replaces the nines.
TEST_F(ItemSerializerTest, AStyleIsAppliedFirstAndTheItemsOwnValuesOverrideIt) {
  RecordingComposer composer(nullptr);
  ASSERT_EQ(LoadScene(composer,
                      "<scene><styles><plain style_id=\"s\"><transparency value=\"0.25\"/>"
                      "<position value=\"9 9 9\"/></plain></styles></scene>"),
            0u);
  PlainItem item;
  ASSERT_EQ(Read(item, "<plain ref_style=\"s\"><position value=\"1 2 3\"/></plain>", &composer), 0u);
  EXPECT_EQ(item.transparency, 0.25);
  EXPECT_EQ(item.position.v[0], 1.0);
  EXPECT_EQ(item.position.v[2], 3.0);
  EXPECT_EQ(Utf8(SSystem::SString(item.GetStyleID())), "s");

  PlainItem unknown;
  EXPECT_EQ(Read(unknown, "<plain ref_style=\"nowhere\"><position value=\"1 2 3\"/></plain>", &composer), 1u);
  // An unknown style ends the read before the item's own values are applied, so position keeps its
  // initial zero although the element gives 1 2 3.
  EXPECT_EQ(unknown.position.v[0], 0.0);
  ASSERT_EQ(composer.messages.size(), 1u);
  EXPECT_EQ(composer.messages[0], "定義されないスタイル参照：nowhere");
}

TEST_F(ItemSerializerTest, AWrittenItemHasAnEmptyControllersChildNoStyleAndNoEditorCommand) {
  RecordingComposer composer(nullptr);
  ASSERT_EQ(LoadScene(composer, "<scene><styles><plain style_id=\"s\"><transparency value=\"0.5\"/></plain>"
                                "</styles></scene>"),
            0u);
  PlainItem item;
  item.SetID(L"box");
  ASSERT_EQ(Read(item, "<plain ref_style=\"s\"><command value=\"4\"/><extra k=\"v\"/></plain>", &composer), 0u);
  // The element carries the value 4, but an entry with attrEditorCommand is not loaded, so the
  // field stays 0.
  EXPECT_EQ(item.command, 0.0);
  const std::string text = Written(item);
  EXPECT_EQ(text.find("ref_style"), std::string::npos) << text;
  EXPECT_EQ(text.find("command"), std::string::npos) << text;
  EXPECT_NE(text.find("<controllers/>"), std::string::npos) << text;
  // The style reference is dropped on writing, so the value it supplied has to be written as the
  // item's own.
  EXPECT_NE(text.find("<transparency value=\"0.5"), std::string::npos) << text;
  // A child that matches no table entry is kept and written back unchanged.
  EXPECT_NE(text.find("<extra k=\"v\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<plain id=\"box\""), std::string::npos) << text;
}

TEST_F(ItemSerializerTest, ControllersAreAttachedBeforeReadingAFailedOneIsRemovedAndAnUnknownOneWrittenBack) {
  PlainItem item;
  ASSERT_EQ(Read(item,
                 "<plain><controllers><logging id=\"a\"><level value=\"2\"/></logging>"
                 "<alien id=\"x\" q=\"1\"><inner/></alien><logging id=\"b\" fail=\"1\"/></controllers></plain>"),
            0u);
  ASSERT_EQ(item.GetControllerCount(), 1u);
  EXPECT_EQ(item.GetControllerAt(0)->GetOwner(), &item);
  EXPECT_EQ(item.FindControllerID(L"a"), 0);
  EXPECT_EQ(item.FindControllerID(L"b"), -1);
  // The first entry belongs to controller a. The other three belong to b, which is attached, fails
  // its read, is detached and then destroyed. The alien element leaves no trace because no object
  // is made for it. All entries say "read" because the factory gives that name to each controller,
  // whatever ID the XML sets.
  EXPECT_EQ(log, (std::vector<std::string>{"read:attached", "read:attached", "read:detached", "read:destroyed"}));

  const std::string text = Written(item);
  const size_t live = text.find("<logging id=\"a\""), alien = text.find("<alien id=\"x\" q=\"1\">");
  ASSERT_NE(live, std::string::npos) << text;
  ASSERT_NE(alien, std::string::npos) << text;
  // Live controllers are written first and the preserved unknown elements after them.
  EXPECT_LT(live, alien);
  EXPECT_NE(text.find("<inner/>"), std::string::npos) << text;

  PlainItem again;
  ASSERT_EQ(Read(again, text), 0u);
  // Reading the output and writing it again must give identical text, so saving repeatedly neither
  // loses nor reorders anything.
  EXPECT_EQ(Written(again), text);
}

TEST_F(ItemSerializerTest, PendingRemovalsAddressTheControllersAsTheyStoodBeforeTheCommit) {
  struct Case {
    const char *name;
    std::vector<uint32_t> posted;
    std::vector<std::string> left;
  };
  // The expected lists fit a commit that lowers each posted index by the number of removals
  // already made. For 1 then 3, b goes first and 3 becomes 2, which is d in the shortened list.
  // For 3 then 1, d goes first and 1 becomes 0, which is a. The order of posting therefore
  // matters.
  const Case cases[] = {
      {"ascending", {1, 3}, {"a", "c", "e"}},
      {"descending", {3, 1}, {"b", "c", "e"}},
      {"past the end", {7}, {"a", "b", "c", "d", "e"}},
  };
  for (const Case &c : cases) {
    PlainItem item;
    for (const char *name : {"a", "b", "c", "d", "e"}) item.AddController(new LoggingController(nullptr, name));
    for (uint32_t index : c.posted) item.PostControllerRemoval(index);
    // Adding null changes nothing, and it does not carry out the waiting removals either: the
    // count is still five below.
    item.AddController(nullptr);
    EXPECT_EQ(item.GetControllerCount(), 5u) << c.name;
    item.CommitControllerChanges();
    std::vector<std::string> left;
    for (uint64_t i = 0; i < item.GetControllerCount(); ++i) {
      left.push_back(Utf8(SSystem::SString(item.GetControllerAt(static_cast<int64_t>(i))->GetID())));
    }
    EXPECT_EQ(left, c.left) << c.name;
  }
}

// Each call takes an index at or past the end, or below zero. Detaching and lookup answer null or
// -1, while removal answers 1, and the one controller stays attached.
TEST_F(ItemSerializerTest, OutOfRangeControllerIndicesChangeNothing) {
  PlainItem item;
  item.AddController(new LoggingController(&log, "a"));
  EXPECT_EQ(item.DetachControllerAt(1), nullptr);
  EXPECT_EQ(item.RemoveControllerAt(1), 1u);
  EXPECT_EQ(item.RemoveControllerAt(-1), 1u);
  EXPECT_EQ(item.GetControllerAt(5), nullptr);
  EXPECT_EQ(item.FindNextControllerOfClass(&Controller::kClassRecord, 1), -1);
  EXPECT_EQ(item.FindNextControllerOfClass(&Controller::kClassRecord, 0), 0);
  // Detaching hands ownership to the caller and clears the owner, so the test has to delete the
  // controller itself.
  Controller *detached = item.DetachControllerAt(0);
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(detached->GetOwner(), nullptr);
  EXPECT_EQ(item.GetControllerCount(), 0u);
  delete detached;
  EXPECT_EQ(log, (std::vector<std::string>{"a:attached", "a:detached", "a:destroyed"}));
}

TEST_F(ItemSerializerTest, RenderEventsNeedTheCollectedFlagAndDisabledControllersGetNoHookNorTracks) {
  PlainItem item;
  item.RenderEventControllers(nullptr, nullptr);
  EXPECT_EQ(item.GetControllerFlags(), 0u);

  // Disabled controller with the render-event bit: the bit appears only after a progress pass.
  item.PostControllerAddition(new LoggingController(&log, "off", Controller::flagRenderEvent | Controller::flagDisabled));
  // This pass commits the posted controller, which is why "attached" is logged, but the item does
  // not yet show its render-event bit.
  item.PrepareFrameControllers(nullptr, 16);
  EXPECT_EQ(item.GetControllerFlags() & Controller::flagRenderEvent, 0u);
  item.RenderEventControllers(nullptr, nullptr);
  item.ProgressFrame(0, 1);
  EXPECT_NE(item.GetControllerFlags() & Controller::flagRenderEvent, 0u);
  item.RenderEventControllers(nullptr, nullptr);
  item.ApplySequencers(2, 0);
  // Being attached is the only event a disabled controller sees, even after its bit has been
  // collected and every pass has run.
  EXPECT_EQ(log, (std::vector<std::string>{"off:attached"}));

  log.clear();
  PlainItem other;
  other.AddController(new LoggingController(&log, "on", Controller::flagRenderEvent));
  // Adding directly collects the flag at once, without waiting for a pass as the posted controller
  // above did.
  EXPECT_NE(other.GetControllerFlags() & Controller::flagRenderEvent, 0u);
  other.RenderEventControllers(nullptr, nullptr);
  other.PrepareFrameControllers(nullptr, 16);
  other.ProgressFrame(0, 1);
  other.ApplySequencers(2, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"on:attached", "on:render", "on:prepare", "on:progress", "on:apply"}));

  // The collected flags are tested before pending additions are committed: a controller posted
  // since the last pass is not yet reached by the collision and model hooks.
  log.clear();
  PlainItem posted;
  posted.PostControllerAddition(
      new LoggingController(&log, "new", Controller::flagRenderCollision | Controller::flagAroundRenderModel));
  posted.RenderCollisionControllers(nullptr, nullptr);
  posted.BeforeRenderModelControllers(nullptr, nullptr, nullptr);
  EXPECT_TRUE(log.empty());
  // The pass commits the posted controller and collects its collision and model bits, so the same
  // two calls now reach it.
  posted.PrepareFrameControllers(nullptr, 16);
  posted.RenderCollisionControllers(nullptr, nullptr);
  posted.BeforeRenderModelControllers(nullptr, nullptr, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"new:attached", "new:prepare", "new:collision", "new:before"}));
}

// The frame scales by 2 around the origin (1, 0, 0). Its inverse halves f, giving 0.5 on the
// diagonal and 4 / 2 = 2 for the shear. The point becomes ((3 - 1) / 2, 4 / 2) = (1, 2).
TEST_F(ItemSerializerTest, TheViewTransformationInvertsTheFrameAndASingularFrameGivesZeros) {
  PlainItem item;
  item.frame.m[0] = item.frame.m[4] = item.frame.m[8] = 2;
  item.origin.v[0] = 1;
  S3DSceneComposer::Matrix3 f, m;
  S3DSceneComposer::Vector3 q, v;
  f.m[1] = 4;  // a shear, so that the product order shows
  q.v[0] = 3;
  q.v[1] = 4;
  item.GetViewTransformation(m, v, f, q);
  const double expectedM[9] = {0.5, 2, 0, 0, 0.5, 0, 0, 0, 0.5};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(m.m[i], expectedM[i]) << i;
  EXPECT_DOUBLE_EQ(v.v[0], 1);
  EXPECT_DOUBLE_EQ(v.v[1], 2);

  item.frame.m[0] = 0;  // zero zoom along x
  // With one zero on the diagonal the frame has no inverse. The outputs still hold the earlier
  // result, so the zeros below prove that both are overwritten.
  item.GetViewTransformation(m, v, f, q);
  for (double x : m.m) EXPECT_EQ(x, 0.0);
  for (double x : v.v) EXPECT_EQ(x, 0.0);
}

// The hook of the pass holds until another thread has tried to add a controller.
class LatchController : public Controller {
 public:
  LatchController(std::atomic<bool> *started, std::atomic<bool> *added, bool *addedDuringPass)
      : Controller(L"latch"), started_(started), added_(added), addedDuringPass_(addedDuringPass) {}
  void PrepareFrame(MovenaGL::S3DScene *, S3DSceneComposer::ItemSerializer *, double) override {
    // Only the first pass waits. Later passes return at once and leave the recorded answer alone.
    if (passes_++ != 0) return;
    while (!started_->load()) std::this_thread::yield();
    // Bounded: an unlocked add would finish within these turns.
    for (int i = 0; i < 20000 && !added_->load(); ++i) std::this_thread::yield();
    *addedDuringPass_ = added_->load();
  }

 private:
  std::atomic<bool> *started_;
  std::atomic<bool> *added_;
  bool *addedDuringPass_;
  int passes_ = 0;
};

// Three flags order the two threads: Signal raises inPass from its hook, the adder raises started
// and tries to add, and the latch then holds the pass while watching added. If the item keeps its
// lock during the pass, the add cannot finish before the latch gives up.
TEST_F(ItemSerializerTest, AnAdditionFromAnotherThreadWaitsForThePrepareFramePass) {
  PlainItem item;
  std::atomic<bool> started{false}, added{false}, inPass{false};
  // Starts as true so that the test fails if the latch's hook never runs.
  bool addedDuringPass = true;
  item.AddController(new LatchController(&started, &added, &addedDuringPass));
  std::thread adder([&] {
    while (!inPass.load()) std::this_thread::yield();
    // Raised just before the attempt, because once the add blocks the adder can signal nothing
    // more.
    started.store(true);
    item.AddController(new LoggingController(&log, "late"));
    added.store(true);
  });
  item.PostControllerAddition(new LoggingController(nullptr, "pending"));
  {
    // Signal the adder once the pass is under way, from the first controller's hook.
    struct Signal : Controller {
      explicit Signal(std::atomic<bool> *flag) : Controller(L"signal"), flag_(flag) {}
      void PrepareFrame(MovenaGL::S3DScene *, S3DSceneComposer::ItemSerializer *, double) override {
        flag_->store(true);
      }
      std::atomic<bool> *flag_;
    };
    // Signal has to stand before the latch. Behind it, inPass would never be raised, the adder
    // would never raise started, and the latch would spin forever.
    item.InsertControllerAt(0, new Signal(&inPass));
  }
  item.PrepareFrameControllers(nullptr, 16);
  // The adder logs "late:attached" into the shared log, so it has to finish before the log and the
  // count are read.
  adder.join();
  EXPECT_FALSE(addedDuringPass);
  // Signal, latch, pending and late. The pending one is committed by the pass, the late one is
  // added after it.
  EXPECT_EQ(item.GetControllerCount(), 4u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "late:prepare"), 0);
  item.PrepareFrameControllers(nullptr, 16);
  EXPECT_EQ(std::count(log.begin(), log.end(), "late:prepare"), 1);
}

}  // namespace
