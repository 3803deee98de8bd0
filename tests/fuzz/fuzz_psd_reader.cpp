// fuzz-libs: ruxal_movenagl
// The PSD reader over arbitrary bytes: the header, every layer record and its pixels, the
// merged image, then the layered composition's import of the same document.
#include <cstddef>
#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/psd/mgl_image_composition.h"
#include "common/movenagl/psd/psd_file_reader.h"
#include "system/file/s_smart_buffer.h"
#include "tests/fuzz/fuzz_quiet_log.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SSystem::SSmartBuffer file;
  file.Write(data, size);
  file.Seek(0, SSystem::SeekBegin);
  {
    PSD::FileReader reader;
    if (reader.Open(&file, false) == 0) {
      for (uint32_t i = 0; i < reader.GetLayerCount(); ++i) {
        PSD::LayerInfo info;
        reader.GetLayerInfo(info, i);
        MovenaGL::MGLImage layer;
        reader.ReadLayerImage(&layer, i, nullptr);
      }
      MovenaGL::MGLImage merged;
      reader.ReadMergedImage(&merged, nullptr);
    }
  }
  file.Seek(0, SSystem::SeekBegin);
  MovenaGL::MGLImageComposition composition;
  if (composition.ReadPSDFile(&file) == 0) {
    for (MovenaGL::MGLImageComposition::Layer *layer : composition.topLevel) layer->GetTotalLayerCount();
  }
  return 0;
}
