// The summary slot of the plug-in table.
#include "host/plugin_instance.h"

namespace PDRuxalTez {

int PluginCopySummaryJson(pd_plugin_instance *handle, char *buffer, std::size_t size) {
  (void)handle;
  (void)buffer;
  (void)size;
  return -1;
}

}  // namespace PDRuxalTez
