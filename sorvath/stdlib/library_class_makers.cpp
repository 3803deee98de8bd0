// Installs the standard library's class makers into the machine's library-class table, so every
// machine declares them.
#include "sorvath/stdlib/console/l_console_class.h"
#include "sorvath/stdlib/file/l_file_class.h"
#include "sorvath/stdlib/machine/l_sorvath_class.h"
#include "sorvath/stdlib/math/l_math_class.h"
#include "sorvath/stdlib/stream/l_output_stream_class.h"
#include "sorvath/stdlib/time/l_clock_class.h"
#include "sorvath/stdlib/time/l_date_time_structure.h"
#include "sorvath/vm/library_classes.h"

namespace Sorvath {

namespace {

// Each instantiation is a plain function with the signature the table takes. The new object is
// returned as a bare pointer, so it is the caller's to own.
template <typename T>
LClass *Make(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name) {
  return new T(vm, parent, cls, name);
}

// The constructor of the static object below fills the table during static initialisation. A new
// library class needs its line here. Nothing refers to the object by name, so a linker that takes
// this from a static library must be told to keep it.
struct InstallLibraryClasses {
  InstallLibraryClasses() {
    SetLibraryClassMaker(U"Console", &Make<LConsoleClass>);
    SetLibraryClassMaker(U"DateTime", &Make<LDateTimeStructure>);
    SetLibraryClassMaker(U"Clock", &Make<LClockClass>);
    SetLibraryClassMaker(U"Math", &Make<LMathClass>);
    SetLibraryClassMaker(U"File", &Make<LFileClass>);
    SetLibraryClassMaker(U"OutputStream", &Make<LOutputStreamClass>);
    SetLibraryClassMaker(U"Sorvath", &Make<LSorvathClass>);
  }
} g_installLibraryClasses;

}  // namespace

}  // namespace Sorvath
