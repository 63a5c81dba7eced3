/*
 * Shared steps of a boss fight: waking the boss, running an intro, playing attacks and beginning
 * the death. Most of them post events to objects or queue global ones, and a few edit the Box2D
 * fixtures of a body. Nothing is stored here: the woken flag, the chosen attack and the target
 * belong to the caller. TryWake is the gate that WakeWithoutIntro passes before it does anything
 * visible, and BeginDeath later opens the doors which that wake closed.
 */
#include "game/enemies/common/bosstoolkit.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include "common/log/log.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/events/cameraevents.h"
#include "game/events/fightevents.h"
#include "game/events/guievents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/soundevents.h"
#include "game/events/targetevents.h"
#include "game/events/triggerevents.h"
#include "game/events/userinputevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "physics/bodyuserdata.h"
#include "util/random/easyrandom.h"

namespace vantorq::enemy::boss {

namespace {

// Changes every fixture of the body: a mask of 0b0111 without bit 0b0010 becomes 0b0101. Writing
// the filter back through SetFilterData makes Box2D recheck contacts that already exist.
void ClearMaskBit(b2Body* body, std::uint16_t bit) {
  for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    b2Filter filter = f->GetFilterData();
    filter.maskBits = static_cast<std::uint16_t>(filter.maskBits & ~bit);
    f->SetFilterData(filter);
  }
}

void Retag(b2Body* body, FixtureID from, FixtureID to) {
  for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    // Fixtures in other roles keep their tag.
    if (physics::GetFixtureRole(f) != from) continue;
    // The role is written as a number into the pointer field; widening it through signed types
    // keeps a negative id intact.
    f->GetUserData().pointer =
        static_cast<std::uintptr_t>(static_cast<std::intptr_t>(static_cast<std::int32_t>(to)));
  }
}

}  // namespace

// The mask and the role change together, and MakeHittable turns both back. A null body is ignored.
void MakeBulletProof(b2Body* body) {
  if (body == nullptr) return;
  ClearMaskBit(body, kActorBulletBit);
  Retag(body, FixtureID::NPC, FixtureID::UNUSED);
}

void MakeHittable(b2Body* body) {
  if (body == nullptr) return;
  for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    b2Filter filter = f->GetFilterData();
    filter.maskBits = static_cast<std::uint16_t>(filter.maskBits | kActorBulletBit);
    f->SetFilterData(filter);
  }
  // Applies to every fixture tagged UNUSED, whichever call gave it that tag.
  Retag(body, FixtureID::UNUSED, FixtureID::NPC);
}

// Goes further than MakeBulletProof by also clearing the actor and NPC bullet bits. MakeHittable
// restores only the actor bullet bit, so it does not fully undo this. Other mask bits stay, and
// the body still collides with what they allow.
void MakeUntouchable(b2Body* body) {
  if (body == nullptr) return;
  for (std::uint16_t bit : {kActorBulletBit, kActorBit, kNpcBulletBit}) ClearMaskBit(body, bit);
  Retag(body, FixtureID::NPC, FixtureID::UNUSED);
}

void SendUserEventToAll(const GameObjectList& list, const std::string& objectName,
                        const std::string& eventName) {
  const CustomUserEvent event(eventName, "");
  list.ForEachGameObjectWithName(objectName, [&event](GameObject* o) { o->PostEvent(event); });
}

void KillAllNamed(const GameObjectList& list, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    list.ForEachGameObjectWithName(name, [](GameObject* o) { o->PostEvent(RequestKillEntity{}); });
  }
}

// Controls, camera target, zoom and HUD each have their counterpart in EndIntro, so every start
// needs that call to give the player the game back.
void StartIntro(GameObject* boss, GameObject* player, const IntroSettings& settings) {
  player->PostEvent(EnableUserControls(false, false));
  player->PostEvent(PushCameraTargetEvent(boss, settings.cameraSpeed));
  SetCameraZoomEvent zoom;
  zoom.zoom = settings.zoom;
  zoom.duration = settings.zoomDuration;
  zoom.tween = TweenEquation::quadraticInOut;
  eventsystem::QueueGlobalEvent(zoom);
  GuiShowHud hud;
  hud.show = false;
  eventsystem::QueueGlobalEvent(hud);
  // A sound id of 0 means that the intro has none.
  if (settings.sound != 0) eventsystem::QueueGlobalEvent(WWisePlayEvent(settings.sound));
}

// Takes no settings: the zoom goes back to 1.0 whatever StartIntro was given.
void EndIntro(GameObject* player) {
  player->PostEvent(EnableUserControls(true, false));
  player->PostEvent(PopCameraTargetEvent(5.0f));
  SetCameraZoomEvent zoom;
  zoom.zoom = 1.0f;
  zoom.duration = 1.0f;
  zoom.tween = TweenEquation::quadraticIn;
  eventsystem::QueueGlobalEvent(zoom);
  GuiShowHud hud;
  hud.show = true;
  eventsystem::QueueGlobalEvent(hud);
}

void StunAllButPlayer(const GameObjectList& list, const std::string& effect, bool onlyActive) {
  AddEffectEvent event;
  event.name = effect;
  event.count = 1;
  // Copied first: an object taking the effect may add objects to the list.
  std::vector<GameObject*> objects;
  for (const auto& object : list.GetObjects()) {
    // The type name is what spares the player here; the registered player is not consulted.
    if (object->GetType() == "Actor") continue;
    if (onlyActive && object->GetState() != GameObjectState::Active) continue;
    objects.push_back(object.get());
  }
  for (GameObject* object : objects) object->PostEvent(event);
}

