// Key-assign documents read into the device's event maps.
#include <gtest/gtest.h>

#include <string>

#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "system/file/s_byte_buffer.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace {

using MovenaGL::MGLVirtualInput;

class KeyAssignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locks serve the whole process, so they are created only if no earlier test has done so.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  }
};

// Reads a document from memory into the device's input map (ReadPostfilter).
int32_t KeyAssignReadPost(MGLVirtualInput &device, const std::string &xml) {
  SSystem::SByteBuffer file;
  file.SetLength(static_cast<uint32_t>(xml.size()));
  file.Write(xml.data(), xml.size());
  // Writing leaves the position at the end, and a read from there would find no document.
  file.Seek(0, SSystem::SeekBegin);
  return device.ReadPostfilter(&file);
}

// Parses one element's attributes: 0 with the event, or 1.
int32_t KeyAssignParse(const std::string &attributes, MGLVirtualInput::InputEvent &event) {
  SSystem::SXMLDocument document;
  const std::string xml = "<input " + attributes + "/>";
  SSystem::SByteBuffer file;
  file.SetLength(static_cast<uint32_t>(xml.size()));
  file.Write(xml.data(), xml.size());
  file.Seek(0, SSystem::SeekBegin);
  // 99 is neither of the parser's answers, so a typing error in a table row cannot pass for a
  // refused key.
  if (document.ReadDocument(&file, &document, -1) != 0) return 99;
  return MGLVirtualInput::ParseKeyAssignEvent(event, document.FindElement(SSystem::SXMLDocument::xmlTag, L"input"));
}

TEST_F(KeyAssignTest, KeyExpressionsTable) {
  // Type and code are compared only when the result is 0; the zeros in refused rows are fillers.
  struct KeyAssignCase {
    const char *attributes;
    int32_t result;
    int32_t type;
    // Signed and wider than a key code, because "code:" takes any decimal number with its sign,
    // such as -3, and 1048641, which is 0x100041.
    int64_t code;
  };
  // Key names ignore case and outer spaces, while the device name must match exactly, so
  // "Keyboard" is refused. Joystick codes 0 to 3 are up, down, left and right, which puts button n
  // at n + 4: button 0 is 4, button 31 is 35, and 32 is out of range. After "ascii:" the next
  // character counts untrimmed, so " a" gives the space, 32, and no character gives 0. "Up"
  // depends on the device: 0 on the joystick, 38 on the keyboard.
  const KeyAssignCase cases[] = {
      {R"(device="keyboard" key="RETURN")", 0, 0, 13},
      {R"(device="keyboard" key="return")", 0, 0, 13},
      {R"(device="keyboard" key=" Return ")", 0, 0, 13},
      {R"(device="keyboard" key="a")", 0, 0, 65},
      {R"(device="keyboard" key="7")", 0, 0, 55},
      {R"(device="keyboard" key="Function12")", 0, 0, 123},
      {R"(device="keyboard" key="Play")", 0, 0, 250},
      {R"(device="Keyboard" key="A")", 1, 0, 0},
      {R"(device="keyboard")", 1, 0, 0},
      {R"(device="keyboard" key="   ")", 1, 0, 0},
      {R"(device="keyboard" key="NoSuchKey")", 1, 0, 0},
      {R"(device="joystick" key="button:0")", 0, 2, 4},
      {R"(device="joystick" key="button:31")", 0, 2, 35},
      {R"(device="joystick" key="button:32")", 1, 0, 0},
      {R"(device="joystick" key="button:-1")", 1, 0, 0},
      {R"(device="joystick" key="button:")", 1, 0, 0},
      {R"(device="keyboard" key="code:1048641")", 0, 0, 0x100041},
      {R"(device="joystick" key="button : 3")", 0, 2, 7},
      {R"(device="keyboard" key="code : -3")", 0, 0, -3},
      {R"(device="keyboard" key="code:+12")", 0, 0, 12},
      {R"(device="keyboard" key="ascii:a")", 0, 0, 97},
      {R"(device="keyboard" key="ascii:")", 0, 0, 0},
      {R"(device="keyboard" key="ascii: a")", 0, 0, 32},
      {R"(device="keyboard" key="other:1")", 1, 0, 0},
      {R"(device="joystick" key="Up")", 0, 2, 0},
      {R"(device="joystick" key="Right")", 0, 2, 3},
      {R"(device="joystick" key="Left")", 0, 2, 2},
      {R"(device="joystick" key="Down")", 0, 2, 1},
      {R"(device="keyboard" key="Up")", 0, 0, 38},
      {R"(device="keyboard" key="Right")", 0, 0, 39},
      {R"(device="mouse" key="RClick")", 0, 1, 2},
  };
  for (const auto &c : cases) {
    // A new event for each row, so a value left by the row before cannot satisfy the checks.
    MGLVirtualInput::InputEvent event;
    EXPECT_EQ(KeyAssignParse(c.attributes, event), c.result) << c.attributes;
    if (c.result == 0) {
      EXPECT_EQ(event.typeDevice, c.type) << c.attributes;
      EXPECT_EQ(event.codeKey, c.code) << c.attributes;
    }
  }
  MGLVirtualInput::InputEvent command;
  ASSERT_EQ(KeyAssignParse(R"(device="command" device_number="3")", command), 0);
  // The two threes are unrelated: this one is the type of the "command" device, the next is read
  // from device_number. A missing command attribute is no error and leaves the text empty.
  EXPECT_EQ(command.typeDevice, 3);
  EXPECT_EQ(command.numDevice, 3);
  EXPECT_TRUE(command.strCommand.IsEmpty());
}

