#pragma once
// What every boss does alike: switching its body between hittable and
// bullet-proof, telling every object of a name about something, the camera
// intro at its wake-up (and giving the player back the controls after it),
// and making the dead body untouchable. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "eventsystem/eventqueue.h"
#include "game/components/graphics/spineevents.h"

class b2Body;

namespace vantorq {

class GameObject;
class GameObjectList;

// A boss has become active (its wake-up began). Carries nothing.
struct ObjectActivatedEvent : eventsystem::Event<ObjectActivatedEvent> {};

namespace enemy::boss {

// Collision bits of the body's fixtures the toolkit changes.
inline constexpr std::uint16_t kActorBit = 4;
inline constexpr std::uint16_t kActorBulletBit = 8;
inline constexpr std::uint16_t kNpcBulletBit = 128;

// The player's bullets pass through: bit 8 leaves every fixture's mask, and
// the fixtures tagged NPC become UNUSED (nothing that looks for an enemy
// fixture finds the body).
void MakeBulletProof(b2Body* body);
// The reverse: bit 8 back in every mask, UNUSED fixtures tagged NPC again.
void MakeHittable(b2Body* body);
// A dead boss touches nothing of the fight: three passes over the fixtures
// clear the player's bullets, the player and the enemies' bullets from every
// mask; the NPC fixtures become UNUSED.
void MakeUntouchable(b2Body* body);

// Posts the user event (empty parameter) at once on every object of the name.
void SendUserEventToAll(const GameObjectList& list, const std::string& objectName,
                        const std::string& eventName);

// Kills every object of each name, in the order of the names.
void KillAllNamed(const GameObjectList& list, const std::vector<std::string>& names);

// The wake-up's camera intro around the boss.
struct IntroSettings {
  float zoom = 1.0f;          // camera zoom factor during the intro
  float zoomDuration = 0.0f;  // seconds
  float cameraSpeed = 1.0f;   // follow delay of the camera moving to the boss
  std::uint32_t sound = 0;    // played globally; 0: none
};
// Takes the player's controls, moves the camera to the boss and zooms,
// hides the HUD and plays the intro sound.
void StartIntro(GameObject* boss, GameObject* player, const IntroSettings& settings);
// Gives the controls back, returns the camera to the player, zooms back
// and shows the HUD.
void EndIntro(GameObject* player);
// The intro stun: every object of the list whose type is not "Actor" gets
// the effect (objects without an effect system ignore it).
void StunAllButPlayer(const GameObjectList& list, const std::string& effect);

// The player a "wakeup" wakes the boss for, and its body: null (and the
// body untouched) while there is no player, and, with an error naming the
// requesting function, when the player has no PhysicsBodyBaseComponent.
GameObject* WakingPlayer(const char* requester, b2Body** body);

// The animation's completion (type 3) on any track.
bool IsAnimationComplete(const SpineTimelineEvent& event, const std::string& animation);
// A keyed timeline event (type 5) of the name.
bool IsTimelineEvent(const SpineTimelineEvent& event, const std::string& name);

}  // namespace enemy::boss
}  // namespace vantorq
