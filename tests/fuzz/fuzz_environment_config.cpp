// fuzz-libs: ruxal_system ruxal_base ruxal_sdl3
// The environment's configuration reader: every section reader, the typed attribute reads,
// environment-string expansion and value paths, over the input read as an XML configuration
// document (first byte even) or over configuration trees built from the input (odd). Without
// registered roots every file request stays refused, so nothing is written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "system/environment/s_environment.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

// A byte modulo the list's length picks the name: with 14 entries, byte 16 gives index 2,
// "save_dir". ID_X is also the id that both modes look up afterwards.
const wchar_t *const kTags[] = {L"script", L"lindrel", L"save_dir", L"file", L"archive",
                                L"display", L"vm", L"update", L"requirement", L"text",
                                L"downloaded", L"other", L"ID_X", L""};
const wchar_t *const kAttributes[] = {
    L"path", L"accept_other_dir", L"caption", L"jit_compiler", L"jit_boundary", L"max_heap_block",
    L"heap_size", L"init_stack_size", L"version", L"url", L"cmd", L"auto_check", L"no_confirm",
    L"must_update", L"memory", L"cpu_features", L"dynamic_env", L"id", L"fragment",
    L"fragment_cache", L"key", L"default_dir", L"load_dynamic", L"encrypt32", L"download",
    L"display_name", L"updatable", L"crc", L"size"};
// Counts the document itself, so elements nest at most 63 deep. At the limit an add step does
// nothing and leaves its tag byte to be read as the next operation.
constexpr size_t kMaxDepth = 64;

// Hands out the input byte by byte. Past the end Byte gives 0 and does not advance, so callers
// need no length checks of their own.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::wstring Text() {
    // The length byte gives 0 to 23 characters, so 30 asks for 6; the text is shorter if the input
    // runs out first.
    const size_t n = Byte() % 24;
    std::wstring text;
    for (size_t i = 0; i < n && !Empty(); ++i) {
      // 0xC1 becomes 0x41, "A", and 0xF0 becomes the surrogate 0xD8F0. A byte of 0 or 0x80 gives a
      // NUL, at which callers passing c_str() see the text end.
      const uint8_t b = Byte();
      // Mostly ASCII, sometimes a unit above it (surrogates included).
      text += b < 0xF0 ? static_cast<wchar_t>(b & 0x7F) : static_cast<wchar_t>(0xD800 + b);
    }
    return text;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::QuietLog();
  if (size == 0 || size > (1u << 16)) return 0;
  if ((data[0] & 1) == 0) {
    SSystem::SEnvironment environment;
    environment.SetEnvironmentString(L"CURRENT", L"storage://game");
    std::vector<uint8_t> bytes(data + 1, data + size);
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    SSystem::SParserErrorInterface silent;
    // The result is not looked at, so the lookups below run even after a document that did not
    // load.
    environment.LoadConfiguration(&file, &silent);
    SSystem::SString value;
    environment.GetEnvironmentString(value, L"script\\src");
    environment.GetText(L"ID_X", L"default");
    return 0;
  }
  Input input(data + 1, size - 1);
  SSystem::SXMLDocument document;
  // The path from the document down to the element being filled. The document at the bottom is
  // never popped, so back() is valid on every round.
  std::vector<SSystem::SXMLDocument *> open{&document};
  std::vector<std::wstring> strings;
  // Each round takes at least the operation byte, so the loop ends.
  while (!input.Empty()) {
    const uint8_t op = input.Byte();
    SSystem::SXMLDocument *top = open.back();
    switch (op % 6) {
      case 0:
        if (open.size() < kMaxDepth) open.push_back(top->AddElement(kTags[input.Byte() % std::size(kTags)]));
        break;
      case 1:
        if (open.size() > 1) open.pop_back();
        break;
      case 2: {
        const wchar_t *name = kAttributes[input.Byte() % std::size(kAttributes)];
        top->SetAttrString(name, input.Text().c_str());
        break;
      }
      case 3:
        top->AddTextElement(input.Text().c_str());
        break;
      // Remainders 4 and 5 both land here, which makes strings twice as likely as any other step.
      default:
        strings.push_back(input.Text());
        break;
    }
  }
  SSystem::SEnvironment environment;
  environment.SetEnvironmentString(L"CURRENT", L"storage://game");
  // Strings are taken in pairs as name and value, before the configuration is read. With five
  // strings, 0 and 1 then 2 and 3 are set, and the last is only expanded below.
  for (size_t i = 0; i + 1 < strings.size(); i += 2) {
    environment.SetEnvironmentString(strings[i].c_str(), strings[i + 1].c_str());
  }
  environment.ReadConfiguration(document);
  SSystem::SString value;
  environment.GetEnvironmentString(value, L"script\\text\\ID_X");
  environment.GetText(L"ID_X", L"default");
  // Every string is expanded, including those that became names and values, so a text can refer to
  // a variable set from the same input.
  for (const std::wstring &text : strings) {
    SSystem::SString expanded(text.c_str());
    environment.ExpandEnvironmentStrings(expanded);
  }
  SSystem::SStringArray files;
  environment.EnumerateFiles(files, L"*.*");
  return 0;
}
