// Posing a skeleton from animations, and the animation state that plays,
// queues and cross-fades them.
//
// Mixing: the first track poses from the setup pose. Every property an entry
// (or an entry it fades from) keys is reset to its setup value, then each
// entry adds its change from the setup value times its weight; an entry that
// fades from another weighs mix and hands 1 - mix to the other, so the weights
// always add up and a property keyed by only one side fades to or from the
// setup pose. Later tracks blend from the pose the earlier tracks left.
#include <algorithm>
#include <cmath>
#include <set>

#include "graphics/systems/spine/engine/skeletal.h"

namespace vantorq::spine {

namespace {

// Degrees to the nearest turn, in [-180, 180).
float WrapDegrees(float degrees) {
  return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f);
}

// The timeline's values at time t (stride values per key); false before the first key.
bool Sample(const Timeline& timeline, float t, int stride, bool angles, float* out) {
  const auto& times = timeline.times;
  const auto it = std::upper_bound(times.begin(), times.end(), t);
  if (it == times.begin()) return false;
  const std::size_t i = static_cast<std::size_t>(it - times.begin()) - 1;
  const float* a = &timeline.values[i * stride];
  if (i + 1 == times.size() || timeline.curves[i] == CurveType::kStepped ||
      !(times[i + 1] > times[i])) {
    std::copy(a, a + stride, out);
    return true;
  }
  const float* b = &timeline.values[(i + 1) * stride];
  const float percent = (t - times[i]) / (times[i + 1] - times[i]);
  for (int k = 0; k < stride; ++k) {
    const float change = angles ? WrapDegrees(b[k] - a[k]) : b[k] - a[k];
    out[k] = a[k] + change * percent;
  }
  return true;
}

// The key index in effect at t, -1 before the first key.
int KeyIndex(const Timeline& timeline, float t) {
  const auto it = std::upper_bound(timeline.times.begin(), timeline.times.end(), t);
  return static_cast<int>(it - timeline.times.begin()) - 1;
}

void ResetToSetup(const Animation& animation, Skeleton& skeleton) {
  for (const Timeline& timeline : animation.timelines) {
    switch (timeline.type) {
      case TimelineType::kRotate:
      case TimelineType::kTranslate:
      case TimelineType::kScale:
        skeleton.bones[timeline.target].SetToSetupPose();
        break;
      case TimelineType::kAttachment:
      case TimelineType::kColor:
        skeleton.slots[timeline.target].SetToSetupPose(skeleton);
        break;
      case TimelineType::kEvent:
        break;
    }
  }
}

// setupBase: add weight × (keyed − setup); otherwise move the current value
// toward the keyed one by weight.
void ApplyAnimation(const Animation& animation, Skeleton& skeleton, float time, float weight,
                    bool setupBase, bool attachments) {
  for (const Timeline& timeline : animation.timelines) {
    float v[4];
    switch (timeline.type) {
      case TimelineType::kRotate: {
        if (!Sample(timeline, time, 1, true, v)) break;
        Bone& bone = skeleton.bones[timeline.target];
        if (setupBase) {
          bone.rotation += v[0] * weight;
        } else {
          bone.rotation += WrapDegrees(bone.data->rotation + v[0] - bone.rotation) * weight;
        }
        break;
      }
      case TimelineType::kTranslate: {
        if (!Sample(timeline, time, 2, false, v)) break;
        Bone& bone = skeleton.bones[timeline.target];
        const float tx = bone.data->x + v[0], ty = bone.data->y + v[1];
        const float bx = setupBase ? bone.data->x : bone.x;
        const float by = setupBase ? bone.data->y : bone.y;
        bone.x += (tx - bx) * weight;
        bone.y += (ty - by) * weight;
        break;
      }
      case TimelineType::kScale: {
        if (!Sample(timeline, time, 2, false, v)) break;
        Bone& bone = skeleton.bones[timeline.target];
        const float tx = bone.data->scaleX * v[0], ty = bone.data->scaleY * v[1];
        const float bx = setupBase ? bone.data->scaleX : bone.scaleX;
        const float by = setupBase ? bone.data->scaleY : bone.scaleY;
        bone.scaleX += (tx - bx) * weight;
        bone.scaleY += (ty - by) * weight;
        break;
      }
      case TimelineType::kColor: {
        if (!Sample(timeline, time, 4, false, v)) break;
        Slot& slot = skeleton.slots[timeline.target];
        const Color base = setupBase ? slot.data->color : slot.color;
        slot.color.r += (v[0] - base.r) * weight;
        slot.color.g += (v[1] - base.g) * weight;
        slot.color.b += (v[2] - base.b) * weight;
        slot.color.a += (v[3] - base.a) * weight;
        break;
      }
      case TimelineType::kAttachment: {
        if (!attachments) break;
        const int key = KeyIndex(timeline, time);
        if (key < 0) break;
        Slot& slot = skeleton.slots[timeline.target];
        const std::string& name = timeline.names[key];
        slot.attachment = name.empty() ? nullptr : skeleton.GetAttachment(slot.data->index, name);
        break;
      }
      case TimelineType::kEvent:
        break;
    }
  }
}

float MixOf(const TrackEntry& entry) {
  if (!(entry.mixDuration > 0)) return 1.0f;
  return std::min(1.0f, entry.mixTime / entry.mixDuration);
}

void ResetChain(const TrackEntry* entry, Skeleton& skeleton) {
  for (; entry; entry = entry->mixingFrom) ResetToSetup(*entry->animation, skeleton);
}

// Entries being faded out change no attachments and send no events.
void ApplyEntry(const TrackEntry& entry, Skeleton& skeleton, float weight, bool setupBase,
                bool current) {
  float own = weight;
  if (entry.mixingFrom) {
    const float mix = MixOf(entry);
    ApplyEntry(*entry.mixingFrom, skeleton, weight * (1.0f - mix), setupBase, false);
    own = weight * mix;
  }
  ApplyAnimation(*entry.animation, skeleton, entry.AnimationTime(), own * entry.alpha, setupBase,
                 current);
}

}  // namespace

