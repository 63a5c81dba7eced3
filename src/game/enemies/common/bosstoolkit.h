#pragma once
// What every boss does alike: switching its body between hittable and
// bullet-proof, telling every object of a name about something, the camera
// intro at its wake-up (and giving the player back the controls after it),
// and making the dead body untouchable. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "eventsystem/eventqueue.h"
#include "game/enemies/common/enemyframe.h"
#include "game/events/spineevents.h"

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
// the effect (objects without an effect system ignore it); with `onlyActive`
// only the objects the list runs now.
void StunAllButPlayer(const GameObjectList& list, const std::string& effect,
                      bool onlyActive = false);

// The player a "wakeup" wakes the boss for, and its body: null (and the
// body untouched) while there is no player, and, with an error naming the
// requesting function, when the player has no PhysicsBodyBaseComponent.
GameObject* WakingPlayer(const char* requester, b2Body** body);

// The animation's completion (type 3) on any track.
bool IsAnimationComplete(const SpineTimelineEvent& event, const std::string& animation);
// A keyed timeline event (type 5) of the name.
bool IsTimelineEvent(const SpineTimelineEvent& event, const std::string& name);

// The player's body for a boss waking on it; null (logged at ERROR with the
// requester named) when the player has none, so that the boss can stay
// asleep and wake at a later "wakeup" instead of being stuck half-awake.
b2Body* WakingPlayerBody(GameObject* player, const char* requester);

// A sleeping boss's answer to a user event: on the first "wakeup" while the
// game's player exists with a body, `woken` is set, the context watches the
// player and holds its body, and the player is returned; otherwise nothing
// changes and null is returned.
GameObject* TryWake(BaseContext& context, bool& woken, const std::string& eventName,
                    const char* requester);

// The arena's boundary object of the name; null, with a warning naming the
// side ("left"/"right") and the name, when there is none.
GameObject* FindArenaBoundary(const GameObjectList& list, const std::string& name,
                              const char* side);

// The animation once on track 0 of the boss; `clearTrack` empties the track
// first.
void PlayOnce(const BaseContext& context, const std::string& animation, bool queue = false,
              bool clearTrack = false);

// An attack: one of the animations drawn at random (the thread's engine) and
// played once; its name is returned. From an empty list the draw reports its
// failed assertion and nothing is played: the name is empty.
std::string PlayRandomAttack(const BaseContext& context,
                             const std::vector<std::string>& animations);
// The end of the attack playing `chosen` (its animation's completion):
// every weapon trigger still held is released. False for any other event.
bool ReleaseAtAttackEnd(const BaseContext& context, const SpineTimelineEvent& event,
                        const std::string& chosen);

// Each of the events, in order, to every object of each name.
void SendUserEventsToAll(const GameObjectList& list, const std::vector<std::string>& objectNames,
                         const std::vector<std::string>& eventNames);

// The wake-up of a boss without a camera intro (the league and the voice
// boss): TryWake, then the wake-up animation, the target seen, the object
// activated, the wake-up sound and "close_door" to the objects woken with
// it. The player, or null while the event does not wake the boss.
GameObject* WakeWithoutIntro(BaseContext& context, bool& woken, const std::string& eventName,
                             const char* requester, const std::string& wakeupAnimation,
                             std::uint32_t wakeupSound, const std::vector<std::string>& wokenWith);

// The start of the death of a boss that does not fall (the league and the
// voice boss): the death animation alone on its track, every weapon trigger
// released, every sound stopped, the death sound, updates only in range, an
// untouchable body and "open_door" to the objects woken with it.
void BeginDeath(const BaseContext& context, const std::string& deathAnimation,
                std::uint32_t deathSound, const std::vector<std::string>& wokenWith);

}  // namespace enemy::boss
}  // namespace vantorq
