// An open file of the Sorvath runtime: a byte stream with a position. Closing is dropping the
// last reference (or Close, which says whether what was written was kept).
#pragma once

#include <cstdint>

#include "sorvath/objects/object.h"
#include "sorvath/text/l_string.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace Sorvath {

class LDirectory;

class LPureFile : public Object {
 public:
  // The File class's mode flags.
  enum OpenMode : uint32_t {
    modePermissionMask = 0x1ff,
    modeRead = 0x1000,
    modeWrite = 0x2000,
    modeReadWrite = 0x3000,
    modeStreamingFlag = 0x4000,
    modeCreateFlag = 0x8000,
    modeCreateDirsFlag = 0x10000,
    modeCreate = 0x1a000,
  };

  ~LPureFile() override;
  // Bytes read, 0 at the end of the data (and when the read fails).
  virtual uint64_t Read(void *buf, uint64_t bytes);
  virtual uint64_t Write(const void *buf, uint64_t bytes);
  virtual void Flush() {}
  // Ends one holder's writes on a file that replaces its target only when it closes: what was
  // written so far is kept, false when it could not be (the target then keeps its previous
  // bytes). While others still hold the file (`stillHeld`) it stays open for their writes,
  // kept in turn when the last of them lets go. Other files keep their bytes as they are
  // written and answer true.
  virtual bool Close(bool stillHeld) {
    (void)stillHeld;
    return true;
  }
  virtual void Seek(int64_t pos);
  virtual void Skip(int64_t bytes);
  virtual bool IsSeekable() const { return GetLength() >= 0; }
  virtual int64_t GetPosition() const { return 0; }
  // Negative when the length is not known (a stream).
  virtual int64_t GetLength() const { return -1; }
  // Cuts (or extends) the file at the current position.
  virtual void Truncate() {}
  virtual LString GetFilePath() const { return LString(); }
  // The directory that opened the file, not owned; may be null.
  virtual LDirectory *GetDirectory() const { return nullptr; }

  // Reads the whole content into `out`. False, with `out` untouched, when it cannot be read or
  // holds more than `maxBytes` bytes.
  virtual bool ReadAll(LArrayBufStorage &out, uint64_t maxBytes);
  // The path of the open file as the file system names it; may be empty.
  virtual LString GetFullPath() const { return GetFilePath(); }
};

}  // namespace Sorvath