float TrackEntry::AnimationTime() const {
  const float duration = animation->duration;
  if (loop && duration > 0) return std::fmod(trackTime, duration);
  return std::min(trackTime, duration);
}

void AnimationStateData::SetMix(const std::string& from, const std::string& to, float duration) {
  const Animation* a = skeletonData.FindAnimation(from);
  const Animation* b = skeletonData.FindAnimation(to);
  if (a && b) mixes_[{a, b}] = duration;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
  auto it = mixes_.find({from, to});
  return it == mixes_.end() ? defaultMix : it->second;
}

struct AnimationState::Pending {
  EventType type;
  TrackEntry* entry;
  bool hasEvent;
  Event event;
};

AnimationState::AnimationState(const AnimationStateData& stateData) : data(stateData) {}

AnimationState::~AnimationState() {
  // The owner is going away; entries die with it without further events.
  listener = nullptr;
}

TrackEntry* AnimationState::NewEntry(int track, const Animation* animation, bool loop,
                                     const TrackEntry* last) {
  auto entry = std::make_unique<TrackEntry>();
  entry->animation = animation;
  entry->trackIndex = track;
  entry->loop = loop;
  entry->mixDuration = last ? data.GetMix(last->animation, animation) : 0.0f;
  entries_.push_back(std::move(entry));
  return entries_.back().get();
}

void AnimationState::SetCurrent(int track, TrackEntry* entry) {
  TrackEntry* from = tracks_[track];
  tracks_[track] = entry;
  if (from) {
    Queue(EventType::kInterrupt, from);
    entry->mixingFrom = from;
    entry->mixTime = 0;
  }
  Queue(EventType::kStart, entry);
}

