// Every component class an entity definition can name, one line each. Keys
// are "@" + the class name. Add the line of a class when the class arrives.

#include "game/registry/componenttable.h"
#include "game/components/behaviour/towercomponents.h"
#include "game/components/behaviour/triggercomponent.h"
#include "game/components/fight/applyeffectcomponent.h"
#include "game/components/fight/championeffectselectorcomponent.h"
#include "game/components/fight/damagecomponents.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/fight/effectsystemcomponent.h"
#include "game/components/fight/multiweaponcomponent.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/components/fight/touchdamagecomponent.h"
#include "game/components/functions/activateactioncomponent.h"
#include "game/components/functions/entityspawnpointcomponent.h"
#include "game/components/functions/followpathcomponent.h"
#include "game/components/functions/healthbarguicomponent.h"
#include "game/components/functions/lootspawning.h"
#include "game/components/functions/merchantcomponents.h"
#include "game/components/functions/objectusecomponents.h"
#include "game/components/functions/onearmbanditcomponent.h"
#include "game/components/functions/pickupcollectorcomponent.h"
#include "game/components/functions/pickupgeneratorcomponent.h"
#include "game/components/functions/pickupmagnetcomponent.h"
#include "game/components/functions/removeonconditioncomponent.h"
#include "game/components/functions/spawncomponents.h"
#include "game/components/functions/spinerandomizercomponent.h"
#include "game/components/functions/telemetrycollectorcomponent.h"
#include "game/components/functions/teleportcomponents.h"
#include "game/components/graphics/atlasimagecomponent.h"
#include "game/components/graphics/bgimagecomponent.h"
#include "game/components/graphics/cloudcomponent.h"
#include "game/components/graphics/doorcomponent.h"
#include "game/components/graphics/hitraylinecomponent.h"
#include "game/components/graphics/parallaxbuildercomponent.h"
#include "game/components/graphics/parallaxcomponents.h"
#include "game/components/graphics/particlesystemcomponent.h"
#include "game/components/graphics/screeneffectcomponents.h"
#include "game/components/graphics/screenhandlers.h"
#include "game/components/graphics/shadowcomponent.h"
#include "game/components/graphics/shapecomponents.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/graphics/tailrendercomponent.h"
#include "game/components/graphics/takedamagevisualizationcomponent.h"
#include "game/components/graphics/useindicatorcomponent.h"
#include "game/components/misc/cameracomponents.h"
#include "game/components/misc/debugrendercomponent.h"
#include "game/components/misc/fadecomponent.h"
#include "game/components/misc/gamefeedbackcomponent.h"
#include "game/components/misc/globalsoundeventcomponent.h"
#include "game/components/misc/levelendcovercomponent.h"
#include "game/components/misc/objecthovercomponent.h"
#include "game/components/misc/soundlistenercomponent.h"
#include "game/components/misc/soundobjectcomponent.h"
#include "game/components/movement/actormovementcomponent.h"
#include "game/components/movement/gamepadaimcomponent.h"
#include "game/components/movement/mouseaimcomponent.h"
#include "game/components/physics/bodymovementeventgeneratorcomponent.h"
#include "game/components/physics/kickhomingcomponents.h"
#include "game/components/physics/knockbackawarecomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/physicscontacthandler.h"
#include "game/components/physics/spinehitboxcomponent.h"
#include "game/components/physics/wallsensoreventcomponent.h"
#include "game/components/system/damagenumbersrendercomponent.h"
#include "game/components/system/debuggameobjectrenderercomponent.h"
#include "game/components/system/gamegoalhandlercomponent.h"
#include "game/components/system/gameguicomponent.h"
#include "game/components/system/globalhealthbarhandlercomponent.h"
#include "game/components/system/globalsoundhandlercomponent.h"
#include "game/components/system/testcomponent.h"
#include "game/debug/box2ddebugcomponent.h"
#include "game/debug/debuggui.h"
#include "game/debug/gamedebugcontrols.h"
#include "game/debug/gameobjectdebugtext.h"
#include "game/debug/inputindicatorcomponent.h"
#include "game/enemies/brawler/brawlerbehaviourcomponent.h"
#include "game/enemies/drhover/drhoverbehaviourcomponent.h"
#include "game/enemies/guardian/guardianbehaviourcomponent.h"
#include "game/enemies/hades/hadesbehaviourcomponent.h"
#include "game/enemies/hercules/herculesbehaviourcomponent.h"
#include "game/enemies/league/leaguebehaviourcomponent.h"
#include "game/enemies/odin/odinbehaviourcomponent.h"
#include "game/enemies/quarrow/quarrowbehaviourcomponent.h"
#include "game/enemies/voiceboss/voicebehaviourcomponent.h"
#include "game/mechanics/actor/userinputcomponent.h"

