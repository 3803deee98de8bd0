// "SSystem::Socket": a file object whose file is an IPv4 socket (file reads receive, writes
// send). A saved heap holds no connection: a loaded object holds no socket.
#pragma once

#include "vm/natives/files/file_object.h"

namespace BVSMovena2 {

class SocketObject : public FileObject {
  BSL_DECLARE_RUNTIME_CLASS(SocketObject)

 public:
  SocketObject();
  const wchar_t *GetTypeName() const override;
};

}  // namespace BVSMovena2
