// The input filter document: the "filter" element with its flags and joystick settings, and a
// "key_assign" child of "input" and "output" per assignment. Reading builds everything aside
// and changes the filter only when the whole document is valid.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/e_description.h"
#include "base/e_description_xml_reader.h"
#include "base/e_stream_buffer.h"
#include "base/e_stream_wide_string.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "bindings/lindrel/objects/input/bvs_input_filter.h"
#include "bindings/lindrel/objects/input/input_filter_document.h"

namespace {

// Converts between the XML filter document and a BVSInputFilter in both directions. A file is read
// whole, parsed into an EDescription tree and passed to ApplyDescription, which checks flags,
// joystick settings and key assignments in local variables before handing them to AdoptDocument in
// one step. WriteDescription builds the same tree from the live filter, and duplication,
// assignment and saving rely on its output being readable here. ReadKeyElement and WriteKeyElement
// are the matching pair for one event, so a change to one needs the other.
constexpr uint64_t kFilterFileLimit = 0x400000;

// The index is the Device value, so the order must follow that enum.
const wchar_t *const kFilterDeviceNames[] = {L"keyboard", L"mouse", L"joystick", L"command", L"signal"};

// Compares without regard to case for A to Z only; a tag without text counts as empty. A shorter
// string differs at its terminator, so the loop does not run past either end.
bool FilterTagFolded(const EWideString &tag, const wchar_t *name) {
  const wchar_t *a = tag.GetText() != nullptr ? tag.GetText() : L"";
  for (;; ++a, ++name) {
    auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    if (fold(*a) != fold(*name)) return false;
    if (*a == 0) return true;
  }
}

bool IsFilterSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The key text: one word, then for button, code and ascii a colon and a value.
bool ParseFilterKey(const std::wstring &text, int32_t device, int32_t &key) {
  size_t at = 0;
  while (at < text.size() && IsFilterSpace(text[at])) ++at;
  size_t end = at;
  while (end < text.size() && (std::iswalnum(static_cast<wint_t>(text[end])) || text[end] == L'_')) ++end;
  // The word is matched exactly and in lower case. Digits belong to it, so "up2" is an unknown
  // word, not "up".
  const std::wstring word = text.substr(at, end - at);
  at = end;
  // Steps over an optional run of spaces and the colon, so "button : 3" works like "button:3".
  auto colon = [&]() {
    while (at < text.size() && IsFilterSpace(text[at])) ++at;
    if (at >= text.size() || text[at] != L':') return false;
    ++at;
    return true;
  };
  const bool joystick = device == BVSInputFilter::kJoystick;
  if (word == L"up") {
    // On a joystick the directions are buttons 0 to 3, the ones GetStickPosition reads; on other
    // devices they are the key codes 37 to 40.
    key = joystick ? 0 : 38;
  } else if (word == L"down") {
    key = joystick ? 1 : 40;
  } else if (word == L"left") {
    key = joystick ? 2 : 37;
  } else if (word == L"right") {
    key = joystick ? 3 : 39;
  } else if (word == L"button" || word == L"code") {
    if (!colon()) return false;
    // The number syntax of script texts: the radix is a letter after the digits ("0Dh", "17o").
    EStreamWideString number(text.c_str() + at);
    const int64_t n = number.ReadInteger(0);
    // A button past the key range is no key (the shift must not overflow).
    const int64_t value = word == L"button" ? n + 4 : n;
    if (value > INT32_MAX) return false;
    key = static_cast<int32_t>(value);
  } else if (word == L"ascii") {
    if (!colon()) return false;
    // Takes the character right after the colon without skipping spaces: "ascii:A" gives 65,
    // "ascii: A" gives 32. Nothing after the colon gives 0.
    key = at < text.size() ? static_cast<int32_t>(text[at]) : 0;
  } else {
    // Nothing, or an unknown word: only commands and signals go without a key.
    key = 0;
    return device == BVSInputFilter::kCommand || device == BVSInputFilter::kSignal;
  }
  return true;
}

// Looks at direct children only and returns the first match, or null.
EDescription *FirstFilterChildTagged(EDescription &element, const wchar_t *tag) {
  for (EDescription *child : element.GetChildren()) {
    if (child != nullptr && FilterTagFolded(child->GetTag(), tag)) return child;
  }
  return nullptr;
}

}  // namespace

