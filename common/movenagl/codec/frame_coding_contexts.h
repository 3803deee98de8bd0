// Entropy contexts whose models outlive one frame: each frame attaches them to that frame's
// bit stream, and the arithmetic coders can restart their code without resetting models.
#pragma once

#include "media/mgl_huffman_decode_context.h"
#include "media/mgl_huffman_encode_context.h"
#include "media/mgl_olbin_decode_context.h"
#include "media/mgl_olbin_encode_context.h"

namespace OLBIN {

class FrameHuffmanDecodeContext : public MGLHuffmanDecodeContext {
 public:
  FrameHuffmanDecodeContext() : MGLHuffmanDecodeContext(nullptr) {}
  void Attach(MGLDecodeBitStream *stream) { bitStream_ = stream; }
};

class FrameHuffmanEncodeContext : public MGLHuffmanEncodeContext {
 public:
  FrameHuffmanEncodeContext() : MGLHuffmanEncodeContext(nullptr) {}
  void Attach(MGLEncodeBitStream *stream) { bitStream_ = stream; }
};

class FrameOLBINDecodeContext : public MGLOLBINDecodeContext {
 public:
  FrameOLBINDecodeContext() : MGLOLBINDecodeContext(nullptr) {}
  void Attach(MGLDecodeBitStream *stream) { bitStream_ = stream; }
  bool HasModels() const { return table_ != nullptr; }
  // Reads a new code register; the models go on from the previous frame.
  void RestartCode() { StartCode(); }
};

class FrameOLBINEncodeContext : public MGLOLBINEncodeContext {
 public:
  FrameOLBINEncodeContext() : MGLOLBINEncodeContext(nullptr) {}
  void Attach(MGLEncodeBitStream *stream) { bitStream_ = stream; }
  bool HasModels() const { return table_ != nullptr; }
  void RestartCode() { StartCode(); }
};

}  // namespace OLBIN