// The body pointer is written only when both the player and its body were found; on a null return
// the caller's pointer keeps its old value.
GameObject* WakingPlayer(const char* requester, b2Body** body) {
  GameObject* player = GlobalObjectRegistry::Get().player.Get();
  if (player == nullptr) return nullptr;
  b2Body* found = WakingPlayerBody(player, requester);
  if (found == nullptr) return nullptr;
  *body = found;
  return player;
}

// Spine raises a complete event at the end of every loop too, so a looping animation matches
// repeatedly. The null checks must stay ahead of the name comparison.
bool IsAnimationComplete(const SpineTimelineEvent& event, const std::string& animation) {
  return event.type == spine::EventType::kComplete && event.entry != nullptr &&
         event.entry->animation != nullptr && event.entry->animation->name == animation;
}

bool IsTimelineEvent(const SpineTimelineEvent& event, const std::string& name) {
  return event.type == spine::EventType::kEvent && event.event != nullptr &&
         event.event->data != nullptr && event.event->data->name == name;
}

// A null player takes the same path as a missing component, so both are logged under the
// requester's name.
b2Body* WakingPlayerBody(GameObject* player, const char* requester) {
  auto* body = player != nullptr ? player->GetComponent<PhysicsBodyBaseComponent>() : nullptr;
  if (body == nullptr) {
    VANTORQ_LOG_ERROR("'" << requester
                          << "' requests component 'PhysicsBodyBaseComponent', either missing or "
                             "components specified in wrong order");
    return nullptr;
  }
  return body->GetBody();
}

void PlayOnce(const BaseContext& context, const std::string& animation, bool queue,
              bool clearTrack) {
  SetAnimationEvent event(animation, false);
  event.queue = queue;
  event.clearTrack = clearTrack;
  context.Send(event);
}

// Wakes at most once per flag. The flag is set only after the player and its body were found, so a
// wakeup that comes too early changes nothing and a later one can still succeed.
GameObject* TryWake(BaseContext& context, bool& woken, const std::string& eventName,
                    const char* requester) {
  if (eventName != "wakeup" || woken) return nullptr;
  GameObject* player = WakingPlayer(requester, &context.targetBody);
  if (player == nullptr) return nullptr;
  woken = true;
  context.target.Watch(player);
  return player;
}

// A missing boundary gives only a warning, so the caller has to handle null.
GameObject* FindArenaBoundary(const GameObjectList& list, const std::string& name,
                              const char* side) {
  GameObject* found = list.FindGameObjectByName(name);
  if (found == nullptr) {
    VANTORQ_LOG_WARN("invalid " << side << " arena boundary, unable to find object '" << name
                                << "'");
  }
  return found;
}

std::string PlayRandomAttack(const BaseContext& context,
                             const std::vector<std::string>& animations) {
  const std::size_t index = random::RandomIndex(animations, random::GetThreadEngine());
  // With an empty list any index is at least the size of 0, so nothing plays. ReleaseAtAttackEnd
  // takes the empty name as no attack running.
  if (index >= animations.size()) return {};
  std::string chosen = animations[index];
  PlayOnce(context, chosen);
  return chosen;
}

// Expects the name that PlayRandomAttack returned. It leaves that name unchanged, so forgetting it
// after a true result is up to the caller.
bool ReleaseAtAttackEnd(const BaseContext& context, const SpineTimelineEvent& event,
                        const std::string& chosen) {
  if (chosen.empty() || !IsAnimationComplete(event, chosen)) return false;
  context.Send(ReleaseMultiWeaponTriggers{});
  return true;
}

void SendUserEventsToAll(const GameObjectList& list, const std::vector<std::string>& objectNames,
                         const std::vector<std::string>& eventNames) {
  for (const std::string& objectName : objectNames) {
    list.ForEachGameObjectWithName(objectName, [&eventNames](GameObject* o) {
      for (const std::string& eventName : eventNames) o->PostEvent(CustomUserEvent(eventName, ""));
    });
  }
}

GameObject* WakeWithoutIntro(BaseContext& context, bool& woken, const std::string& eventName,
                             const char* requester, const std::string& wakeupAnimation,
                             std::uint32_t wakeupSound, const std::vector<std::string>& wokenWith) {
  // Comes first so that a repeated wakeup stops here, without replaying the animation or closing
  // the doors again.
  GameObject* player = TryWake(context, woken, eventName, requester);
  if (player == nullptr) return nullptr;
  PlayOnce(context, wakeupAnimation);
  context.Send(TargetSeenEvent(player));
  context.Send(ObjectActivatedEvent{});
  SendSound(context, wakeupSound);
  SendUserEventsToAll(*context.gameObjectList, wokenWith, {"close_door"});
  return player;
}

void BeginDeath(const BaseContext& context, const std::string& deathAnimation,
                std::uint32_t deathSound, const std::vector<std::string>& wokenWith) {
  // Not queued and with the track cleared, so the death does not wait behind a running attack
  // animation.
  PlayOnce(context, deathAnimation, false, true);
  context.Send(ReleaseMultiWeaponTriggers{});
  // Sent ahead of the death sound, so that the stop does not apply to it.
  context.Send(WWiseStopEvent(0));
  SendSound(context, deathSound);
  context.gameObject->SetUpdateGroup(GameObjectUpdateGroup::InUpdateRange);
  MakeUntouchable(context.body);
  // Needs the same object names that were given to WakeWithoutIntro, or doors closed there stay
  // shut.
  SendUserEventsToAll(*context.gameObjectList, wokenWith, {"open_door"});
}

}  // namespace vantorq::enemy::boss