TrackEntry* AnimationState::SetAnimation(int track, const Animation* animation, bool loop) {
  if (track < 0 || track >= kMaxTracks || !animation) return nullptr;
  if (static_cast<std::size_t>(track) >= tracks_.size()) tracks_.resize(track + 1, nullptr);
  TrackEntry* current = tracks_[track];
  if (current) {
    DisposeNext(current);
    if (current->trackLast < 0) {
      // Never played: fade from what it was fading from, and drop it.
      tracks_[track] = current->mixingFrom;
      current->mixingFrom = nullptr;
      Queue(EventType::kInterrupt, current);
      Queue(EventType::kEnd, current);
      Queue(EventType::kDispose, current);
      current = tracks_[track];
    }
  }
  TrackEntry* entry = NewEntry(track, animation, loop, current);
  SetCurrent(track, entry);
  Drain();
  return entry;
}

TrackEntry* AnimationState::AddAnimation(int track, const Animation* animation, bool loop,
                                         float delay) {
  if (track < 0 || track >= kMaxTracks || !animation) return nullptr;
  if (static_cast<std::size_t>(track) >= tracks_.size()) tracks_.resize(track + 1, nullptr);
  TrackEntry* last = tracks_[track];
  while (last && last->next) last = last->next;
  TrackEntry* entry = NewEntry(track, animation, loop, last);
  if (!last) {
    SetCurrent(track, entry);
  } else {
    last->next = entry;
    if (delay <= 0) {
      const float duration = last->animation->duration;
      if (duration > 0) {
        const float played = std::max(0.0f, last->trackTime);
        delay += duration * (1.0f + std::floor(played / duration)) - entry->mixDuration;
      } else {
        delay = 0;
      }
    }
  }
  entry->delay = std::max(0.0f, delay);
  Drain();
  return entry;
}

TrackEntry* AnimationState::GetCurrent(int track) const {
  if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[track];
}

void AnimationState::ClearTrack(int track) {
  TrackEntry* current = GetCurrent(track);
  if (!current) return;
  DisposeNext(current);
  EndChain(current);
  tracks_[track] = nullptr;
  Drain();
}

void AnimationState::ClearTracks() {
  for (std::size_t i = 0; i < tracks_.size(); ++i) ClearTrack(static_cast<int>(i));
}

void AnimationState::DisposeNext(TrackEntry* entry) {
  for (TrackEntry* next = entry->next; next;) {
    TrackEntry* after = next->next;
    Queue(EventType::kDispose, next);
    next = after;
  }
  entry->next = nullptr;
}

void AnimationState::EndChain(TrackEntry* entry) {
  while (entry) {
    TrackEntry* from = entry->mixingFrom;
    entry->mixingFrom = nullptr;
    Queue(EventType::kEnd, entry);
    Queue(EventType::kDispose, entry);
    entry = from;
  }
}

void AnimationState::UpdateMixingFrom(TrackEntry* entry, float delta) {
  TrackEntry* from = entry->mixingFrom;
  if (!from) return;
  UpdateMixingFrom(from, delta);
  // Ends only after one apply at the full mix, which brings what only the
  // faded entry keyed back to the setup pose.
  if (entry->mixTime > 0 && entry->mixTime >= entry->mixDuration) {
    entry->mixingFrom = nullptr;
    EndChain(from);
    return;
  }
  from->trackTime += delta * from->timeScale;
  from->trackLast = from->trackTime;
  entry->mixTime += delta * entry->timeScale;
}

void AnimationState::Update(float dt) {
  const float delta = dt * timeScale;
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    TrackEntry* entry = tracks_[i];
    if (!entry) continue;
    float d = delta * entry->timeScale;
    if (entry->delay > 0) {
      entry->delay -= d;
      if (entry->delay > 0) continue;
      d = -entry->delay;
      entry->delay = 0;
    }
    UpdateMixingFrom(entry, delta);
    const float last = entry->trackLast < 0 ? -1.0f : entry->trackTime;
    entry->trackTime += d;
    FireEvents_(entry, last);
    entry->trackLast = entry->trackTime;

    TrackEntry* next = entry->next;
    if (next && entry->trackTime - next->delay >= 0) {
      // Starts on the previous entry's clock; what it overshot, it has already played.
      const float overshoot = entry->trackTime - next->delay;
      entry->next = nullptr;
      next->delay = 0;
      SetCurrent(static_cast<int>(i), next);
      next->trackTime = overshoot;
      next->mixTime = overshoot;
      FireEvents_(next, -1.0f);
      next->trackLast = next->trackTime;
    }
  }
  Drain();
}

