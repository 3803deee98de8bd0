// The fuzz target's seeds and a few hostile inputs run through the target's own driver: as a
// module, as a saved state and as an object-stream body, each stepped to its bound.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/scenario_kernel_input.h"

namespace {

std::vector<uint8_t> Bytes(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

void RunBytes(const std::vector<uint8_t> &bytes) { fuzz_scenario::RunScenarioInput(bytes.data(), bytes.size()); }

// A saved kernel whose one thread waits at element ip of the module with the given command
// state, followed by that module (served as "main.xmlngl").
std::string ExtremeWait(int ip, const std::string &state, const std::string &code) {
  return "<state><threads next_thread_id='2'><thread tick='-9223372036854775807' "
         "status='execute' thread_id='1' name='main'><stack ip='" +
         std::to_string(ip) + "' ctrl='thread' module='main.xmlngl' code_nest='0'/><local_storage>" + state +
         "</local_storage></thread></threads><message sel_timeout='2147483647'/></state>"
         "<nglx_script><code>" + code + "</code></nglx_script>";
}

TEST(ScenarioFuzzSeeds, EverySeedRunsToItsBound) {
  const std::filesystem::path folder = std::filesystem::path(RUXAL_SOURCE_DIR) / "tests/fuzz/corpus/scenario_kernel";
  uint64_t seeds = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    RunBytes(bytes);
    ++seeds;
  }
  EXPECT_GT(seeds, 0u);
}

TEST(ScenarioFuzzSeeds, HostileInputsEndCleanly) {
  std::string deep;
  for (int i = 0; i < 400; ++i) deep += "<if cond='1'>";
  std::string manyThreads = "<state><threads>";
  for (int i = 0; i < 1100; ++i) manyThreads += "<thread status='execute'/>";
  manyThreads += "</threads></state>";
  std::string manyItems = "<nglx_script><code><begin_selector/>";
  for (int i = 0; i < 300; ++i) manyItems += "<add_menu_item text='x'/>";
  manyItems += "<end_selector/></code></nglx_script>";
  const std::string body = "<SellundraGL::NGLKernel/>";
  std::vector<uint8_t> shortBody = {0xFF, 0xFF, 0xFF, 0x7F};  // a length past the bytes left
  shortBody.insert(shortBody.end(), body.begin(), body.end());
  for (const std::vector<uint8_t> &input :
       {Bytes("<nglx_script><code>" + deep + "<msg text='x'/></code></nglx_script>"), Bytes(manyThreads),
        Bytes(manyItems), shortBody,
        Bytes("<nglx_script><code><msg text='%(' voices='|||' char_idx='-9223372036854775808'/>"
              "<msg_window_id id='%(1/0)'/><voices src0='%'/><keep_skip flags='all'/><msg_pause index='-1'/>"
              "<end_selector/></code></nglx_script>"),
        Bytes("<state><message selector='1' scene_skip_thread='-1' enable_scene_skip='1'>"
              "<selector><menu_item/><menu_item value='x'/></selector></message></state>"),
        // Waits whose saved start and length sum past the 64-bit range.
        Bytes(ExtremeWait(0, "<msg tick_start='-9223372036854775808' tick_done_msg='9223372036854775807'/>",
                          "<msg text='x' timeout='9223372036854775807'/>")),
        Bytes(ExtremeWait(0, "<msg_sync tick_start='9223372036854775807'/>", "<msg_sync timeout='9223372036854775807'/>")),
        Bytes(ExtremeWait(2, "<end_selector tick_start='9223372036854775807' state='start'/>",
                          "<begin_selector timeout='2147483647'/><add_menu_item text='a'/><end_selector/>"))}) {
    RunBytes(input);
  }
}

}  // namespace
