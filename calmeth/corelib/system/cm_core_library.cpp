#include "calmeth/corelib/system/cm_core_library.h"

#include <string_view>

#include "calmeth/corelib/thread/cm_runnable_class.h"
#include "calmeth/corelib/thread/cm_thread_class.h"
#include "calmeth/corelib/system/cm_console_class.h"
#include "calmeth/corelib/system/cm_math_class.h"
#include "calmeth/corelib/system/cm_system_class.h"
#include "calmeth/corelib/text/cm_string_parser_class.h"
#include "calmeth/corelib/text/cm_usage_matcher_class.h"

namespace Calmeth {

CMClass *NewLibraryClass(CMClass *metaClass, const wchar_t *name) {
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