TEST_F(KeyAssignTest, DocumentReplacesTheMapAndLaterEntriesWin) {
  MGLVirtualInput device;
  MGLVirtualInput::InputEvent stale;
  // An entry the document does not mention. It has to be gone after the read, which shows that the
  // map is replaced and not merged.
  stale.codeKey = 999;
  device.AddInputMap(stale, MGLVirtualInput::InputEvent{2, 0, 1, {}});
  // Two of the five assignments survive. The second one for Return overwrites the first, Space has
  // no output, Tab would map to itself, and Escape is kept; the unrelated element is passed over.
  const std::string xml =
      "<?xml version=\"1.0\"?><filter>"
      "<key_assign><input device=\"keyboard\" key=\"Return\"/><output device=\"joystick\" key=\"button:0\"/></key_assign>"
      "<key_assign><input device=\"keyboard\" key=\"Return\"/><output device=\"joystick\" key=\"button:1\"/></key_assign>"
      "<key_assign><input device=\"keyboard\" key=\"Space\"/></key_assign>"
      "<key_assign><input device=\"keyboard\" key=\"Tab\"/><output device=\"keyboard\" key=\"Tab\"/></key_assign>"
      "<key_assign><input device=\"keyboard\" key=\"Escape\"/><output device=\"command\" command=\"Menu\\Back\"/></key_assign>"
      "<other/></filter>";
  ASSERT_EQ(KeyAssignReadPost(device, xml), 0);
  // A reference to the device's own map, so the checks further down see what each later read did
  // to it.
  const auto &map = device.GetInputMap();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].input.codeKey, 13);
  // button:1 is code 1 + 4 = 5; the replaced entry would have given 4.
  EXPECT_EQ(map[0].output.codeKey, 5) << "the second entry for Return wins";
  EXPECT_EQ(map[1].output.typeDevice, MGLVirtualInput::deviceCommand);

  // Pressing the mapped input sends it through the map and queues the command. Its short id is the
  // part after the backslash, "Back" out of "Menu\Back".
  device.PressInputEvent(map[1].input);
  MGLVirtualInput::Command out;
  ASSERT_EQ(device.GetCommand(out), 0);
  EXPECT_EQ(std::u16string(out.strID.GetText(), out.strID.GetLength()), u"Back");

  // A document without a "filter" root empties the map; an unreadable one leaves it.
  EXPECT_EQ(KeyAssignReadPost(device, "<filters/>"), 1);
  EXPECT_TRUE(map.empty());
  // The map was just emptied, so it needs an entry again before the failing reads can show that
  // they leave it alone.
  device.AddInputMap(stale, MGLVirtualInput::InputEvent{2, 0, 1, {}});
  EXPECT_EQ(KeyAssignReadPost(device, "<filter><key_assign"), 1);
  EXPECT_EQ(map.size(), 1u);
  // A file that cannot be opened counts as unreadable too: result 1 and the entry kept.
  EXPECT_EQ(device.LoadPostfilter(L"/nonexistent/dir/keys.xml"), 1);
  EXPECT_EQ(map.size(), 1u);
}

// A "filter" element handed over directly is read as the root, and what the map held stays.
TEST_F(KeyAssignTest, AFilterElementIsReadAsItsOwnRootAndAddsToTheMap) {
  const std::string xml =
      "<filter><key_assign><input device=\"keyboard\" key=\"Space\"/><output device=\"joystick\" "
      "key=\"button:2\"/></key_assign></filter>";
  SSystem::SByteBuffer file;
  file.SetLength(static_cast<uint32_t>(xml.size()));
  file.Write(xml.data(), xml.size());
  file.Seek(0, SSystem::SeekBegin);
  SSystem::SXMLDocument document;
  ASSERT_EQ(document.ReadDocument(&file, &document, -1), 0);
  const SSystem::SXMLDocument *filter = document.FindElement(SSystem::SXMLDocument::xmlTag, L"filter");
  ASSERT_NE(filter, nullptr);
  MGLVirtualInput::EventMap map;
  MGLVirtualInput::InputEvent held;
  // 999 is larger than the code of Space, 32, so this entry must move to second place although it
  // was in the map first.
  held.codeKey = 999;
  map.push_back({held, MGLVirtualInput::InputEvent{2, 0, 1, {}}});
  EXPECT_EQ(MGLVirtualInput::ReadKeyAssign(map, filter), 0);
  ASSERT_EQ(map.size(), 2u);  // sorted by input: Space before the held entry
  EXPECT_EQ(map[0].input.codeKey, 32);
  // button:2 is code 2 + 4 = 6.
  EXPECT_EQ(map[0].output.codeKey, 6);
  EXPECT_EQ(map[1].input.codeKey, 999);
}

}  // namespace
