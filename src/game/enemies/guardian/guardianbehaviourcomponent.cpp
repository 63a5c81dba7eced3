/*
 * Turns the guardian's level properties into the context its actions share, then completes that
 * context in two later callbacks. The constructor fills a local context and hands it to StartBoss;
 * from then on the code here reaches it only through behaviour->context. The arena bounds can't be
 * set that early, because they come from other objects of the level, so OnWorldBuildComplete looks
 * these up by the names the constructor stored.
 */
#include "game/enemies/guardian/guardianbehaviourcomponent.h"

#include <utility>
#include <vector>

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/enemies/common/bosstoolkit.h"
#include "game/enemies/common/enemyproperties.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/valueparsing/grammars.h"
#include "game/world/worldinfo.h"

namespace vantorq {

GuardianBehaviourComponent::GuardianBehaviourComponent(const ComponentCreationData& data)
    : BossBehaviourComponent(data),
      ClassIdOverwriteBase<GuardianBehaviourComponent, BaseMovementComponent>(this) {
  const enemy::PropertyReader read(data);
  enemy::guardian::ContextData c;
  enemy::FillObjectPart(data, "vantorq::GuardianBehaviourComponent::GuardianBehaviourComponent", c);
  c.wakeupAnimation = read.Text("wakeupAnimation");
  c.moveAnimation = read.Text("moveAnimation");
  c.plasmaAttackAnimation = read.Text("plasmaAttackAnimation");
  c.rocketAttackAnimation = read.Text("rocketAttackAnimation");
  c.jumpAnimation = read.Text("jumpAnimation");
  c.fallAnimation = read.Text("fallAnimation");
  c.stompAnimation = read.Text("stompAnimation");
  c.indicatorInterval = read.Number("indicatorInterval");
  c.indicatorDuration = read.Number("indicatorDuration");
  c.floatHeight = read.Number("floatHeight");
  c.floatTime = read.Number("floatTime");
  c.jumpTargetObject = read.Object("jumpTargetObject");
  c.jumpDmgObject = read.Object("jumpDmgObject");
  c.swordSlashAnimation = read.Text("swordSlashAnimation");
  c.spawnerAnimation = read.Text("spawnerAnimation");
  c.spawnerEvent = read.Text("spawnerEvent");
  c.spawnerObject = read.Object("spawnerObject");
  c.spawnerIndicatorObject = read.Object("spawnerIndicatorObject");
  c.swordSpawnerAnimation = read.Text("swordSpawnerAnimation");
  c.swordSpawnerEvent = read.Text("swordSpawnerEvent");
  c.swordSpawnerObject = read.Object("swordSpawnerObject");
  c.swordSpawnerSpawnBone = read.Text("swordSpawnerSpawnBone");
  c.rocketStormAnimation = read.Text("rocketStormAnimation");
  c.rocketStormEvent = read.Text("rocketStormEvent");
  c.rocketStormSpawnDelay = read.Number("rocketStormSpawnDelay");
  c.rocketStormHeigth = read.Number("rocketStormHeigth");
  c.rocketStormWidth = read.Number("rocketStormWidth");
  c.rocketStormRocketCount = read.Get<std::int32_t>("rocketStormRocketCount");
  c.rocketStormDirectionVariance = read.Number("rocketStormDirectionVariance");
  c.rocketStormObject = read.Object("rocketStormObject");
  c.rocketStormSpawnSpeed = read.Number("rocketStormSpawnSpeed");
  c.winAnimation = read.Text("winAnimation");
  c.deathAnimation = read.Text("deathAnimation");
  c.phaseChangeAnimation = read.Text("phaseChangeAnimation");
  c.boundaryDoorObjectName = read.Text("boundaryDoorObjectName");
  c.killObjectList = read.Get<std::vector<std::string>>("killObjectList");
  c.moveSpeed = read.Number("moveSpeed");
  c.introZoom = read.Number("introZoom");
  c.introZoomDuration = read.Number("introZoomDuration");
  c.intoCameraTargetSpeed = read.Number("intoCameraTargetSpeed");
  c.phaseBorders = read.Get<std::vector<float>>("phaseBorders");
  // PhaseFromLost needs a first border of 0, and the assignment above has replaced the default
  // that held one. Level data therefore lists only the later borders: 0.3 and 0.6 become 0, 0.3,
  // 0.6, so a lost share of 0.45 gives phase 1 and 0.7 gives phase 2. A 0 in the level data as
  // well would shift each later phase up by one.
  c.phaseBorders.insert(c.phaseBorders.begin(), 0.0f);
  // Only the names are kept here; they stay out of the context because no action needs them.
  leftAreaBoundaryObject = read.Text("leftAreaBoundaryObject");
  rightAreaBoundaryObject = read.Text("rightAreaBoundaryObject");
  // The context is moved from here, so every property must be read before this call.
  StartBoss(std::move(c));
}

void GuardianBehaviourComponent::OnComponentsCreated() {
  enemy::SendDirection(behaviour->context, ObjectDirection::Left);
}

void GuardianBehaviourComponent::OnWorldBuildComplete() {
  enemy::guardian::ContextData& c = behaviour->context;
  GameObject* left =
      enemy::boss::FindArenaBoundary(*c.gameObjectList, leftAreaBoundaryObject, "left");
  GameObject* right =
      enemy::boss::FindArenaBoundary(*c.gameObjectList, rightAreaBoundaryObject, "right");
  // Both objects are needed: if just one is found, its position is ignored too.
  if (left != nullptr && right != nullptr) {
    // A swap exchanges whole points, so the floor line, leftBound.y, comes from whichever object
    // is further left.
    c.leftBound = enemy::WorldPosition(left);
    c.rightBound = enemy::WorldPosition(right);
    // Bound objects placed the wrong way round still make an arena.
    if (c.leftBound.x > c.rightBound.x) std::swap(c.leftBound, c.rightBound);
  } else {
    VANTORQ_LOG_WARN("guardian is unrestricted");
    // Without bounds the arena spans the level's length, and its floor line lies at y = 0.
    c.leftBound = {0.0f, 0.0f};
    c.rightBound = {static_cast<float>(c.core->GetWorldInfo().levelLength), 0.0f};
  }
}

}  // namespace vantorq