// Keyed events in (last, trackTime] of the animation's time, and completions.
// last < 0 means the entry has not played yet, so keys at time 0 go out too.
void AnimationState::FireEvents_(TrackEntry* entry, float last) {
  const Animation& animation = *entry->animation;
  const float duration = animation.duration;
  const float now = entry->trackTime;
  const Timeline* events = nullptr;
  for (const Timeline& t : animation.timelines) {
    if (t.type == TimelineType::kEvent) events = &t;
  }
  auto fire = [&](float lower, float upper) {
    if (!events) return;
    for (std::size_t k = 0; k < events->times.size(); ++k) {
      const float time = events->times[k];
      if (time > lower && time <= upper) {
        const Timeline::Key& key = events->events[k];
        Event event{key.data, time, key.intValue, key.floatValue, key.stringValue};
        Queue(EventType::kEvent, entry, &event);
      }
    }
  };
  if (!(duration > 0)) {
    if (last < 0) {
      fire(-1.0f, 0.0f);
      Queue(EventType::kComplete, entry);
    }
    return;
  }
  if (!entry->loop) {
    fire(last < 0 ? -1.0f : std::min(last, duration), std::min(now, duration));
    if ((last < duration) && now >= duration) Queue(EventType::kComplete, entry);
    return;
  }
  const double start = std::max(last, 0.0f);
  const double startCycle = std::floor(start / duration);
  const double lastCycle = std::floor(static_cast<double>(now) / duration);
  // A step over very many loops (or a time that is no number) completes the
  // loop without walking through it.
  if (!(lastCycle < 1e9)) {
    Queue(EventType::kComplete, entry);
    return;
  }
  // A step over many loops delivers the last two, not millions.
  const double firstCycle = lastCycle - startCycle > 2 ? lastCycle - 1 : startCycle;
  for (double cycle = firstCycle; cycle <= lastCycle; ++cycle) {
    const double base = cycle * duration;
    const float lower =
        cycle == startCycle ? static_cast<float>(last < 0 ? -1.0 : last - base) : -1.0f;
    const float upper = static_cast<float>(cycle == lastCycle ? now - base : duration);
    fire(lower, upper);
  }
  if (lastCycle > startCycle) Queue(EventType::kComplete, entry);
}

void AnimationState::Apply(Skeleton& skeleton) const {
  bool first = true;
  for (const TrackEntry* entry : tracks_) {
    if (!entry || entry->delay > 0) continue;
    if (first) ResetChain(entry, skeleton);
    ApplyEntry(*entry, skeleton, 1.0f, first, true);
    first = false;
  }
}

void AnimationState::Queue(EventType type, TrackEntry* entry, const Event* event) {
  pending_.push_back(Pending{type, entry, event != nullptr, event ? *event : Event{}});
}

void AnimationState::Drain() {
  if (draining_) return;
  draining_ = true;
  std::set<TrackEntry*> disposed;
  std::size_t delivered = 0;
  // Also when the listener throws: what it was told is done, entries whose
  // dispose it heard are freed, the rest waits for the next call.
  struct Finish {
    AnimationState& state;
    std::set<TrackEntry*>& disposed;
    std::size_t& delivered;
    ~Finish() {
      state.pending_.erase(state.pending_.begin(),
                           state.pending_.begin() + static_cast<std::ptrdiff_t>(delivered));
      if (!disposed.empty()) {
        std::erase_if(state.entries_, [&](const std::unique_ptr<TrackEntry>& e) {
          return disposed.count(e.get()) != 0;
        });
      }
      state.draining_ = false;
    }
  } finish{*this, disposed, delivered};
  // The listener may start or queue animations; their events join this pass.
  while (delivered < pending_.size()) {
    Pending p = pending_[delivered++];
    if (p.type == EventType::kDispose) disposed.insert(p.entry);
    if (listener) listener(this, p.type, p.entry, p.hasEvent ? &p.event : nullptr);
  }
}

}  // namespace vantorq::spine
