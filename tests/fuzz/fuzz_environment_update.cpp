// fuzz-libs: ruxal_media ruxal_system ruxal_base ruxal_sdl3
// The environment's update and game-file preparation on downloaded data: the first part is the
// configuration, the others are files under three URL roots held in memory ("net://", whose
// files count as downloads, "game://" and "save://"): the version list, file descriptions,
// "downloaded.xml", the dynamic environment, the setup log and the files themselves. The head
// answers the questions and picks the dynamic archive to load. Nothing reaches the disk or the
// network: without host folders every native path is refused.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/media_services.h"
#include "system/environment/s_environment.h"
#include "system/file/s_file_opener.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/platform/message_box.h"
#include "system/platform/open_url.h"
#include "system/string/s_parser_error_interface.h"
#include "system/update/version_condition_hooks.h"
#include "tests/fuzz/fuzz_memory_folder.h"
#include "tests/fuzz/fuzz_parts.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

struct Roots {
  fuzz::MemoryFolder *net = new fuzz::MemoryFolder();
  fuzz::MemoryFolder *game = new fuzz::MemoryFolder();
  fuzz::MemoryFolder *save = new fuzz::MemoryFolder();
};

// The URL table owns its openers for the life of the process.
Roots &GetRoots() {
  static Roots roots = [] {
    Roots r;
    SSystem::SVirtualURLOpener &urls = SSystem::GetVirtualURLOpener();
    urls.AddRoot(L"net://", r.net, 1);
    urls.AddRoot(L"game://", r.game);
    urls.AddRoot(L"save://", r.save);
    return r;
  }();
  return roots;
}

struct File {
  fuzz::MemoryFolder *Roots::*root;
  const char16_t *name;
};
const File kFiles[] = {
    {&Roots::net, u"versions.xml"}, {&Roots::net, u"data.xml"},       {&Roots::net, u"data.kva"},
    {&Roots::net, u"voice.xml"},    {&Roots::net, u"voice.kva"},      {&Roots::game, u"extra.kva"},
    {&Roots::game, u"a.txt"},       {&Roots::save, u"downloaded.xml"}, {&Roots::save, u"dynamic.xml"},
    {&Roots::save, u"setup.xml"},   {&Roots::save, u"data.kva"},      {&Roots::save, u"files/a.txt"}};

const wchar_t *const kDynamicIds[] = {L"extra", L"voice", L"data", L""};

// Answers from the head's bits; cancels after a number of status reports when asked to.
class Answers : public SSystem::SProgressiveUserInterface {
 public:
  explicit Answers(fuzz::Ops &ops) : ops_(ops), cancelAt_(ops.Byte()) {}
  void Create() override {}
  void Close() override {}
  void SetCaption(const wchar_t *) override {}
  void SetMessage(const wchar_t *) override {}
  void SetStatus(int64_t, int64_t) override { ++statusCalls_; }
  bool IsCanceled() override { return cancelAt_ != 0 && statusCalls_ >= cancelAt_; }
  int32_t MessageBox(const wchar_t *message, const wchar_t *, uint32_t) override {
    if (message == nullptr) __builtin_trap();
    return (ops_.Byte() & 1) != 0 ? SSystem::kMessageBoxIdOk : SSystem::kMessageBoxIdCancel;
  }

 private:
  fuzz::Ops &ops_;
  int cancelAt_;
  int statusCalls_ = 0;
};

void *CreateMachine(int64_t) { return reinterpret_cast<void *>(1); }
int32_t Holds(void *, const wchar_t *condition) { return condition != nullptr && condition[0] != L'0'; }
void DestroyMachine(void *) {}
const MovenaGL::VersionConditionHooks kConditions = {&CreateMachine, &Holds, &DestroyMachine};

void NoUrl(void *, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool once = [] {
    OLBIN::InstallArchiveServices();
    SSystem::SetOpenURLHook(&NoUrl, nullptr);
    MovenaGL::SetVersionConditionHooks(&kConditions);
    fuzz::QuietLog();
    return true;
  }();
  (void)once;
  if (size > (1u << 20)) return 0;
  Roots &roots = GetRoots();
  roots.net->Clear();
  roots.game->Clear();
  roots.save->Clear();
  SSystem::DefaultFileOpener.store(&SSystem::GetVirtualURLOpener());

  const fuzz::SplitInput input = fuzz::SplitParts(data, size, 16);
  std::vector<uint8_t> configuration;
  for (const fuzz::Part &part : input.parts) {
    if (part.tag == 0) {
      configuration.assign(part.data, part.data + part.size);
    } else {
      const File &file = kFiles[(part.tag - 1) % std::size(kFiles)];
      (roots.*file.root)->Put(file.name, part.data, part.size);
    }
  }
  fuzz::Ops ops(input.head);
  const uint8_t choices = ops.Byte();
  Answers answers(ops);
  {
    SSystem::SEnvironment environment;
    SSystem::CurrentEnvironment.store(&environment);
    SSystem::SMemoryReferenceFile file(configuration.data(), configuration.size());
    SSystem::SParserErrorInterface silent;
    environment.LoadConfiguration(&file, &silent);
    if (environment.CheckApplicationUpdate(&answers) == 0) {
      if ((choices & 1) != 0) environment.LoadDynamicArchive(kDynamicIds[(choices >> 1) % std::size(kDynamicIds)]);
      environment.PrepareGameFiles((choices & 8) != 0, &answers);
    }
    SSystem::CurrentEnvironment.store(nullptr);
  }
  SSystem::DefaultFileOpener.store(nullptr);
  return 0;
}
