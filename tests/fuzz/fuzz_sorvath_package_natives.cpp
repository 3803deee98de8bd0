// fuzz-libs: ruxal_sorvath_runner $<LINK_LIBRARY:WHOLE_ARCHIVE,ruxal_sorvath_bindings>
// The engine package's image, painting, composition, material, device and environment
// natives called with argument slots from the input (null, wrong classes, short pointers,
// extreme counts, NaN); the input format is the driver's (tests/bindings/sorvath/image/package_native_driver.h).
// Among them the scene compositions', common items', cameras' and lights' natives: a camera
// and a light that their constructors make stand as this.
#include <cstddef>
#include <cstdint>

#include "tests/bindings/sorvath/image/package_native_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 12) return 0;
  static sorvath_image_test::PackageNativeDriver *driver = new sorvath_image_test::PackageNativeDriver();
  driver->Run(data, size);
  return 0;
}
