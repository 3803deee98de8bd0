// RuxalTez4.VirtualInput from whole programs: the queue keeping the newest events, the input
// map driving joystick buttons, commands by priority, filter documents read through the
// confined opening, and the lock held per context.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fake_window.h"
#include "system/file/file_confinement.h"
#include "system/thread/system_locks.h"

namespace sorvath_window_test {
namespace {

// The same event object is filled by each getInputEvent call, so the loop reads its key before
// taking the next one.
TEST(SorvathVirtualInput, TheQueueKeepsTheNewestEventsAndMappedKeysHoldJoyButtons) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunWithWindow(
      "RuxalTez4.VirtualInput v = new RuxalTez4.VirtualInput(); RuxalTez4.VirtualInput.InputEvent e = new RuxalTez4.VirtualInput.InputEvent();"
      "for (int i = 0; i < 20; i++) { e.key = i; v.pressInputEvent(e); }"
      "int taken = 0; long first = -1; while (v.getInputEvent(e)) { if (first < 0) first = e.key; taken++; }"
      "Console.print(\"\" + taken + \" \" + first + \" \");"
      "RuxalTez4.VirtualInput.InputEvent z = new RuxalTez4.VirtualInput.InputEvent(); z.key = 90;"
      "RuxalTez4.VirtualInput.InputEvent j = new RuxalTez4.VirtualInput.InputEvent(); j.type = 2; j.key = 4;"
      "v.addInputMap(z, j); v.pressInputEvent(z);"
      "Console.print(\"\" + v.isJoyButtonPushing(4, 0) + v.getJoyButtonPushed(4, 0) + v.isJoyButtonPushing(4, -1) + \" \");"
      "v.releaseInputEvent(z); Console.print(\"\" + v.isJoyButtonPushing(4, 0) + v.getJoyButtonPushed(4, 0) + \" \");"
      "uint8* state = new uint8[56]; Console.print(\"\" + v.getJoyStickState(state, 0) + v.getJoyStickState(state, 10) + \" \");"
      "try { v.pressInputEvent(null); } catch (Exception x) { Console.print(x.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Of the keys 0 to 19 the newest 16 remain, so the first one taken is 4. Key 90 then holds
  // joystick button 4 on device 0, but not on device -1: "110". Releasing it ends the hold while
  // the count of pushes stays 1: "01". Device 0 has a state to give and device 10 has none.
  EXPECT_EQ(ran.out, "16 4 110 01 10 NullPointerException");
}

// Each loop drains the queue before the next limit is set, so the two counts simply add up.
TEST(SorvathVirtualInput, LimitsCountersAndSoftwareSticksKeepTheirRanges) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunWithWindow(
      "RuxalTez4.VirtualInput v = new RuxalTez4.VirtualInput(); RuxalTez4.VirtualInput.InputEvent e = new RuxalTez4.VirtualInput.InputEvent();"
      "int taken = 0;"
      // A limit of 0 leaves 16; -1 reads as 4294967295.
      "v.setInputQueueLimit(0); for (int i = 0; i < 20; i++) v.pressInputEvent(e); while (v.getInputEvent(e)) taken++;"
      "v.setInputQueueLimit(-1); for (int i = 0; i < 20; i++) v.pressInputEvent(e); while (v.getInputEvent(e)) taken++;"
      "e.key = 77; Console.print(\"\" + taken + \" \" + v.getInputEvent(e) + e.key + \" \");"
      "RuxalTez4.VirtualInput.InputEvent j = new RuxalTez4.VirtualInput.InputEvent(); j.type = 2; j.key = 4;"
      "v.pressInputEvent(j); v.pressInputEvent(j);"
      "Console.print(\"\" + v.getJoyButtonPushed(4, 0) + v.getJoyButtonPushed(36, 0) + v.getJoyButtonPushed(-1, 0) + v.getJoyButtonPushed(4, 10) + \" \");"
      // A reset count keeps the button held; resetting all lets it go.
      "v.resetJoyButtonPushed(4, 0); Console.print(\"\" + v.isJoyButtonPushing(4, 0) + v.getJoyButtonPushed(4, 0) + \" \");"
      "v.resetAllJoyButtonPushed(); Console.print(\"\" + v.isJoyButtonPushing(4, 0) + \" \");"
      // Only the software devices 6 to 9 take a position.
      "float* p = new float[4]; p[0] = 0.5; p[3] = -1; float* q = new float[4];"
      "v.setSoftwareAnalogPosition(p, 5); Console.print(\"\" + v.getAnalogJoyPosition(q, 5));"
      "v.setSoftwareAnalogPosition(p, 6); Console.print(\"\" + v.getAnalogJoyPosition(q, 6) + \" \" + q[0] + \" \" + q[3]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // 16 events under the limit 0 and all 20 under -1 make 36. Reading the empty queue answers false
  // and leaves key 77 alone: "077". Two presses count 2, while button 36 is not folded onto button
  // 4 (36 - 32), and button -1 and device 10 give 0 too. Device 5 refuses the position; device 6
  // returns 0.5 and -1 as they were set.
  EXPECT_EQ(ran.out, "36 077 2000 10 0 01 0.5 -1.");
}

// Commands are taken out until none is left, so the printed order is the order of delivery, not of
// adding.
TEST(SorvathVirtualInput, CommandsComeByPriorityWithTheirShortIds) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunWithWindow(
      "RuxalTez4.VirtualInput v = new RuxalTez4.VirtualInput(); RuxalTez4.VirtualInput.Command c = new RuxalTez4.VirtualInput.Command();"
      "v.addCommand(\"menu\\\\open\", 7, 8, 0, true); v.addCommand(\"urgent\", 0, 0, 5); v.addCommand(\"menu\\\\open\", 9, 10, 0, true);"
      "while (v.getCommand(c)) Console.print(c.fullId + \":\" + c.id + \":\" + c.param + \",\" + c.code + \",\" + c.priority + \";\");"
      "Console.print(\"\" + v.lock(0) + \" \"); v.unlock();");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // urgent overtakes with priority 5. menu\open was added twice with true as the last argument and
  // arrives once, with the later 9 and 10. The short id is the part after the backslash. The final
  // 1 shows that the lock can be taken.
  EXPECT_EQ(ran.out, "urgent:urgent:0,0,5;menu\\open:open:9,10,0;1 ");
}

// Gives each test a fresh directory and makes it a confinement root, so that scripts can open the
// documents written there.
class SorvathVirtualInputFiles : public ::testing::Test {
 protected:
  std::filesystem::path root;
  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    // The process id keeps test processes running at the same time out of each other's directory.
    root = std::filesystem::temp_directory_path() / ("sorvath_virtual_input_" + std::to_string(::getpid()));
    // Clears what a former process with the same id may have left behind.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(root.string())});
  }
  void TearDown() override {
    // The roots are process-wide state; left in place, they would confine file access in later
    // tests too.
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root);
  }
  std::string Write(const char *name, const char *text) const {
    // The temporary stream is closed at the end of the statement, so the document is complete on
    // disk before a script opens it.
    std::ofstream((root / name).string()) << text;
    return (root / name).string();
  }
};

TEST_F(SorvathVirtualInputFiles, AFilterDocumentFillsTheTableAndAnotherRootEmptiesIt) {
  const std::string good = Write("good.xml",
                                 "<filter><key_assign><input device=\"keyboard\" key=\"Z\"/>"
                                 "<output device=\"joystick\" key=\"button:0\"/></key_assign></filter>");
  const std::string bad = Write("bad.xml", "<other/>");
  // The paths are pasted into script string literals unescaped, so the temporary directory's path
  // must hold no quote or backslash.
  const auto ran = RunWithWindow(
      "RuxalTez4.VirtualInput v = new RuxalTez4.VirtualInput();"
      "Console.print(\"\" + v.loadFilter(\"" + good + "\") + v.loadFilter(\"" + bad + "\") + v.loadFilter(\"../outside.xml\"));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The document with a filter root loads. The one with another root, though readable, answers
  // false, and so does the path that climbs out with "..", without an exception.
  EXPECT_EQ(ran.out, "100");
}

}  // namespace
}  // namespace sorvath_window_test
