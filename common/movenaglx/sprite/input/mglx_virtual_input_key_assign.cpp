// Key-assign documents: a "filter" root of "key_assign" entries, each an "input" and an
// "output" event, loaded into one of the device's two event maps.
#include <cstring>

#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "system/string/s_string_parser.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

// Ties a key word to its numeric code. Several words may share a code: "LClick" and "LButton" both
// give 1. The array is searched from the top by KeyAssignNameCode.
struct KeyAssignName {
  const char *name;
  int64_t code;
};

// The named codes after the 36 letters and digits, in table order.
constexpr KeyAssignName kKeyAssignNames[] = {
    {"LClick", 1},          {"LButton", 1},         {"RClick", 2},          {"RButton", 2},
    {"MClick", 4},          {"MButton", 4},         {"BackSpace", 8},       {"Tab", 9},
    {"Return", 13},         {"Shift", 16},          {"Control", 17},        {"Menu", 18},
    {"Pause", 19},          {"Capital", 20},        {"Escape", 27},         {"Space", 32},
    {"PageUp", 33},         {"PageDown", 34},       {"End", 35},            {"Home", 36},
    {"Left", 37},           {"Up", 38},             {"Right", 39},          {"Down", 40},
    {"Insert", 45},         {"Delete", 46},         {"Help", 47},           {"NumPad0", 96},
    {"NumPad1", 97},        {"NumPad2", 98},        {"NumPad3", 99},        {"NumPad4", 100},
    {"NumPad5", 101},       {"NumPad6", 102},       {"NumPad7", 103},       {"NumPad8", 104},
    {"NumPad9", 105},       {"NumPadMultiply", 106}, {"NumPadAdd", 107},    {"NumPadSeparator", 108},
    {"NumPadSubtract", 109}, {"NumPadDecimal", 110}, {"NumPadDivide", 111}, {"Function1", 112},
    {"Function2", 113},     {"Function3", 114},     {"Function4", 115},     {"Function5", 116},
    {"Function6", 117},     {"Function7", 118},     {"Function8", 119},     {"Function9", 120},
    {"Function10", 121},    {"Function11", 122},    {"Function12", 123},    {"NumLock", 144},
    {"Scroll", 145},        {"Play", 250},
};

// Touches ASCII a to z and passes all else through, so 'q' (113) becomes 'Q' (81).
// KeyAssignNameCode returns the folded value as the key code, so it must stay upper case.
uint32_t KeyAssignFold(uint32_t u) { return (u >= 'a' && u <= 'z') ? u - 'a' + 'A' : u; }

