/*
 * Turns the level's properties for the quarrow into its ContextData and starts the boss with them.
 * The constructor fills a local context, refuses a break distance the tracking cannot divide by,
 * and hands the context over to StartBoss. The arena's boundaries take two steps: the constructor
 * keeps only their names, and OnWorldBuildComplete looks the objects up and puts them under watch
 * in the running context.
 */
#include "game/enemies/quarrow/quarrowbehaviourcomponent.h"

#include <cmath>
#include <limits>
#include <utility>

#include "game/enemies/common/bosstoolkit.h"
#include "game/enemies/common/enemyproperties.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/valueparsing/grammars.h"

namespace vantorq {

QuarrowBehaviourComponent::QuarrowBehaviourComponent(const ComponentCreationData& data)
    : BossBehaviourComponent(data),
      ClassIdOverwriteBase<QuarrowBehaviourComponent, BaseMovementComponent>(this) {
  const enemy::PropertyReader read(data);
  enemy::quarrow::ContextData c;
  enemy::FillObjectPart(data, "vantorq::QuarrowBehaviourComponent::QuarrowBehaviourComponent", c);
  c.moveSpeed = read.Number("moveSpeed");
  c.acceleration = read.Number("acceleration");
  c.breakDistance = read.Number("breakDistance");
  // The slow-down zone's ratio, min(dist, breakDistance) / breakDistance, is
  // NaN for 0, NaN and minus infinity: the boss would move to NaN. A negative
  // distance has no zone (the ratio is 1), plus infinity a boss that stands.
  if (c.breakDistance == 0.0f || std::isnan(c.breakDistance) ||
      c.breakDistance == -std::numeric_limits<float>::infinity()) {
    read.Refuse("breakDistance", "object '" + data.gameObject->GetName() +
                                     "' needs a distance that is not 0, NaN or -inf");
  }
  c.followOffset = read.Get<glm::vec2>("followOffset");
  c.wakeupAnimation = read.Text("wakeupAnimation");
  c.winAnimation = read.Text("winAnimation");
  c.deathAnimation = read.Text("deathAnimation");
  c.intoCameraTargetSpeed = read.Number("intoCameraTargetSpeed");
  c.introZoom = read.Number("introZoom");
  c.introZoomDuration = read.Number("introZoomDuration");
  c.activateOnWakeupObjects = read.Names("activateOnWakeupObjects");
  c.attackAnimations = read.Names("attackAnimations");
  c.deathBodyRestitution = read.Number("deathBodyRestitution");
  c.deathBodyFriction = read.Number("deathBodyFriction");
  c.deathBodyLinearDamping = read.Number("deathBodyLinearDamping");
  c.deathBodyAngularDamping = read.Number("deathBodyAngularDamping");
  c.deathBodyGravityScale = read.Number("deathBodyGravityScale");
  c.deathBodyRotationSpeed = read.Number("deathBodyRotationSpeed");
  // The context is moved from here, so every setting has to be in c before this call; later
  // changes go through behaviour->context.
  StartBoss(std::move(c));
  // Only the names are kept, because the level's objects can be looked up only once the world is
  // built.
  leftAreaBoundaryObject = read.Text("leftAreaBoundaryObject");
  rightAreaBoundaryObject = read.Text("rightAreaBoundaryObject");
}

// Until this has run both boundaries are empty, and TrackGoal clamps the boss's goal only when it
// is given both.
void QuarrowBehaviourComponent::OnWorldBuildComplete() {
  enemy::quarrow::ContextData& c = behaviour->context;
  c.leftBoundary.Watch(
      enemy::boss::FindArenaBoundary(*c.gameObjectList, leftAreaBoundaryObject, "left"));
  c.rightBoundary.Watch(
      enemy::boss::FindArenaBoundary(*c.gameObjectList, rightAreaBoundaryObject, "right"));
}

}  // namespace vantorq
