#pragma once
// Enumerations that entity definitions name by text. Their name tables are in
// game/valueparsing/enumtables.h.

#include <cstdint>

// The outline of a level object (TMXObjectShapeType) comes with the map records.
#include "util/tmxloader/tmxtypes.h"
// The easing equations (TweenEquation) belong to the tweens.
#include "common/tween/tweenequation.h"

namespace vantorq {

enum class ObjectDirection : std::int32_t { Neutral = 0, Left = -1, Right = 1 };

enum class TriggerScope : std::int32_t {
  Self = 0,
  User = 1,
  Visible = 2,
  Active = 3,
  Global = 4,
  System = 5,
};

enum class TriggerExecuteOn : std::int32_t { Contact = 0, Use = 1, Pressed = 2, Custom = 3 };

enum class EntitySpawnerLocationChooseType : std::int32_t {
  Internal = 0,
  ExternalGround = 1,
  ExternalAir = 2,
  External = 3,
};

enum class PathFollowMode : std::int32_t {
  None = 0,
  Forward = 1,
  ForwardLoop = 2,
  ForwardBackwards = 3,
};

enum class MagicParticlesEmitterLoopMode : std::int32_t {
  NoLoop = 0,
  Loop = 1,
  EditorLoop = 2,
  Infinite = 3,
};

enum class MagicParticlesEmitterTransformMode : std::int32_t { World = 0, Local = 1 };

namespace physics {
enum class PhysicsBodyCreatorType : std::int32_t {
  Empty = 0,
  Actor = 1,
  Enemy = 2,
  PolygonBody = 3,
  CircleBody = 4,
  Actor2 = 5,
  ByObjectShape = 6,
};
}  // namespace physics

}  // namespace vantorq
