// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Binary pose files: the bytes read as a pose, the pose written, the written file read into a
// second pose, which must hold as many entries in every table, and written again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene3d/model/pose/s3d_model_pose.h"
#include "system/file/s_file_interface.h"
#include "system/thread/system_locks.h"

namespace {

class ByteFile : public SSystem::SFileInterface {
 public:
  explicit ByteFile(std::vector<uint8_t> &bytes) : bytes_(bytes) {}
  SSystem::SFileInterface *Duplicate() override {
    auto *copy = new ByteFile(bytes_);
    copy->position_ = position_;
    return copy;
  }
  uint64_t Read(void *buffer, uint64_t count) override {
    if (position_ >= bytes_.size()) return 0;
    const uint64_t n = std::min<uint64_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  uint64_t Write(const void *buffer, uint64_t count) override {
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    if (count > 0) std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    return count;
  }
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return bytes_.size(); }
  uint64_t Seek(int64_t offset, int32_t origin) override {
    const int64_t base = origin == SSystem::SeekCurrent ? static_cast<int64_t>(position_)
                         : origin == SSystem::SeekEnd   ? static_cast<int64_t>(bytes_.size())
                                                        : 0;
    position_ = static_cast<uint64_t>(std::max<int64_t>(0, base + offset));
    return position_;
  }
  uint64_t GetPosition() override { return position_; }
  int32_t SetEndOfFile() override {
    bytes_.resize(position_);
    return 0;
  }

 private:
  std::vector<uint8_t> &bytes_;
  uint64_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  std::vector<uint8_t> input(data, data + size);
  ByteFile in(input);
  MovenaGL::S3DModelPose pose;
  if (pose.ReadFile(&in) != 0) return 0;
  std::vector<uint8_t> written;
  ByteFile out(written);
  if (pose.WriteFile(&out) != 0) __builtin_trap();
  ByteFile back(written);
  MovenaGL::S3DModelPose again;
  if (again.ReadFile(&back) != 0) __builtin_trap();
  if (again.animationTable.GetCount() != pose.animationTable.GetCount() ||
      again.morphingTable.GetCount() != pose.morphingTable.GetCount() ||
      again.meshSelectorTable.GetCount() != pose.meshSelectorTable.GetCount() ||
      again.materialSelectorTable.GetCount() != pose.materialSelectorTable.GetCount()) {
    __builtin_trap();
  }
  std::vector<uint8_t> rewritten;
  ByteFile last(rewritten);
  again.WriteFile(&last);
  return 0;
}
