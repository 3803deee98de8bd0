// The two floats of a Vector2D wherever they live: the first 8 bytes of a typed-array view
// (any element class), or members x and y of another script object.
#pragma once

#include <cstdint>

namespace Calmeth {

class CMContext;
class CMObject;

struct Vector2DValue {
  float x = 0.0f;
  float y = 0.0f;
};

// Reads the vector that value designates. False for null, and for a view that has no data or
// fewer than 8 bytes (taken as a missing vector).
bool ReadVector2D(CMContext *ctx, CMObject *value, Vector2DValue &out);
// Writes the vector into the view's bytes or the members by name. False for a view too short.
bool WriteVector2D(CMContext *ctx, CMObject *value, const Vector2DValue &v);
// A new Vector2D made by its class with no arguments, holding v.
CMObject *NewVector2D(CMContext *ctx, const Vector2DValue &v);

}  // namespace Calmeth