bool KeyAssignWordIs(const SSystem::SString &word, const char *name) {
  const size_t n = std::strlen(name);
  // The lengths must agree before the loop, since it indexes the word by the length of the name.
  // Both sides are then folded, so "SPACE" matches "Space".
  if (word.GetLength() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (KeyAssignFold(word.GetText()[i]) != KeyAssignFold(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// The code of a key name (letters, digits, then the table), or -1.
int64_t KeyAssignNameCode(const SSystem::SString &word) {
  // One letter or digit is its own code: "a" and "A" give 65, "7" gives 55. Another single
  // character goes on to the table, where no name is that short, and ends as -1.
  if (word.GetLength() == 1) {
    const uint32_t u = KeyAssignFold(word.GetText()[0]);
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) return u;
  }
  for (const KeyAssignName &entry : kKeyAssignNames) {
    if (KeyAssignWordIs(word, entry.name)) return entry.code;
  }
  return -1;
}

// Unlike KeyAssignWordIs this is case-sensitive: "Keyboard" does not match "keyboard". A null text
// matches nothing, so the result of FindAttrText can be passed in untested.
bool KeyAssignTextIs(const SSystem::SString *text, const char *name) {
  if (text == nullptr) return false;
  const size_t n = std::strlen(name);
  if (text->GetLength() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (text->GetText()[i] != static_cast<char16_t>(name[i])) return false;
  }
  return true;
}

// An integer argument read as the string parser reads numbers; false when there is none.
bool KeyAssignInteger(SSystem::SStringParser &parser, int64_t *value) {
  // The prefix fixes the number type that ParseIntegerDigits then needs, so the two calls must
  // stay in this order. On failure the value is left untouched.
  const int32_t type = parser.ParseNumberPrefix(0);
  if (type == SSystem::SStringParser::numberInvalid) return false;
  *value = parser.ParseIntegerDigits(type);
  return true;
}

// Evaluates a key expression; false when it is malformed.
bool KeyAssignEvaluate(const SSystem::SString &text, bool joystick, int64_t *code) {
  // Accepts two forms: a word, a colon and an argument, as in "button:3", or a bare key name, as
  // in "Escape". The code is written on success alone.
  SSystem::SStringParser parser(text);
  if (!parser.PassSpace() || parser.IsEnd()) return false;
  const uint64_t start = parser.GetPosition();
  parser.PassToken();
  const SSystem::SString word = parser.GetSubString(start, static_cast<int64_t>(parser.GetPosition() - start));
  if (word.IsEmpty()) return false;
  parser.PassSpace();
  if (parser.CurrentChar() == ':') {
    parser.SetPosition(parser.GetPosition() + 1);
    int64_t n = 0;
    if (KeyAssignTextIs(&word, "button")) {
      // Buttons follow the four joystick directions 0 to 3, hence the offset: button 0 gives 4 and
      // button 31, the last one allowed, gives 35.
      if (!KeyAssignInteger(parser, &n) || n < 0 || n > 31) return false;
      *code = n + 4;
      return true;
    }
    // Takes the number as written, with no range test, and bypasses both the name table and the
    // joystick remapping below.
    if (KeyAssignTextIs(&word, "code")) {
      if (!KeyAssignInteger(parser, &n)) return false;
      *code = n;
      return true;
    }
    // Takes the character straight after the colon without folding, so "ascii:a" gives 97 where
    // the bare name "a" gives 65. With nothing after the colon the code is 0.
    if (KeyAssignTextIs(&word, "ascii")) {
      *code = parser.IsEnd() ? 0 : static_cast<int64_t>(parser.CurrentChar());
      return true;
    }
    // An unknown word before a colon is malformed, even if it would be a valid key name by itself.
    return false;
  }
  int64_t named = KeyAssignNameCode(word);
  if (named < 0) return false;
  // On a joystick the arrow names become directions: Up 0, Down 1, Left 2, Right 3. Other names
  // keep their table code, so "Space" is still 32.
  if (joystick) {
    switch (named) {
      case 37: named = 2; break;
      case 38: named = 0; break;
      case 39: named = 3; break;
      case 40: named = 1; break;
      default: break;
    }
  }
  *code = named;
  return true;
}

}  // namespace

// Returns 0 on success and 1 on refusal. The device fields are set before the key is evaluated, so
// after a refusal the event may be half filled and must be discarded, as ReadKeyAssign does with
// its locals.
int32_t MGLVirtualInput::ParseKeyAssignEvent(InputEvent &event, const SSystem::SXMLDocument *element) {
  if (element == nullptr) return 1;
  // The position in this list is the device type stored in the event and compared with
  // deviceCommand, deviceSignal and deviceJoyStick, so the order must follow those constants.
  static constexpr const char *kDeviceNames[] = {"keyboard", "mouse", "joystick", "command", "signal"};
  const SSystem::SString *device = element->FindAttrText(L"device");
  int32_t type = -1;
  for (int32_t i = 0; i < 5; ++i) {
    if (KeyAssignTextIs(device, kDeviceNames[i])) type = i;
  }
  if (type < 0) return 1;
  event.typeDevice = type;
  event.numDevice = element->GetAttrInteger(L"device_number", 0);
  // These two kinds carry a command text instead of a key. A missing command becomes an empty
  // string, whereas a missing key further down refuses the event.
  if (type == deviceCommand || type == deviceSignal) {
    const SSystem::SString *command = element->FindAttrText(L"command");
    event.strCommand = command != nullptr ? *command : SSystem::SString();
    return 0;
  }
  const SSystem::SString *key = element->FindAttrText(L"key");
  if (key == nullptr) return 1;
  int64_t code = 0;
  if (!KeyAssignEvaluate(*key, type == deviceJoyStick, &code)) return 1;
  event.codeKey = code;
  return 0;
}

int32_t MGLVirtualInput::ReadKeyAssign(EventMap &map, const SSystem::SXMLDocument *node) {
  if (node == nullptr) return 1;
  const SSystem::SXMLDocument *root = node;
  // A node that is itself a tag is used as the root directly; otherwise the "filter" tag is looked
  // up beneath it.
  if (node->type != SSystem::SXMLDocument::xmlTag) {
    root = node->FindElement(SSystem::SXMLDocument::xmlTag, L"filter");
    if (root == nullptr) return 1;
  }
  for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
    const SSystem::SXMLDocument *entry = root->GetChildAt(i);
    if (!SSystem::IsXmlTag(entry, L"key_assign")) continue;
    const SSystem::SXMLDocument *input = entry->FindElement(SSystem::SXMLDocument::xmlTag, L"input");
    const SSystem::SXMLDocument *output = entry->FindElement(SSystem::SXMLDocument::xmlTag, L"output");
    if (input == nullptr || output == nullptr) continue;
    InputEvent a, b;
    // A bad entry is skipped and the rest still load, so a result of 0 means that a root was
    // found, not that each entry was accepted.
    if (ParseKeyAssignEvent(a, input) != 0 || ParseKeyAssignEvent(b, output) != 0) continue;
    // An entry that maps an event to itself adds nothing to the map.
    if (EventsEqual(a, b)) continue;
    SetMapEntry(map, a, b);
  }
  return 0;
}

int32_t MGLVirtualInput::LoadKeyAssignInto(EventMap &map, SSystem::SXMLDocument &document) {
  // The lock spans both the clearing and the refilling, so code that takes the same lock does not
  // meet a half-loaded map.
  LockAt(kLockSource, __LINE__, -1);
  // Old entries go before the root is looked up, so a document without a filter root returns 1 and
  // leaves the map empty.
  map.clear();
  const int32_t result = ReadKeyAssign(map, &document);
  Unlock();
  return result;
}

int32_t MGLVirtualInput::LoadPrefilter(const wchar_t *path) {
  if (path == nullptr) return 1;
  SSystem::SXMLDocument document;
  // The document is parsed before the map is touched or the lock taken, so a file that fails to
  // read leaves the current assignments in force.
  if (document.ReadFile(path, &document, -1) != 0) return 1;
  return LoadKeyAssignInto(filter_.GetPrefilterMap(), document);
}

int32_t MGLVirtualInput::ReadPrefilter(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  SSystem::SXMLDocument document;
  if (document.ReadDocument(stream, &document, -1) != 0) return 1;
  return LoadKeyAssignInto(filter_.GetPrefilterMap(), document);
}

// Follows the same steps as LoadPrefilter but fills inputMap_, the device's own map, instead of
// the one held by filter_.
int32_t MGLVirtualInput::LoadPostfilter(const wchar_t *path) {
  if (path == nullptr) return 1;
  SSystem::SXMLDocument document;
  if (document.ReadFile(path, &document, -1) != 0) return 1;
  return LoadKeyAssignInto(inputMap_, document);
}

int32_t MGLVirtualInput::ReadPostfilter(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  SSystem::SXMLDocument document;
  if (document.ReadDocument(stream, &document, -1) != 0) return 1;
  return LoadKeyAssignInto(inputMap_, document);
}

}  // namespace MovenaGL
