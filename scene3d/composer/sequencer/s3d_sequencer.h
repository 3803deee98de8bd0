// The base of the keyframed tracks: the keyframe list, the interpolation mode, the track
// element of scene files, and the factory by parameter type. A track is itself a Parameter
// whose values are its default (index -1) and its keyframe values.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/parameter/s3d_parameter.h"

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

class S3DSceneComposer::Sequencer : public S3DSceneComposer::Parameter {
  BSL_DECLARE_RUNTIME_CLASS(Sequencer)

 public:
  enum Interpolation : int32_t {
    interpolationSignal = 0,
    interpolationSelector = 1,
    interpolationLinear = 2,
    interpolationSpline = 3,
    interpolationBezier = 4,
  };
  enum KeyFrameFlag : uint32_t { flagCorner = 0x1 };

  struct KeyFrame {
    int32_t frame = 0;
    uint32_t flags = 0;
    float in_speed = 0;
    float out_speed = 0;
  };

  explicit Sequencer(int32_t interpolation) : interpolation_(interpolation) {}

  int32_t GetInterpolation() const { return interpolation_; }
  void SetInterpolation(int32_t mode) { interpolation_ = mode; }

  const wchar_t *GetScriptClassName() const override;

  virtual bool GetKeyFrame(int64_t index, KeyFrame &out) const;
  virtual bool SetKeyFrame(int64_t index, const KeyFrame &keyframe);
  virtual uint32_t GetKeyFrameCount() const;
  virtual void InsertKeyFrame(int64_t index, const KeyFrame &keyframe);
  virtual void RemoveKeyFrame(int64_t index);
  virtual void UpdateAllFrameValues();
  // One ordering pass; true when anything moved. Callers needing a full sort repeat it.
  virtual bool NormalizeKeyFrameOrder();
  virtual void SwapKeyFrame(int64_t a, int64_t b);
  virtual uint32_t ReadXML(const SSystem::SXMLDocument &element, int32_t type);
  virtual uint32_t ReadSequenceXML(const SSystem::SXMLDocument &element, int32_t type);
  virtual uint32_t WriteXML(SSystem::SXMLDocument &element, int32_t type, bool withFrameTable);
  virtual uint32_t WriteSequenceXML(SSystem::SXMLDocument &element, int32_t type);
  virtual Matrix3 GetFrameMatrix(double frame);
  virtual Vector3 GetFrameVector(double frame);
  virtual double GetFrameScalar(double frame);
  virtual int32_t GetFrameInteger(double frame);
  virtual bool GetFrameBoolean(double frame);
  // The text for the frame; the playback mode (0 continuous, 1 the frame again, 2 a jump, 3
  // frame 0 anew) decides what a signal track delivers.
  virtual const wchar_t *GetFrameCommand(int32_t mode, double frame);
  virtual PoseValue GetFramePose(double frame);
  virtual uint32_t GetFrameValue(void *buffer, uint32_t size, double frame);
  virtual uint32_t PrepareFrameTable(int32_t firstFrame, int64_t count);
  virtual uint32_t SetFrameMatrix(int32_t frame, const Matrix3 &value);
  virtual uint32_t SetFrameVector(int32_t frame, const Vector3 &value);
  virtual uint32_t SetFrameScalar(int32_t frame, double value);
  virtual Sequencer *Duplicate() const = 0;
  virtual void BindOwnerResources(BSLObject *owner);
  virtual uint32_t CollectSequenceFlags(int32_t frame, BSLObject *owner, uint32_t request);

  // Sorts completely: repeats the ordering pass while it moves anything.
  void SortKeyFrames();

  // The eased progress between two keyframes at frame f (1 when the segment has no length).
  static double EaseProgress(const KeyFrame &a, const KeyFrame &b, double f);

 protected:
  Sequencer(const Sequencer &other) = default;
  // Whether "bezier" keeps three value slots a keyframe (value, handles); only the vector
  // track does, the others keep the value at the keyframe's index in every mode.
  virtual bool HasBezierSlots() const { return false; }

  int32_t interpolation_;
  std::vector<KeyFrame> keyframes_;
};

}  // namespace MovenaGL
