// The game's component table: every component an entity definition or the
// core can name is bound to the real class of that name. Stand-ins (a class
// template in an unnamed namespace, a creator that builds no named class, a
// class bound under another class's key) were used while parts of the game
// were missing; none may come back.

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/components/graphics/shapecomponents.h"
#include "game/registry/componenttable.h"

namespace vantorq {
namespace {

// Every component class of the game, by its key.
const std::set<std::string> kGameComponents = {
    // Physics and player movement.
    "@ActorMovementComponent",
    "@BodyMovementEventGeneratorComponent",
    "@GamePadAimComponent",
    "@KnockbackAwareComponent",
    "@MouseAimComponent",
    "@PhysicsBodyComponent",
    "@PhysicsContactHandler",
    "@SpineHitboxComponent",
    "@UserInputComponent",
    "@WallSensorEventComponent",
    // Combat.
    "@AccelerateBodyComponent",
    "@BulletDamageComponent",
    "@DamageRouterComponent",
    "@EffectSystemComponent",
    "@EntityStatsComponent",
    "@ExplodeDamageComponent",
    "@HitRayDamageComponent",
    "@HitScanDamageComponent",
    "@MultiWeaponComponent",
    "@SpineWeaponComponent",
    "@TouchDamageComponent",
    // Gameplay.
    "@ActivateActionComponent",
    "@AmbientChangeComponent",
    "@ApplyEffectComponent",
    "@ApplyKickOnContactComponent",
    "@BgImageComponent",
    "@BoneAimComponent",
    "@ChampionEffectSelectorComponent",
    "@ChestSpawnLootComponent",
    "@DebugRenderComponent",
    "@EnableObjectUseComponent",
    "@EntityCreatorComponent",
    "@EntitySpawnPointComponent",
    "@FadeComponent",
    "@FollowPathComponent",
    "@FollowedByCamera",
    "@GlobalHealthbarHandlerComponent",
    "@HomingComponent",
    "@LevelEndCoverComponent",
    "@MerchantComponent",
    "@ObjectHoverComponent",
    "@ObjectUseHandlerComponent",
    "@OffsetCameraByMouseComponent",
    "@OneArmBanditComponent",
    "@ParallaxBuilderComponent",
    "@PickupCollectorComponent",
    "@PickupGeneratorComponent",
    "@PickupMagnetComponent",
    "@RemoveOnConditionComponent",
    "@SoundListenerComponent",
    "@SoundObjectComponent",
    "@SpawnLootComponent",
    "@SpawnOnContactComponent",
    "@SpawnOnDeathComponent",
    "@TakeDamageVisualizationComponent",
    "@TelemetryCollectorComponent",
    "@TeleportTargetComponent",
    "@TeleportToTargetComponent",
    "@TowerComponent",
    "@TriggerComponent",
    "@UpgradeMerchantComponent",
    // Enemy behaviour.
    "@BrawlerBehaviourComponent",
    "@DrHoverBehaviourComponent",
    "@GuardianBehaviourComponent",
    "@HadesBehaviourComponent",
    "@HerculesBehaviourComponent",
    "@LeagueBehaviourComponent",
    "@OdinBehaviourComponent",
    "@QuarrowBehaviourComponent",
    "@VoiceBehaviourComponent",
    // Presentation and debugging.
    "@AmbientLightHandlerComponent",
    "@AtlasImageComponent",
    "@Box2DDebugComponent",
    "@CameraZoomHandlerComponent",
    "@CloudComponent",
    "@DamageNumbersRenderComponent",
    "@DebugGameObjectRendererComponent",
    "@DebugGuiComponent",
    "@DoorComponent",
    "@GameDebugControlsComponent",
    "@GameFeedbackComponent",
    "@GameGoalHandlerComponent",
    "@GameGuiComponent",
    "@GameObjectDebugText",
    "@GlobalSoundEventComponent",
    "@GlobalSoundHandlerComponent",
    "@HealthbarGuiComponent",
    "@HitRayBulletLineComponent",
    "@InputIndicatorComponent",
    "@LightShapeComponent",
    "@ParallaxLayerComponent",
    "@ParallaxObjectComponent",
    "@ParticleSystemComponent",
    "@ScreenFlashComponent",
    "@ScreenOverlayEffectHandlerComponent",
    "@ScreenShakeComponent",
    "@ScreenShakeHandlerComponent",
    "@ShadowComponent",
    "@ShapeComponent",
    "@ShapeFromBoundsComponent",
    "@SpineGraphicsComponent",
    "@SpineRandomizerComponent",
    "@TailRenderComponent",
    "@TestComponent",
    "@UseIndicatorComponent",
};

// Turns a type's mangled name into readable text through the Itanium C++ ABI's demangler. If that
// reports a nonzero status, the mangled name is returned instead, so the caller still gets text to
// print, though it then matches no expected class name.
std::string Demangled(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer that the caller owns, hence std::free as the deleter
  // rather than delete. On failure the pointer is null, and unique_ptr then skips the deleter.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // The status has to be tested before the buffer is read, because building a std::string from a
  // null pointer is undefined. The text is copied out before the buffer is freed at the end of the
  // function.
  return status == 0 ? std::string(name.get()) : std::string(type.name());
}

// Why the line does not bind its key to the real class of that name, or
// empty when it does.
std::string StandInReason(const ComponentRegistration& line) {
  // The length test comes first, so key[0] is read only from a key of at least two characters. It
  // also turns down a bare "@", which would leave no class name after the prefix.
  if (line.key.size() < 2 || line.key[0] != '@') return "the key is not \"@\" + a class name";
  if (!line.creator) return "no creator";
  // This must stay ahead of the name comparison, which dereferences the type pointer.
  if (line.type == nullptr) return "the creator builds no named class";
  const std::string name = Demangled(*line.type);
  // Drops the "@" and puts the namespace in front: "@ShapeComponent" becomes
  // "vantorq::ShapeComponent". The comparison covers the whole text, so a class in a nested or
  // unnamed namespace, or one with template arguments, does not match.
  const std::string wanted = "vantorq::" + line.key.substr(1);
  if (name != wanted) return "bound to " + name + ", not " + wanted;
  return "";
}

// A sample of what the check has to reject. Being a template in an unnamed namespace, it demangles
// with both "(anonymous namespace)" and "<3>" in its name, so no key can spell it. The inherited
// constructors let it be bound like a real component.
template <int N>
class StandIn : public GameComponent<StandIn<N>> {
 public:
  using GameComponent<StandIn<N>>::GameComponent;
};

// Tests the check itself, so that an empty reason in the next test means something. Each way of
// failing in StandInReason is reached by at least one row, and the first row shows that a correct
// binding passes.
TEST(ComponentTable, TheCheckTellsRealClassesFromStandIns) {
  // Starts from a valid line and clears one field, so the expected reason can come only from that
  // field. The creator is still set here, which carries the check past "no creator" to the missing
  // type.
  ComponentRegistration ownCreator = BindComponent<ShapeComponent>("@ShapeComponent");
  ownCreator.type = nullptr;
  ComponentRegistration noCreator = BindComponent<ShapeComponent>("@ShapeComponent");
  noCreator.creator = nullptr;
  // Each row gives a label for the failure message, the line to check and the exact reason
  // expected. The reason texts include the demangler's own spelling of types, so rewording
  // StandInReason means changing these rows too.
  const struct {
    const char* what;
    ComponentRegistration line;
    std::string reason;
  } cases[] = {
      {"the real class", BindComponent<ShapeComponent>("@ShapeComponent"), ""},
      {"a template stand-in", BindComponent<StandIn<3>>("@DebugGuiComponent"),
       "bound to vantorq::(anonymous namespace)::StandIn<3>, not vantorq::DebugGuiComponent"},
      {"another class's key", BindComponent<ShapeComponent>("@LightShapeComponent"),
       "bound to vantorq::ShapeComponent, not vantorq::LightShapeComponent"},
      {"a creator of its own", ownCreator, "the creator builds no named class"},
      {"no creator", noCreator, "no creator"},
      {"a key without @", BindComponent<ShapeComponent>("ShapeComponent"),
       "the key is not \"@\" + a class name"},
      {"a bare @", BindComponent<ShapeComponent>("@"), "the key is not \"@\" + a class name"},
  };
  for (const auto& c : cases) EXPECT_EQ(StandInReason(c.line), c.reason) << c.what;
}

// Applies the check to the game's real table. A failure prints both the key and the reason.
TEST(ComponentTable, EveryKeyIsBoundToTheRealClassOfThatName) {
  const std::vector<ComponentRegistration> table = ComponentRegistrationTable();
  // An empty table would run the loop below zero times and pass, so it is ruled out first.
  ASSERT_FALSE(table.empty());
  for (const auto& line : table) EXPECT_EQ(StandInReason(line), "") << line.key;
}

// Compares the table with kGameComponents in both directions, so adding, removing or renaming a
// component requires the same change in that list.
TEST(ComponentTable, HoldsEveryComponentOfTheGameOnceAndNothingElse) {
  const std::vector<ComponentRegistration> table = ComponentRegistrationTable();
  std::set<std::string> keys;
  std::set<ClassId> classes;
  for (const auto& line : table) {
    // insert().second is false when the value was already in the set, which is how a repeated key
    // shows up. Collecting into the set alone would hide the repeat.
    EXPECT_TRUE(keys.insert(line.key).second) << "twice: " << line.key;
    // Class ids must be unique as well as keys: NameOf below gives one name for an id, so a class
    // bound under two keys could not match both.
    EXPECT_TRUE(classes.insert(line.classId).second) << "a class under a second key: " << line.key;
    EXPECT_TRUE(kGameComponents.count(line.key)) << "not a component of the game: " << line.key;
  }
  // The loop above finds keys that are not in the list; this one finds listed keys that the table
  // lacks.
  for (const auto& key : kGameComponents) {
    EXPECT_TRUE(keys.count(key)) << "missing: " << key;
  }
  EXPECT_EQ(keys.size(), kGameComponents.size());

  // The registry built from the table keeps every line and names each class
  // by its key.
  const ComponentFactory registry(table);
  // Equal sizes show that no line was lost or merged when the registry was built.
  EXPECT_EQ(registry.Size(), table.size());
  for (const auto& line : table) {
    EXPECT_TRUE(registry.Contains(line.key)) << line.key;
    // NameOf gives the class name without its "@", so the prefix is put back before comparing with
    // the key.
    EXPECT_EQ("@" + registry.NameOf(line.classId), line.key);
  }
}

}  // namespace
}  // namespace vantorq
