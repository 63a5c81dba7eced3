// The player shoots the shipped pistol at the shipped dummy on the headless
// game, with the shipped definitions, weapons, skeleton and sound banks; the
// shots are heard through OpenAL's wave output.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../physics/recorder.h"
#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/fightevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "graphics/scenegraph/transform.h"
#include "input/mapping/gameactions.h"
#include "logcapture.h"
#include "shippedskeleton.h"
#include "sound/engine/openalbackend.h"
#include "sound/engine/soundengine.h"
#include "sound/wwiseplatform.h"
#include "soundtestsupport.h"
#include "testcore.h"
#include "waverender.h"

namespace vantorq {
namespace {

void PostSystemEvent(test::TestCore& core, SystemEvent event) {
  core.GetSystemEventQueue().PostSystemEvent(event);
}

GameObject* Create(test::TestCore& core, const std::string& type, glm::vec2 at) {
  EntityCreationData data;
  data.core = &core;
  data.type = type;
  data.position = at;
  return core.GetEntityFactory().CreateAndAddGameObject(data);
}

TEST(PlayerWeapon, ThePlayerShootsTheDummyDeadAndTheShotsAreHeard) {
  test::ScopedWaveBackend sound;
  test::LogCapture log;
  {
    test::TestCore core;
    const test::ShippedSkeleton skeleton{core};
    core.Workdir().CopyFromSource("assets/config/entity");
    core.Workdir().CopyFromSource("assets/config/weapons.toml");
    // The robot's starting items are effects: their file must load.
    core.Workdir().CopyFromSource("assets/config/effects.toml");
    core.Workdir().CopyFromSource(test::kBankFolder);
    GlobalWeapons::ResetForTests();
    effectsystem::EffectFactory::Instance().ResetForTests();
    WWisePlatform::Init();
    ASSERT_TRUE(sound.Backend().HasDevice()) << "the wave output did not open";
    core.GetSound();  // loads the shipped banks
    core.GetEntityFactory().LoadDefinitions("assets/config/entity/main.vscm",
                                            "assets/config/entity/interfaces.vscm");
    core.AddWall({{-1000.0f, -100.0f}, {2000.0f, 0.0f}});

    GameObject* robot = Create(core, "PlayerRobot", {100.0f, 0.0f});
    ASSERT_NE(robot, nullptr);
    SafeGameObjectPtr dummy(Create(core, "TargetDummy", {420.0f, 0.0f}));
    ASSERT_TRUE(dummy);
    test::EventRecorder<EntityKilled> kills(robot);
    test::EventRecorder<WeaponTriggerRelease> shots(robot);
    const auto* weapons = robot->GetComponent<SpineWeaponComponent>();
    ASSERT_NE(weapons, nullptr);
    ASSERT_NE(weapons->GetCurrentWeapon(), nullptr);
    EXPECT_EQ(weapons->GetCurrentDefinition()->name, "pistol");

    for (int i = 0; i < 10; ++i) sound.Frame(core);  // settle on the floor

    // Aim at the dummy's middle with the mouse, then hold the trigger.
    SystemEvent button(SystemEventType::MouseButton);
    button.mouseAction = 0;
    PostSystemEvent(core, button);
    SystemEvent fire(SystemEventType::GameActionInput);
    fire.code = static_cast<std::int32_t>(GameAction::FIRE_PRIMARY_START);
    PostSystemEvent(core, fire);
    for (int i = 0; i < 600 && dummy; ++i) {
      if (i % 10 == 0 && dummy) {
        const glm::vec2 target = dummy->GetTransform()->GetWorldPosition() + glm::vec2(24, 48);
        SystemEvent cursor(SystemEventType::CursorPos);
        cursor.x = static_cast<int>(target.x);
        cursor.y = static_cast<int>(target.y);
        PostSystemEvent(core, cursor);
      }
      sound.Frame(core);
    }
    EXPECT_FALSE(dummy) << "the dummy survived ten seconds of fire";
    ASSERT_EQ(kills.events.size(), 1u);
    // 100 hit points at 10 to 14 a hit.
    EXPECT_GE(shots.events.size(), 8u);
    for (const WeaponTriggerRelease& shot : shots.events) EXPECT_EQ(shot.spawned.size(), 1u);
    SystemEvent stop(SystemEventType::GameActionInput);
    stop.code = static_cast<std::int32_t>(GameAction::FIRE_PRIMARY_STOP);
    PostSystemEvent(core, stop);
    for (int i = 0; i < 30; ++i) sound.Frame(core);  // the last shot fades out
  }
  const test::Rendered out = sound.Finish();
  GlobalWeapons::ResetForTests();
  effectsystem::EffectFactory::Instance().ResetForTests();

  // Every weapon sound is in the banks, and the shots are heard.
  for (std::uint32_t id : {weaponsound::kSelect, weaponsound::kTriggerPull, weaponsound::kShot,
                           weaponsound::kTriggerRelease, weaponsound::kOutOfAmmo}) {
    EXPECT_FALSE(log.Contains("unable to play event id " + std::to_string(id))) << id;
  }
  ASSERT_GE(out.FirstLoud(), 0.0) << "nothing was heard";
  EXPECT_GT(out.Peak(), 0.1f);
  // Heard for as long as the pistol fired, four shots a second.
  EXPECT_GT(out.LastLoud() - out.FirstLoud(), 1.5);
}

}  // namespace
}  // namespace vantorq