// Fills the event from the element's attributes and returns 0, or 3 when the key text or the
// finished event is invalid.
int32_t InputFilterDocument::ReadKeyElement(EDescription &element, BVSInputFilter::KeyEvent &event) {
  event = {};
  const EWideString device = element.GetAttrString(L"device", nullptr);
  // Stays -1 for a missing or unknown device name, which IsValid rejects.
  event.device = -1;
  for (int32_t i = 0; i < 5; ++i) {
    if (device.GetText() != nullptr && std::wcscmp(device.GetText(), kFilterDeviceNames[i]) == 0) event.device = i;
  }
  event.deviceNumber = element.GetAttrInteger(L"device_number", 0);
  const EWideString key = element.GetAttrString(L"key", nullptr);
  if (!ParseFilterKey(key.GetText() != nullptr ? key.GetText() : L"", event.device, event.key)) return 3;
  const EWideString command = element.GetAttrString(L"command", nullptr);
  event.command = command.GetText() != nullptr ? command.GetText() : L"";
  // A signal without a priority gets 1, every other device 0.
  event.commandPriority = element.GetAttrInteger(L"cmd_priority", event.device == BVSInputFilter::kSignal ? 1 : 0);
  return event.IsValid() ? 0 : 3;
}

void InputFilterDocument::WriteKeyElement(const BVSInputFilter::KeyEvent &event, EDescription &element) {
  if (event.device >= 0 && event.device < 5) element.SetAttrString(L"device", kFilterDeviceNames[event.device]);
  element.SetAttrInteger(L"device_number", event.deviceNumber);
  // The key is written as a plain code whatever word it was read from. Joystick "button:3" is
  // stored as 7, written as "code:7" and read back as 7.
  element.SetAttrString(L"key", (L"code:" + std::to_wstring(event.key)).c_str());
  if (!event.command.empty()) element.SetAttrString(L"command", event.command.c_str());
  // Written even when it is 0, because a signal read without it would come back with priority 1.
  if (event.device == BVSInputFilter::kCommand || event.device == BVSInputFilter::kSignal) {
    element.SetAttrInteger(L"cmd_priority", event.commandPriority);
  }
}

// The filter stays untouched on each error return: -1 for an unknown flag word, 3 for a missing
// element or a value out of range.
int32_t BVSInputFilter::ApplyDescription(EDescription &root) {
  EDescription *filter = FirstFilterChildTagged(root, L"filter");
  if (filter == nullptr) return 3;
  uint32_t flags = 0;
  {
    const EWideString text = filter->GetAttrString(L"flags", L"normal");
    std::wstring words(text.GetText() != nullptr ? text.GetText() : L"");
    size_t at = 0;
    while (at < words.size()) {
      while (at < words.size() && IsFilterSpace(words[at])) ++at;
      size_t end = at;
      while (end < words.size() && !IsFilterSpace(words[end])) ++end;
      const std::wstring word = words.substr(at, end - at);
      at = end;
      // Trailing spaces produce an empty last word, which is not an error.
      if (word.empty()) continue;
      if (word == L"transparent") {
        flags |= kTransparent;
      } else if (word == L"context_key") {
        flags |= kContextKey;
      } else if (word != L"normal") {
        return -1;
      }
    }
  }
  const int32_t joysticks = filter->GetAttrInteger(L"joystick_count", kJoysticks);
  const double threshold = filter->GetAttrReal(L"joystick_threshold", 0.01);
  // The finite check is needed for NaN, which would pass both range comparisons.
  if (joysticks < 0 || joysticks > kJoysticks || !std::isfinite(threshold) || threshold < 0.0 || threshold > 1.0) {
    return 3;
  }
  KeyMap keys;
  for (EDescription *assign : filter->GetChildren()) {
    // Unlike the other tags, this one must match in exact case. Children with other tags are
    // skipped without an error.
    if (assign == nullptr || assign->GetTag().GetText() == nullptr ||
        std::wcscmp(assign->GetTag().GetText(), L"key_assign") != 0) {
      continue;
    }
    EDescription *input = FirstFilterChildTagged(*assign, L"input");
    EDescription *output = FirstFilterChildTagged(*assign, L"output");
    if (assign->GetChildren().GetLength() == 0 || input == nullptr || output == nullptr) return 3;
    KeyEvent in, out;
    if (const int32_t code = InputFilterDocument::ReadKeyElement(*input, in)) return code;
    if (const int32_t code = InputFilterDocument::ReadKeyElement(*output, out)) return code;
    // When an input is assigned twice, the later assignment wins.
    keys[in] = out;
  }
  // A threshold of -0.0 passes the range check and is stored as plain 0.0. AdoptDocument also
  // closes the filter, so applying a document detaches it from its window.
  AdoptDocument(keys, flags, joysticks, threshold == 0.0 ? 0.0 : threshold);
  return 0;
}