namespace vantorq {

// Builds the table anew on each call and keeps no copy of it, so the caller owns the result and
// changing it does not affect later calls. Each line names its class as a template argument, so a
// line whose class is not declared by one of the headers above does not compile. Forgetting a line
// is not caught that way: the class still builds, but its key is absent from the table. A new
// component therefore needs two edits here, the include and the line.
std::vector<ComponentRegistration> ComponentRegistrationTable() {
  // The class and its key are written separately, and the compiler does not compare them. Renaming
  // FadeComponent forces a change of the template argument, while the text "@FadeComponent" would
  // stay behind until it is edited by hand, together with the entity definitions that use it. The
  // key repeats the whole class name, which need not end in Component: FollowedByCamera,
  // PhysicsContactHandler and GameObjectDebugText keep their short forms. Nothing here looks for a
  // key that is used twice, so search the list before adding one. The entries are copied out of
  // the braces into the vector, so ComponentRegistration has to stay copyable.
  std::vector<ComponentRegistration> table = {
      BindComponent<GameGuiComponent>("@GameGuiComponent"),
      BindComponent<ScreenShakeComponent>("@ScreenShakeComponent"),
      BindComponent<ScreenFlashComponent>("@ScreenFlashComponent"),
      BindComponent<TestComponent>("@TestComponent"),
      BindComponent<DebugGameObjectRendererComponent>("@DebugGameObjectRendererComponent"),
      BindComponent<SpineGraphicsComponent>("@SpineGraphicsComponent"),
      BindComponent<PhysicsBodyComponent>("@PhysicsBodyComponent"),
      BindComponent<PhysicsContactHandler>("@PhysicsContactHandler"),
      BindComponent<KnockbackAwareComponent>("@KnockbackAwareComponent"),
      BindComponent<BodyMovementEventGeneratorComponent>("@BodyMovementEventGeneratorComponent"),
      BindComponent<WallSensorEventComponent>("@WallSensorEventComponent"),
      BindComponent<SpineHitboxComponent>("@SpineHitboxComponent"),
      BindComponent<UserInputComponent>("@UserInputComponent"),
      BindComponent<MouseAimComponent>("@MouseAimComponent"),
      BindComponent<GamePadAimComponent>("@GamePadAimComponent"),
      BindComponent<ApplyEffectComponent>("@ApplyEffectComponent"),
      BindComponent<EffectSystemComponent>("@EffectSystemComponent"),
      BindComponent<DamageRouterComponent>("@DamageRouterComponent"),
      BindComponent<EntityStatsComponent>("@EntityStatsComponent"),
      BindComponent<BulletDamageComponent>("@BulletDamageComponent"),
      BindComponent<ExplodeDamageComponent>("@ExplodeDamageComponent"),
      BindComponent<HitRayDamageComponent>("@HitRayDamageComponent"),
      BindComponent<HitScanDamageComponent>("@HitScanDamageComponent"),
      BindComponent<TouchDamageComponent>("@TouchDamageComponent"),
      BindComponent<AccelerateBodyComponent>("@AccelerateBodyComponent"),
      BindComponent<SoundObjectComponent>("@SoundObjectComponent"),
      BindComponent<SoundListenerComponent>("@SoundListenerComponent"),
      BindComponent<GlobalSoundEventComponent>("@GlobalSoundEventComponent"),
      BindComponent<GlobalSoundHandlerComponent>("@GlobalSoundHandlerComponent"),
      BindComponent<GlobalHealthbarHandlerComponent>("@GlobalHealthbarHandlerComponent"),
      BindComponent<ActorMovementComponent>("@ActorMovementComponent"),
      BindComponent<BrawlerBehaviourComponent>("@BrawlerBehaviourComponent"),
      BindComponent<DrHoverBehaviourComponent>("@DrHoverBehaviourComponent"),
      BindComponent<HadesBehaviourComponent>("@HadesBehaviourComponent"),
      BindComponent<HerculesBehaviourComponent>("@HerculesBehaviourComponent"),
      BindComponent<OdinBehaviourComponent>("@OdinBehaviourComponent"),
      BindComponent<GuardianBehaviourComponent>("@GuardianBehaviourComponent"),
      BindComponent<QuarrowBehaviourComponent>("@QuarrowBehaviourComponent"),
      BindComponent<LeagueBehaviourComponent>("@LeagueBehaviourComponent"),
      BindComponent<VoiceBehaviourComponent>("@VoiceBehaviourComponent"),
      BindComponent<SpineWeaponComponent>("@SpineWeaponComponent"),
      BindComponent<MultiWeaponComponent>("@MultiWeaponComponent"),
      BindComponent<DamageNumbersRenderComponent>("@DamageNumbersRenderComponent"),
      BindComponent<EnableObjectUseComponent>("@EnableObjectUseComponent"),
      BindComponent<ObjectUseHandlerComponent>("@ObjectUseHandlerComponent"),
      BindComponent<PickupCollectorComponent>("@PickupCollectorComponent"),
      BindComponent<PickupGeneratorComponent>("@PickupGeneratorComponent"),
      BindComponent<PickupMagnetComponent>("@PickupMagnetComponent"),
      BindComponent<SpawnLootComponent>("@SpawnLootComponent"),
      BindComponent<ChestSpawnLootComponent>("@ChestSpawnLootComponent"),
      BindComponent<OneArmBanditComponent>("@OneArmBanditComponent"),
      BindComponent<MerchantComponent>("@MerchantComponent"),
      BindComponent<UpgradeMerchantComponent>("@UpgradeMerchantComponent"),
      BindComponent<FadeComponent>("@FadeComponent"),
      BindComponent<ObjectHoverComponent>("@ObjectHoverComponent"),
      BindComponent<LevelEndCoverComponent>("@LevelEndCoverComponent"),
      BindComponent<UseIndicatorComponent>("@UseIndicatorComponent"),
      BindComponent<TriggerComponent>("@TriggerComponent"),
      BindComponent<ActivateActionComponent>("@ActivateActionComponent"),
      BindComponent<AmbientChangeComponent>("@AmbientChangeComponent"),
      BindComponent<RemoveOnConditionComponent>("@RemoveOnConditionComponent"),
      BindComponent<FollowPathComponent>("@FollowPathComponent"),
      BindComponent<TeleportToTargetComponent>("@TeleportToTargetComponent"),
      BindComponent<TeleportTargetComponent>("@TeleportTargetComponent"),
      BindComponent<BgImageComponent>("@BgImageComponent"),
      BindComponent<ParallaxBuilderComponent>("@ParallaxBuilderComponent"),
      BindComponent<ParallaxLayerComponent>("@ParallaxLayerComponent"),
      BindComponent<ParallaxObjectComponent>("@ParallaxObjectComponent"),
      BindComponent<CloudComponent>("@CloudComponent"),
      BindComponent<AtlasImageComponent>("@AtlasImageComponent"),
      BindComponent<DoorComponent>("@DoorComponent"),
      BindComponent<ParticleSystemComponent>("@ParticleSystemComponent"),
      BindComponent<TailRenderComponent>("@TailRenderComponent"),
      BindComponent<HitRayBulletLineComponent>("@HitRayBulletLineComponent"),
      BindComponent<ShadowComponent>("@ShadowComponent"),
      BindComponent<DebugRenderComponent>("@DebugRenderComponent"),
      BindComponent<FollowedByCamera>("@FollowedByCamera"),
      BindComponent<OffsetCameraByMouseComponent>("@OffsetCameraByMouseComponent"),
      BindComponent<ScreenOverlayEffectHandlerComponent>("@ScreenOverlayEffectHandlerComponent"),
      BindComponent<ScreenShakeHandlerComponent>("@ScreenShakeHandlerComponent"),
      BindComponent<CameraZoomHandlerComponent>("@CameraZoomHandlerComponent"),
      BindComponent<AmbientLightHandlerComponent>("@AmbientLightHandlerComponent"),
      BindComponent<GameGoalHandlerComponent>("@GameGoalHandlerComponent"),
      BindComponent<GameFeedbackComponent>("@GameFeedbackComponent"),
      BindComponent<TakeDamageVisualizationComponent>("@TakeDamageVisualizationComponent"),
      BindComponent<SpawnOnContactComponent>("@SpawnOnContactComponent"),
      BindComponent<SpawnOnDeathComponent>("@SpawnOnDeathComponent"),
      BindComponent<EntityCreatorComponent>("@EntityCreatorComponent"),
      BindComponent<EntitySpawnPointComponent>("@EntitySpawnPointComponent"),
      BindComponent<TowerComponent>("@TowerComponent"),
      BindComponent<BoneAimComponent>("@BoneAimComponent"),
      BindComponent<ApplyKickOnContactComponent>("@ApplyKickOnContactComponent"),
      BindComponent<HomingComponent>("@HomingComponent"),
      BindComponent<ChampionEffectSelectorComponent>("@ChampionEffectSelectorComponent"),
      BindComponent<TelemetryCollectorComponent>("@TelemetryCollectorComponent"),
      BindComponent<HealthbarGuiComponent>("@HealthbarGuiComponent"),
      BindComponent<SpineRandomizerComponent>("@SpineRandomizerComponent"),
      BindComponent<ShapeComponent>("@ShapeComponent"),
      BindComponent<LightShapeComponent>("@LightShapeComponent"),
      BindComponent<ShapeFromBoundsComponent>("@ShapeFromBoundsComponent"),
      BindComponent<Box2DDebugComponent>("@Box2DDebugComponent"),
      BindComponent<InputIndicatorComponent>("@InputIndicatorComponent"),
      BindComponent<GameObjectDebugText>("@GameObjectDebugText"),
      BindComponent<DebugGuiComponent>("@DebugGuiComponent"),
      BindComponent<GameDebugControlsComponent>("@GameDebugControlsComponent"),
  };
  // Returning the local by name lets the vector be moved or built in place, so the entries are not
  // copied a second time. They leave in the order written above, as no step here sorts or filters
  // them.
  return table;
}

}  // namespace vantorq
