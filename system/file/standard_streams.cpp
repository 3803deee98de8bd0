#include "system/file/standard_streams.h"

#include "system/file/s_file.h"
#include "system/string/text_encoding.h"

namespace SSystem {

SSyncBufferedFile StandardOutput;
SSyncBufferedFile StandardInput;

void OpenStandardStreams() {
  // The file is attached whether or not the open succeeded: a closed file reads and writes
  // nothing.
  auto *output = new SFile;
  output->Open(L"<stdout>", OpenWrite);
  StandardOutput.AttachFile(output, true);
  auto *input = new SFile;
  input->Open(L"<stdin>", OpenRead);
  StandardInput.AttachFile(input, true);
  StandardOutput.SetTextEncoding(kEncodingShiftJIS);
  StandardInput.SetTextEncoding(kEncodingShiftJIS);
  // Console input is text: an end-of-file byte ends a read.
  StandardInput.SetTextMode(true);
}

void CloseStandardStreams() {
  StandardInput.DetachFile();
  StandardOutput.DetachFile();
}

}  // namespace SSystem