// Appends one "filter" element to the root. Settings are written even at their default values, and
// assignments come out in map order, not in the order they were made.
void BVSInputFilter::WriteDescription(EDescription &root) {
  auto *filter = new EDescription();
  filter->GetTag() = EWideString(L"filter");
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  const bool transparent = (filterFlags_ & kTransparent) != 0, context = (filterFlags_ & kContextKey) != 0;
  filter->SetAttrString(L"flags", transparent && context ? L"transparent context_key"
                                  : context            ? L"context_key"
                                  : transparent        ? L"transparent"
                                                       : L"normal");
  filter->SetAttrInteger(L"joystick_count", joystickCount_);
  filter->SetAttrReal(L"joystick_threshold", joystickThreshold_);
  for (const auto &[input, output] : keyAssign_) {
    auto *assign = new EDescription();
    assign->GetTag() = EWideString(L"key_assign");
    auto *in = new EDescription();
    in->GetTag() = EWideString(L"input");
    InputFilterDocument::WriteKeyElement(input, *in);
    auto *out = new EDescription();
    out->GetTag() = EWideString(L"output");
    InputFilterDocument::WriteKeyElement(output, *out);
    assign->AppendChild(in);
    assign->AppendChild(out);
    filter->AppendChild(assign);
  }
  root.AppendChild(filter);
}

// Returns 1 when there is no execution context, no path or no file; otherwise the result of
// ApplyStream.
int32_t BVSInputFilter::LoadFilterFile(const wchar_t *path, BVSContextServices *context) {
  BVSContext *execution = BVSFile::ExecutionContextOf(context);
  std::unique_ptr<BSLFileObject> file(execution != nullptr && path != nullptr ? execution->OpenFile(path, 18) : nullptr);
  if (file == nullptr) return 1;
  return InputFilterDocument::ApplyStream(*this, *file);
}

int32_t InputFilterDocument::ApplyStream(BVSInputFilter &filter, BSLFileObject &file) {
  const uint64_t length = file.GetLargeLength();
  // Checked before the buffer is allocated, so an oversized file costs no memory. It gives 3,
  // while a short read or a syntax error gives 1.
  if (length > kFilterFileLimit) return 3;
  std::vector<char> bytes(static_cast<size_t>(length));
  if (length != 0 && file.Read(bytes.data(), length) != length) return 1;
  EStreamBuffer buffer;
  if (length != 0) buffer.Write(bytes.data(), static_cast<uint32_t>(length));
  EDescription document;
  const std::uintptr_t loaded = EDescription::EStreamXMLString::LoadXML(&document, &buffer, 0, 0);
  // After a syntax error the tree holds what was read around it: no document.
  if (loaded != EDescription::EStreamXMLString::kLoadOK) return 1;
  return filter.ApplyDescription(document);
}
