/*
 * Makes the class object for a library class name. A maker registered under that name is asked
 * first, then the built-in names are tried, and any other name gets a plain CMClass. The makers
 * sit in one table for the whole process, guarded by its lock.
 */
#include "calmeth/corelib/system/cm_core_library.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "calmeth/corelib/thread/cm_runnable_class.h"
#include "calmeth/corelib/thread/cm_thread_class.h"
#include "calmeth/corelib/system/cm_console_class.h"
#include "calmeth/corelib/system/cm_math_class.h"
#include "calmeth/corelib/system/cm_system_class.h"
#include "calmeth/corelib/text/cm_string_parser_class.h"
#include "calmeth/corelib/text/cm_usage_matcher_class.h"

namespace Calmeth {

namespace {

// Filled once at start-up, read by every machine's set-up, possibly on several threads.
struct MakerTable {
  std::mutex lock;
  std::map<std::wstring, CMLibraryClassMaker, std::less<>> makers;
};

// Built on the first call, so registering works even during static initialisation.
MakerTable &Makers() {
  static MakerTable table;
  return table;
}

}  // namespace

void RegisterLibraryClassMaker(const wchar_t *name, CMLibraryClassMaker maker) {
  if (name == nullptr) return;
  MakerTable &table = Makers();
  std::lock_guard<std::mutex> hold(table.lock);
  // A null maker removes the entry; any other replaces the one registered before.
  if (maker == nullptr) {
    table.makers.erase(std::wstring(name));
  } else {
    table.makers[std::wstring(name)] = maker;
  }
}

CMLibraryClassMaker FindLibraryClassMaker(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  MakerTable &table = Makers();
  std::lock_guard<std::mutex> hold(table.lock);
  // The transparent std::less<> lets a view be looked up without building a std::wstring.
  auto found = table.makers.find(std::wstring_view(name));
  return found != table.makers.end() ? found->second : nullptr;
}

CMClass *NewLibraryClass(CMClass *metaClass, const wchar_t *name) {
  // The lock is already released when the maker runs, so a maker may use the table itself. One
  // that returns null falls through to the built-in names.
  if (CMLibraryClassMaker maker = FindLibraryClassMaker(name)) {
    if (CMClass *made = maker(metaClass, name)) return made;
  }
  const std::wstring_view text(name != nullptr ? name : L"");
  if (text == L"StringParser") return new CMStringParserClass(metaClass, name);
  if (text == L"UsageMatcher") return new CMUsageMatcherClass(metaClass, name);
  if (text == L"System") return new CMSystemClass(metaClass, name);
  if (text == L"Console") return new CMConsoleClass(metaClass, name);
  if (text == L"Math") return new CMMathClass(metaClass, name);
  if (text == L"Runnable") return new CMRunnableClass(metaClass, name);
  if (text == L"Thread") return new CMThreadClass(metaClass, name);
  return new CMClass(metaClass, name);
}

}  // namespace Calmeth
