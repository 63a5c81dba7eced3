/*
 * Plays banks of sounds through OpenAL with two threads. The backend's methods keep the tables of
 * banks, buses, events, objects and playing ids, choose what to play and queue Commands in
 * pending_. RenderAudio hands that queue to VoiceThread, which starts, mixes, refills and ends the
 * voices, and brings back the playing ids that have ended; until that call nothing queued takes
 * effect. Without a device the voice thread just counts down the voices' lengths, so playing ids
 * still end. Starting the engine opens the device before the thread, and CloseEngine takes them
 * down in the opposite order.
 */
#include "sound/engine/openalbackend.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <set>
#include <system_error>

#include "common/filesystem/file.h"
#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "sound/engine/audiofile.h"
#include "sound/engine/soundbank.h"
#include "sound/engine/soundengine.h"

namespace vantorq::soundengine {

namespace fs = std::filesystem;

namespace detail {

// Shared by the actions that can play the sound and the voices that do. The buffer belongs to the
// backend, which deletes it in CloseEngine once the voice thread has gone.
struct SoundAsset {
  std::string name;
  fs::path file;
  bool stream = false;
  AudioInfo info;
  ALuint buffer = 0;  // the decoded sound; 0 for streams and without a device
};

using SoundList = std::vector<std::shared_ptr<const SoundAsset>>;

// One play step of an event. LoadBank fills it before it can be posted and nothing changes it
// afterwards, so both threads read it without a lock.
struct PlayAction {
  SoundList sounds;
  UniqueId bus = 0;
  float volume = 1.0f;
  // Half the width of the draw around volume: 0.8 with 0.1 gives 0.7 to 0.9.
  float volumeRandom = 0.0f;
  float pitch = 1.0f;
  // Relative to pitch: pitch 2.0 with 0.1 gives 1.8 to 2.2.
  float pitchRandom = 0.0f;
  bool loop = false;
  float fadeSeconds = 0.0f;
  Selector selector = Selector::kNone;
  // The state or switch group, as selector says, whose value is the key into cases.
  UniqueId group = 0;
  std::map<UniqueId, SoundList> cases;

  // The sounds for a group value; the play's own sounds when none match.
  const SoundList& Choices(std::optional<UniqueId> value) const {
    if (value) {
      auto found = cases.find(*value);
      // A case that exists is taken even if its list is empty; the fallback is for values without
      // a case.
      if (found != cases.end()) return found->second;
    }
    return sounds;
  }
};

// One message from the backend to the voice thread. All kinds share the struct, and fields a kind
// does not use keep their defaults.
struct Command {
  enum class Kind {
    kStart,
    kStopPlaying,
    kStopObject,
    kReleaseObject,
    kStopEverything,
    kPlace,
    kBusGain,
    kState
  };
  Kind kind = Kind::kStart;
  PlayingId playing = kInvalidPlayingId;
  GameObjectId object = 0;
  std::shared_ptr<const PlayAction> action;
  std::shared_ptr<const SoundAsset> sound;
  float gain = 1.0f;  // kStart: the voice's volume; kPlace: distance fade; kBusGain: the bus's
  float pitch = 1.0f;
  float seconds = 0.0f;  // kBusGain: how long the change takes
  float pan = 0.0f;      // -1 left .. 1 right
  UniqueId id = 0;       // kBusGain: bus; kState: group
  UniqueId value = 0;    // kState: the group's new state
};

namespace {

// Four buffers of 8192 frames hold 32768 frames, about 0.68 seconds at 48000 Hz. A voice thread
// held up for longer lets a stream run dry.
constexpr std::size_t kStreamBuffers = 4;
constexpr std::size_t kStreamFrames = 8192;
// The longest sleep between two passes; it also sets how fine fades are, about 0.01 per step for a
// fade of one second.
constexpr auto kTick = std::chrono::milliseconds(10);

// A bus's gain on its way to a new value.
struct Ramp {
  float current = 0.0f;
  float target = 0.0f;
  // Never negative: Update takes the direction from comparing target with current. 0 means the
  // ramp is at rest.
  float perSecond = 0.0f;
  // False until the bus's first gain arrives, which is then applied at once for lack of a value to
  // start from.
  bool known = false;
};

// The defaults mean straight ahead at full gain.
struct Placement {
  float pan = 0.0f;
  float gain = 1.0f;
};

// One sound being played. Several voices can share a playing id, because an event may hold several
// plays and a state change adds successors; the id ends with the last of them.
struct Voice {
  PlayingId playing = kInvalidPlayingId;
  GameObjectId object = 0;
  std::shared_ptr<const PlayAction> action;
  std::shared_ptr<const SoundAsset> sound;
  float gain = 1.0f;
  float pitch = 1.0f;
  float fade = 1.0f;
  float fadePerSecond = 0.0f;  // > 0 fading in, < 0 fading out to its end
  // A request for removal. Sweep releases and erases such voices at the end of the pass, so the
  // loops over voices_ never erase while they iterate.
  bool done = false;

  ALuint source = 0;
  // Both start values lie outside the ranges in use, 0 to 1 and -1 to 1, so the first ApplyMix
  // sets gain and position.
  float appliedGain = -1.0f;
  float appliedPan = 2.0f;
  // Streamed sounds.
  std::unique_ptr<AudioReader> reader;
  std::array<ALuint, kStreamBuffers> buffers{};
  // Set when Fill finds no more data; the buffers still queued play out before the voice ends.
  bool readerEnded = false;
  // Without a device: how long the voice has left to last.
  double remaining = std::numeric_limits<double>::infinity();
};

}  // namespace

// The one thread that drives OpenAL's sources.
class VoiceThread {
 public:
  explicit VoiceThread(bool audible) : audible_(audible), random_(std::random_device{}()) {
    // Started in the constructor's body, when all the members that Run uses are initialized.
    thread_ = std::thread([this] { Run(); });
  }

  ~VoiceThread() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    // After the join no other thread uses voices_, so the loop below needs no lock.
    thread_.join();
    for (auto& voice : voices_) Release(*voice);
  }

  // Main thread: hands over a frame's commands and takes the playing ids
  // whose voices have all ended.
  std::vector<PlayingId> Exchange(std::vector<Command>& commands) {
    std::vector<PlayingId> finished;
    {
      std::lock_guard lock(mutex_);
      if (!commands.empty()) {
        // Either way the caller's vector ends up empty. Commands not yet taken stay ahead of the
        // new ones, since a stop must not overtake the start it refers to.
        if (inbox_.empty()) {
          inbox_.swap(commands);
        } else {
          std::move(commands.begin(), commands.end(), std::back_inserter(inbox_));
          commands.clear();
        }
        // Counts hand-overs, not commands; WaitIdle compares it with processed_.
        ++submitted_;
      }
      finished.swap(finished_);
    }
    wake_.notify_one();
    return finished;
  }

  // Waits for the hand-overs made before the call, not for later ones: with submitted_ at 5 it
  // returns once processed_ reaches 5, after that batch was applied, updated and swept.
  void WaitIdle() {
    std::unique_lock lock(mutex_);
    std::uint64_t target = submitted_;
    idle_.wait(lock, [&] { return processed_ >= target; });
  }

 private:
  void Run() {
    std::vector<Command> batch;
    auto last = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!quit_) {
      // Wakes early for commands or the end, and otherwise after a tick, because fades, streams
      // and ended voices need attention without commands too.
      wake_.wait_for(lock, kTick, [&] { return quit_ || !inbox_.empty(); });
      if (quit_) break;
      // Only the swap happens under the lock; the OpenAL calls and file reads that follow do not
      // hold up Exchange.
      batch.swap(inbox_);
      // Read together with the swap: a hand-over that arrives during this pass raises submitted_
      // but has not been processed yet.
      std::uint64_t taken = submitted_;
      lock.unlock();

      for (auto& command : batch) Apply(command);
      batch.clear();
      auto now = std::chrono::steady_clock::now();
      // Uses the measured time instead of kTick, so a late pass moves fades and ramps by a
      // correspondingly larger step.
      Update(std::chrono::duration<double>(now - last).count());
      last = now;
      std::vector<PlayingId> ended = Sweep();

      lock.lock();
      // Appended, because several passes may go by before the next Exchange collects the ids.
      finished_.insert(finished_.end(), ended.begin(), ended.end());
      processed_ = taken;
      idle_.notify_all();
    }
  }

  // Carries out one command. The stop kinds just mark voices as done, and Sweep in the same pass
  // removes them.
  void Apply(Command& command) {
    using Kind = Command::Kind;
    switch (command.kind) {
      case Kind::kStart: {
        auto voice = std::make_unique<Voice>();
        voice->playing = command.playing;
        voice->object = command.object;
        voice->action = std::move(command.action);
        voice->sound = std::move(command.sound);
        voice->gain = command.gain;
        voice->pitch = command.pitch;
        Begin(*voice);
        // Kept even if Begin has marked it done: Sweep then reports its playing id and the backend
        // can forget it.
        voices_.push_back(std::move(voice));
        break;
      }
      case Kind::kStopPlaying:
        for (auto& voice : voices_) {
          if (voice->playing == command.playing) voice->done = true;
        }
        break;
      case Kind::kStopObject:
        for (auto& voice : voices_) {
          if (voice->object == command.object) voice->done = true;
        }
        placements_.erase(command.object);
        break;
      case Kind::kReleaseObject:
        // Its voices play on where they were last placed.
        released_.insert(command.object);
        break;
      case Kind::kStopEverything:
        for (auto& voice : voices_) voice->done = true;
        break;
      case Kind::kPlace:
        // An id that is placed again is in use again, so Sweep must no longer drop its placement
        // when the old voices end.
        released_.erase(command.object);
        placements_[command.object] = {command.pan, command.gain};
        break;
      case Kind::kBusGain: {
        Ramp& ramp = busGains_[command.id];
        ramp.target = command.gain;
        // Applied at once for a change without duration and for a bus heard of for the first time.
        if (command.seconds <= 0.0f || !ramp.known) {
          ramp.current = command.gain;
          ramp.perSecond = 0.0f;
        } else {
          // From 0.2 to 1.0 in 2 seconds is 0.4 per second. A change that arrives during a ramp
          // starts from the gain reached so far.
          ramp.perSecond = std::abs(ramp.target - ramp.current) / command.seconds;
        }
        ramp.known = true;
        break;
      }
      case Kind::kState:
        ChangeState(command.id, command.value);
        break;
    }
  }

  // Voices that follow the group move to its new state's sound, the old one
  // fading out while the new one fades in.
  void ChangeState(UniqueId group, UniqueId state) {
    // Collected apart, since adding to voices_ inside the loop over it would invalidate the
    // iteration.
    std::vector<std::unique_ptr<Voice>> started;
    for (auto& voice : voices_) {
      const PlayAction& action = *voice->action;
      // Voices that are ending already are passed over; a successor they got earlier is in voices_
      // itself and is moved in its own turn.
      if (voice->done || voice->fadePerSecond < 0.0f || action.selector != Selector::kState ||
          action.group != group) {
        continue;
      }
      const SoundList& choices = action.Choices(state);
      // A voice whose sound also fits the new state plays on without a restart.
      if (std::find(choices.begin(), choices.end(), voice->sound) != choices.end()) continue;
      bool instant = action.fadeSeconds <= 0.0f;
      if (instant) {
        voice->done = true;
      } else {
        // fadeSeconds of 2 gives -0.5 per second, so a voice that had faded in only to 0.6 is gone
        // after 1.2 seconds.
        voice->fadePerSecond = -1.0f / action.fadeSeconds;
      }
      // The new state has no sound: the old voice ends without a successor.
      if (choices.empty()) continue;
      auto next = std::make_unique<Voice>();
      // With the same playing id a later stop reaches both voices, and the id does not end while
      // the successor plays.
      next->playing = voice->playing;
      next->object = voice->object;
      next->action = voice->action;
      next->sound =
          choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random_)];
      // Volume and pitch are taken over rather than drawn again, so the change of state does not
      // make the play jump.
      next->gain = voice->gain;
      next->pitch = voice->pitch;
      if (!instant) {
        next->fade = 0.0f;
        next->fadePerSecond = 1.0f / action.fadeSeconds;
      }
      Begin(*next);
      started.push_back(std::move(next));
    }
    for (auto& voice : started) voices_.push_back(std::move(voice));
  }

  // Multiplies the voice's volume, bus, distance and fade: 0.8 * 0.5 * 1 * 0.5 is 0.2. A bus whose
  // gain has not arrived counts as silent, an object never placed as near.
  float TargetGain(const Voice& voice) const {
    float bus = 0.0f;
    auto found = busGains_.find(voice.action->bus);
    if (found != busGains_.end()) bus = found->second.current;
    float placed = 1.0f;
    auto place = placements_.find(voice.object);
    if (place != placements_.end()) placed = place->second.gain;
    return std::clamp(voice.gain * bus * placed * voice.fade, 0.0f, 1.0f);
  }

  float Pan(const Voice& voice) const {
    auto place = placements_.find(voice.object);
    return place == placements_.end() ? 0.0f : place->second.pan;
  }

  // Gives a new voice its source and data and starts it. Failures mark the voice done instead of
  // throwing, and Release later frees whatever had been made.
  void Begin(Voice& voice) {
    const SoundAsset& sound = *voice.sound;
    if (!audible_) {
      // A sound of 3 seconds at pitch 1.5 lasts 2. Loops keep the infinite default.
      if (!voice.action->loop) voice.remaining = sound.info.Seconds() / voice.pitch;
      return;
    }
    // The AL error state is shared with the main thread's bank loading, so
    // results are checked by what they made, not by alGetError.
    voice.source = 0;
    alGenSources(1, &voice.source);
    if (voice.source == 0 || alIsSource(voice.source) != AL_TRUE) {
      // Every source is taken: this voice is dropped.
      voice.source = 0;
      voice.done = true;
      return;
    }
    // Positions are relative to the listener, so ApplyMix can express pan as a direction alone.
    alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(voice.source, AL_PITCH, voice.pitch);
    // Set before playback starts; otherwise the first moment would sound at OpenAL's default gain
    // of 1.
    ApplyMix(voice);
    if (sound.stream) {
      try {
        // Each voice opens the file for itself, so two voices of one stream have separate read
        // positions.
        voice.reader = std::make_unique<AudioReader>(sound.file);
      } catch (const std::exception& error) {
        VANTORQ_LOG_WARN("[sound] " << error.what());
        voice.done = true;
        return;
      }
      alGenBuffers(static_cast<ALsizei>(kStreamBuffers), voice.buffers.data());
      if (std::any_of(voice.buffers.begin(), voice.buffers.end(),
                      [](ALuint buffer) { return alIsBuffer(buffer) != AL_TRUE; })) {
        // Zeroed so that Release does not try to delete them.
        voice.buffers.fill(0);
        voice.done = true;
        return;
      }
      for (ALuint buffer : voice.buffers) {
        // A short sound may need fewer than all the buffers; those left over stay unqueued until
        // Release deletes them.
        if (!Fill(voice, buffer)) break;
        alSourceQueueBuffers(voice.source, 1, &buffer);
      }
    } else if (sound.buffer != 0) {
      alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(sound.buffer));
      // The device loops whole buffers only. A stream loops in Fill, as looping its source would
      // repeat the few queued pieces.
      alSourcei(voice.source, AL_LOOPING, voice.action->loop ? AL_TRUE : AL_FALSE);
    } else {
      // LoadBank could not hand this sound to the device, so its voice ends at once.
      voice.done = true;
      return;
    }
    alSourcePlay(voice.source);
  }

  // Reads the next piece of a stream into a buffer; false at its end.
  bool Fill(Voice& voice, ALuint buffer) {
    if (voice.readerEnded) return false;
    const AudioInfo& info = voice.reader->Info();
    // One scratch vector serves all streams, because alBufferData copies the samples before the
    // next Fill.
    samples_.resize(kStreamFrames * static_cast<std::size_t>(info.channels));
    std::size_t frames = voice.reader->Read(samples_.data(), kStreamFrames);
    // Rewinds only after a read that gave nothing, so the last piece of a round may be short. It
    // tries once: a file that gives nothing even then ends the stream instead of looping here
    // forever.
    if (frames == 0 && voice.action->loop && voice.reader->Rewind()) {
      frames = voice.reader->Read(samples_.data(), kStreamFrames);
    }
    if (frames == 0) {
      voice.readerEnded = true;
      return false;
    }
    // The size is in bytes: 8192 stereo frames of 16 bits are 8192 * 2 * 2 = 32768.
    alBufferData(buffer, info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 samples_.data(),
                 static_cast<ALsizei>(frames * static_cast<std::size_t>(info.channels) *
                                      sizeof(std::int16_t)),
                 info.rate);
    return true;
  }

  void ApplyMix(Voice& voice) {
    float gain = TargetGain(voice);
    // The last value sent is remembered, so unchanged voices cost no OpenAL call in a pass.
    if (gain != voice.appliedGain) {
      alSourcef(voice.source, AL_GAIN, gain);
      voice.appliedGain = gain;
    }
    float pan = Pan(voice);
    if (pan != voice.appliedPan) {
      // A direction on the listener's horizontal plane: hard left, ahead,
      // hard right. Distance is left to the gain.
      float angle = pan * std::numbers::pi_v<float> / 2.0f;
      // Pan 0 gives (0, 0, -1), straight ahead for OpenAL's default listener; pan 1 gives (1, 0,
      // 0); pan 0.5 about (0.71, 0, -0.71).
      alSource3f(voice.source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
      voice.appliedPan = pan;
    }
  }

  // Moves time on. The bus ramps go first, so the voices mixed afterwards use this pass's gains.
  void Update(double seconds) {
    for (auto& [bus, ramp] : busGains_) {
      if (ramp.perSecond == 0.0f) continue;
      float step = ramp.perSecond * static_cast<float>(seconds);
      // The last step lands exactly on the target instead of passing it and swinging back.
      if (std::abs(ramp.target - ramp.current) <= step) {
        ramp.current = ramp.target;
        ramp.perSecond = 0.0f;
      } else {
        ramp.current += ramp.target > ramp.current ? step : -step;
      }
    }
    for (auto& pointer : voices_) {
      Voice& voice = *pointer;
      if (voice.done) continue;
      if (voice.fadePerSecond != 0.0f) {
        voice.fade += voice.fadePerSecond * static_cast<float>(seconds);
        if (voice.fade >= 1.0f) {
          voice.fade = 1.0f;
          voice.fadePerSecond = 0.0f;
        } else if (voice.fade <= 0.0f) {
          voice.fade = 0.0f;
          voice.done = true;
          // No mixing for a voice that has faded out; Sweep stops its source in this same pass.
          continue;
        }
      }
      if (!audible_) {
        // Infinity stays infinity, so a looping voice lasts until it is stopped.
        voice.remaining -= seconds;
        if (voice.remaining <= 0.0) voice.done = true;
        continue;
      }
      ApplyMix(voice);
      // Done before the state is read, because Refill may start a source again that had run dry.
      if (voice.reader) Refill(voice);
      ALint state = AL_STOPPED;
      alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
      if (state != AL_STOPPED) continue;
      ALint queued = 0;
      alGetSourcei(voice.source, AL_BUFFERS_QUEUED, &queued);
      ALint processed = 0;
      alGetSourcei(voice.source, AL_BUFFERS_PROCESSED, &processed);
      if (voice.reader && !voice.readerEnded && queued > processed) {
        // The stream ran dry before we refilled it: carry on.
        alSourcePlay(voice.source);
      } else if (!voice.reader || voice.readerEnded) {
        // A stopped source means the end for a decoded sound, but for a stream only once its
        // reader has ended too.
        voice.done = true;
      }
    }
  }

  // Takes back the buffers already played and queues them again with the next pieces of the file.
  void Refill(Voice& voice) {
    ALint processed = 0;
    alGetSourcei(voice.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(voice.source, 1, &buffer);
      // At the stream's end the buffer stays out of the queue, which drains until the source
      // stops. It is still listed in voice.buffers, so Release deletes it.
      if (Fill(voice, buffer)) {
        alSourceQueueBuffers(voice.source, 1, &buffer);
      }
    }
    ALint state = AL_STOPPED;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    ALint queued = 0;
    alGetSourcei(voice.source, AL_BUFFERS_QUEUED, &queued);
    // A source that played its whole queue has stopped, and queueing more does not start it again.
    if (state == AL_STOPPED && queued > 0) alSourcePlay(voice.source);
  }

  void Release(Voice& voice) {
    if (voice.source != 0) {
      alSourceStop(voice.source);
      // Detaches the buffers first: OpenAL refuses to delete one that a source still holds, be it
      // a stream's own below or a shared one in CloseEngine. Without a device all names are 0 and
      // no call is made.
      alSourcei(voice.source, AL_BUFFER, 0);
      alDeleteSources(1, &voice.source);
      voice.source = 0;
    }
    if (voice.buffers[0] != 0) {
      alDeleteBuffers(static_cast<ALsizei>(kStreamBuffers), voice.buffers.data());
      voice.buffers.fill(0);
    }
    voice.reader.reset();
  }

  // Drops the ended voices; the playing ids left without a voice.
  std::vector<PlayingId> Sweep() {
    std::vector<PlayingId> ended;
    for (auto& voice : voices_) {
      if (!voice->done) continue;
      // Must come before the erase below, since a Voice does not free its OpenAL names by itself.
      Release(*voice);
      ended.push_back(voice->playing);
    }
    std::erase_if(voices_, [](const auto& voice) { return voice->done; });
    // Looked at after the ended voices are gone: a released object gives up its placement with its
    // last voice.
    std::erase_if(released_, [&](GameObjectId object) {
      if (std::any_of(voices_.begin(), voices_.end(),
                      [&](const auto& voice) { return voice->object == object; })) {
        return false;
      }
      placements_.erase(object);
      return true;
    });
    // An id with another voice left is taken out again: if one of two voices of id 7 ends, 7 is
    // reported only when the other ends as well.
    std::erase_if(ended, [&](PlayingId playing) {
      return std::any_of(voices_.begin(), voices_.end(),
                         [&](const auto& voice) { return voice->playing == playing; });
    });
    // Two voices of one id may end in the same pass; std::unique drops only neighbours, hence the
    // sort.
    std::sort(ended.begin(), ended.end());
    ended.erase(std::unique(ended.begin(), ended.end()), ended.end());
    return ended;
  }

  const bool audible_;
  // Guards the queues, the counters and the quit flag below, which both threads use.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<Command> inbox_;
  std::vector<PlayingId> finished_;
  std::uint64_t submitted_ = 0;
  std::uint64_t processed_ = 0;
  bool quit_ = false;

  // The voice thread's own.
  std::vector<std::unique_ptr<Voice>> voices_;
  std::map<GameObjectId, Placement> placements_;
  std::set<GameObjectId> released_;  // unregistered, placed until their voices end
  std::map<UniqueId, Ramp> busGains_;
  std::vector<std::int16_t> samples_;
  std::mt19937 random_;

  std::thread thread_;
};

}  // namespace detail

using detail::Command;

namespace {}  // namespace

// Created only when a context has been made current, so a non-null device_ means that OpenAL can
// be called.
struct OpenALBackend::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
};

OpenALBackend::OpenALBackend() : random_(std::random_device{}()) {}

// Also fits an engine that was never started: there is no thread or device to take down and the
// tables are empty.
OpenALBackend::~OpenALBackend() { CloseEngine(); }

bool OpenALBackend::HasDevice() const { return device_ != nullptr; }

// Returns when the voice thread has carried out all that was queued. Ids that end in that pass are
// collected by the next RenderAudio.
void OpenALBackend::Flush() {
  if (!voices_) return;
  RenderAudio(true);
  voices_->WaitIdle();
}

bool OpenALBackend::ObjectKnown(GameObjectId object) const { return objects_.count(object) != 0; }

void OpenALBackend::OpenDevice() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (device == nullptr) {
    VANTORQ_LOG_WARN("[sound] no audio device could be opened; the game runs without sound");
    return;
  }
  const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  // Copied now, because the library's text may not be read after the device is closed, and the
  // warning below still needs it.
  std::string deviceName = name != nullptr ? name : "";
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
    // The context has to be destroyed before its device is closed.
    if (context != nullptr) alcDestroyContext(context);
    alcCloseDevice(device);
    VANTORQ_LOG_WARN("[sound] the audio device '"
                     << deviceName << "' cannot be used; the game runs without sound");
    return;
  }
  // Distance is applied as gain by the voices; positions give direction only.
  alDistanceModel(AL_NONE);
  deviceName_ = deviceName;
  device_ = std::make_unique<Device>(Device{device, context});
}

void OpenALBackend::CloseEngine() {
  // First of all: its destructor joins the thread and frees the sources, which needs the context
  // still current and lets go of the buffers deleted below.
  voices_.reset();
  pending_.clear();
  if (device_) {
    for (auto& sound : sounds_) {
      if (sound->buffer != 0) alDeleteBuffers(1, &sound->buffer);
      sound->buffer = 0;
    }
    // A context should not be current when it is destroyed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(device_->context);
    alcCloseDevice(device_->device);
    device_.reset();
  }
  deviceName_.clear();
  sounds_.clear();
  banks_.clear();
  buses_.clear();
  events_.clear();
  objects_.clear();
  listener_.reset();
  states_.clear();
  globalRtpcs_.clear();
  // nextPlaying_ is not reset, so a restarted engine goes on counting instead of reusing the ids
  // just forgotten.
  playing_.clear();
}

bool OpenALBackend::Start(Module module) {
  if (modules_.IsRunning(module) || !modules_.PrerequisitesRun(module)) return false;
  if (module == Module::kSoundEngine) {
    // No device is no failure: the engine runs on, silent.
    OpenDevice();
    // Comes after OpenDevice, as the thread has to know whether there is a device. The current
    // context is process-wide, so the thread can use it.
    voices_ = std::make_unique<detail::VoiceThread>(device_ != nullptr);
  }
  modules_.MarkRunning(module);
  return true;
}

// Stopping the sound engine forgets banks, objects and states as well; after a restart they have
// to be loaded and set again. Stopping another module leaves them alone.
void OpenALBackend::Stop(Module module) {
  if (modules_.Stop(module) && module == Module::kSoundEngine) {
    CloseEngine();
  }
}

bool OpenALBackend::IsRunning(Module module) const { return modules_.IsRunning(module); }

bool OpenALBackend::SetCurrentLanguage(const std::string& language) {
  return modules_.SetLanguage(language);
}

bool OpenALBackend::SetBankBasePath(const std::filesystem::path& folder) {
  return modules_.SetBankBasePath(folder);
}

void OpenALBackend::SetLocalOutput(int errorLevel) { modules_.SetLocalOutput(errorLevel); }

bool OpenALBackend::SetListenerSpatialization(int, bool) { return EngineRuns(); }

// Works in stages: read, parse, check into local tables, hand the samples to the device, then
// merge into the backend. The returns before the device stage therefore have nothing to undo.
BankLoadResult OpenALBackend::LoadBank(const std::string& name, MemoryPoolId) {
  BankLoadResult result;
  if (!EngineRuns()) return result;
  if (!modules_.IsRunning(Module::kStreamDevice)) return result;
  fs::path file = modules_.BankBasePath() / name;
  std::string text;
  try {
    // One byte more than a bank may have: the parser then reports the size.
    text = file::ReadPrefix(file, kMaxBankBytes + 1);
  } catch (const RuntimeError& error) {
    VANTORQ_LOG_WARN("[sound] bank '" << file.generic_string()
                                      << "' cannot be opened: " << error.GetMessage());
    return result;
  }
  // Built from the file name without folder and extension, so "a/Boss.x" and "b/Boss.y" count as
  // the same bank and the second is refused.
  UniqueId id = GetIDFromString(fs::path(name).stem().string());
  if (banks_.count(id) != 0) return result;

  auto report = [&](int line, const std::string& message) {
    VANTORQ_LOG_WARN("[sound] bank '" << file.generic_string() << "', line " << line << ": "
                                      << message);
  };
  BankData data;
  try {
    data = ParseBank(text);
  } catch (const BankError& fault) {
    report(fault.Line(), fault.what());
    return result;
  }

  // Check everything before anything is kept: a bad bank leaves no trace.
  std::map<UniqueId, Bus> newBuses;
  auto busKnown = [&](UniqueId bus) { return buses_.count(bus) != 0 || newBuses.count(bus) != 0; };
  for (const auto& bus : data.buses) {
    UniqueId busId = GetIDFromString(bus.name);
    if (busKnown(busId)) {
      report(bus.line, "bus '" + bus.name + "' is already defined");
      return result;
    }
    Bus entry{bus.name, 0, std::nullopt};
    if (!bus.parent.empty()) {
      entry.parent = GetIDFromString(bus.parent);
      // A parent must come before its child, in an earlier bank or further up in this one. That
      // order also keeps the chain BusGain climbs free of loops.
      if (!busKnown(entry.parent)) {
        report(bus.line, "parent bus '" + bus.parent + "' is not defined");
        return result;
      }
    }
    if (bus.hasVolume) entry.volumeParameter = bus.volumeParameter;
    newBuses[busId] = entry;
  }

  fs::path folder = file.parent_path();
  std::vector<std::shared_ptr<detail::SoundAsset>> sounds;
  std::vector<std::vector<std::int16_t>> samples;
  for (const auto& sound : data.sounds) {
    auto asset = std::make_shared<detail::SoundAsset>();
    asset->name = sound.name;
    asset->file = folder / sound.file;
    asset->stream = sound.stream;
    try {
      // Streams are opened too, to check the file and learn its format; this reader closes at the
      // end of the block.
      AudioReader reader(asset->file);
      asset->info = reader.Info();
      if (sound.stream) {
        // An empty entry keeps samples and sounds at the same index for the device stage.
        samples.emplace_back();
      } else {
        try {
          samples.push_back(DecodeWhole(reader));
        } catch (const std::exception& fault) {
          // DecodeWhole's messages do not name the file, whereas AudioReader's already do.
          throw std::runtime_error("sound file '" + asset->file.generic_string() + "' " +
                                   fault.what());
        }
      }
    } catch (const std::exception& fault) {
      report(sound.line, fault.what());
      return result;
    }
    sounds.push_back(std::move(asset));
  }

  std::map<UniqueId, Event> newEvents;
  for (const auto& event : data.events) {
    if (events_.count(event.id) != 0) {
      report(event.line, "event '" + event.name + "' is already loaded from another bank");
      return result;
    }
    Event entry;
    for (const auto& action : event.actions) {
      if (action.kind == BankAction::Kind::kStop) {
        entry.stops.push_back(action.stopEvent);
        continue;
      }
      auto play = std::make_shared<detail::PlayAction>();
      play->bus = GetIDFromString(action.bus);
      if (!busKnown(play->bus)) {
        report(action.line, "bus '" + action.bus + "' is not defined");
        return result;
      }
      // Indices count within this bank's own list; the asset itself is shared, not copied.
      for (std::size_t index : action.sounds) play->sounds.push_back(sounds[index]);
      for (const auto& kase : action.cases) {
        auto& list = play->cases[kase.value];
        for (std::size_t index : kase.sounds) list.push_back(sounds[index]);
      }
      play->volume = action.volume;
      play->volumeRandom = action.volumeRandom;
      play->pitch = action.pitch;
      play->pitchRandom = action.pitchRandom;
      play->loop = action.loop;
      play->fadeSeconds = action.fadeSeconds;
      play->selector = action.selector;
      play->group = action.group;
      entry.plays.push_back(std::move(play));
    }
    newEvents[event.id] = std::move(entry);
  }

  // Placed after the last check that can refuse the bank, so no buffer has to be taken back.
  if (device_) {
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      if (sounds[i]->stream) continue;
      const AudioInfo& info = sounds[i]->info;
      const auto bytes = static_cast<ALsizei>(samples[i].size() * sizeof(std::int16_t));
      ALuint buffer = 0;
      alGenBuffers(1, &buffer);
      // The size is read back instead of asking alGetError, whose state the voice thread shares.
      // Without a buffer it stays 0, which differs from bytes because DecodeWhole never returns an
      // empty sound.
      ALint stored = 0;
      if (buffer != 0 && alIsBuffer(buffer) == AL_TRUE) {
        alBufferData(buffer, info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     samples[i].data(), bytes, info.rate);
        alGetBufferi(buffer, AL_SIZE, &stored);
      }
      if (stored != bytes) {
        if (buffer != 0) alDeleteBuffers(1, &buffer);
        buffer = 0;
        report(data.sounds[i].line,
               "sound '" + sounds[i]->name + "' cannot be handed to the device; it stays silent");
      }
      // Written before any event can refer to the asset from the voice thread. A 0 makes Begin
      // drop the voice, while the rest of the bank still loads.
      sounds[i]->buffer = buffer;
    }
  }

  for (auto& sound : sounds) sounds_.push_back(std::move(sound));
  // merge leaves clashing keys behind; the checks above have ruled them out, so everything moves
  // over.
  buses_.merge(newBuses);
  events_.merge(newEvents);
  banks_[id] = name;
  // A new bus is silent in the voice thread until its first gain arrives.
  SendBusGains();
  return {true, id};
}

bool OpenALBackend::RegisterGameObj(GameObjectId object, const std::string&, std::uint32_t) {
  if (!EngineRuns()) return false;
  if (object == kGlobalGameObject) return false;
  // Registering a known object again changes nothing: its switches, values and position stay.
  objects_.try_emplace(object);
  return true;
}

bool OpenALBackend::UnregisterGameObj(GameObjectId object) {
  if (!EngineRuns()) return false;
  const auto found = objects_.find(object);
  if (found == objects_.end()) return false;
  // What the object plays goes on to its end; only control over it is lost.
  Command command;
  command.kind = Command::Kind::kReleaseObject;
  command.object = object;
  Send(std::move(command));
  // Its entries in playing_ stay until the voice thread reports those ids as ended.
  objects_.erase(found);
  return true;
}

PlayingId OpenALBackend::PostEvent(UniqueId event, GameObjectId object) {
  if (!EngineRuns() || !ObjectKnown(object)) return kInvalidPlayingId;
  auto found = events_.find(event);
  if (found == events_.end()) return kInvalidPlayingId;
  PlayingId playing = nextPlaying_++;
  // When the counter comes round to the invalid id it goes on at 1, so that value is never given
  // to an accepted event.
  if (nextPlaying_ == kInvalidPlayingId) nextPlaying_ = 1;

  // Stops go out before the starts below, and the new id is not in playing_ yet, so an event that
  // stops itself restarts its sound instead of silencing it.
  for (UniqueId stopped : found->second.stops) {
    for (auto it = playing_.begin(); it != playing_.end();) {
      if (it->second.first == object && it->second.second == stopped) {
        Command command;
        command.kind = Command::Kind::kStopPlaying;
        command.playing = it->first;
        Send(std::move(command));
        it = playing_.erase(it);
      } else {
        ++it;
      }
    }
  }

  auto uniform = [&](float centre, float range) {
    return range > 0.0f
               ? std::uniform_real_distribution<float>(centre - range, centre + range)(random_)
               : centre;
  };
  bool started = false;
  for (const auto& play : found->second.plays) {
    std::optional<UniqueId> value;
    if (play->selector == Selector::kState) {
      auto state = states_.find(play->group);
      // A group that was never set leaves value empty, and Choices falls back to the play's own
      // sounds.
      if (state != states_.end()) value = state->second;
    } else if (play->selector == Selector::kSwitch) {
      // Switches are read only at this point: unlike a state, a later change does not move voices
      // already playing.
      const auto& switches = objects_[object].switches;
      auto choice = switches.find(play->group);
      if (choice != switches.end()) value = choice->second;
    }
    const auto& choices = play->Choices(value);
    if (choices.empty()) continue;
    Command command;
    command.kind = Command::Kind::kStart;
    command.playing = playing;
    command.object = object;
    command.action = play;
    command.sound =
        choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random_)];
    command.gain = std::clamp(uniform(play->volume, play->volumeRandom), 0.0f, 1.0f);
    command.pitch = play->pitch * uniform(1.0f, play->pitchRandom);
    Send(std::move(command));
    started = true;
  }
  // Only ids with a voice are recorded, since only those are reported as ended; an entry for a
  // pure stop event would stay behind.
  if (started) playing_[playing] = {object, event};
  return playing;
}

bool OpenALBackend::PostTrigger(UniqueId, GameObjectId object) {
  return EngineRuns() && ObjectKnown(object);
}

bool OpenALBackend::SetState(UniqueId group, UniqueId state) {
  if (!EngineRuns()) return false;
  // Remembered for events posted later, while the command moves the voices already playing.
  states_[group] = state;
  Command command;
  command.kind = Command::Kind::kState;
  command.id = group;
  command.value = state;
  Send(std::move(command));
  return true;
}

bool OpenALBackend::SetSwitch(UniqueId group, UniqueId switchState, GameObjectId object) {
  if (!EngineRuns() || !ObjectKnown(object)) return false;
  objects_[object].switches[group] = switchState;
  return true;
}

bool OpenALBackend::SetRTPCValue(UniqueId parameter, float value, GameObjectId object,
                                 int changeMilliseconds, int, bool) {
  if (!EngineRuns()) return false;
  if (object != kGlobalGameObject) {
    if (!ObjectKnown(object)) return false;
    // Kept with the object only; bus volumes read the global values.
    objects_[object].rtpcs[parameter] = value;
    return true;
  }
  globalRtpcs_[parameter] = value;
  // A bus without a volume parameter holds an empty optional, which equals no value. One match
  // resends all buses, since a parent's volume also changes its children.
  bool drivesBus = std::any_of(buses_.begin(), buses_.end(), [&](const auto& bus) {
    return bus.second.volumeParameter == parameter;
  });
  // Every curve is taken as linear.
  if (drivesBus) SendBusGains(changeMilliseconds);
  return true;
}

// Multiplies the volumes from the bus up to its topmost parent: 0.5 under a parent at 0.8 gives
// 0.4. A parameter that has not been set counts as full volume.
float OpenALBackend::BusGain(UniqueId bus) const {
  float gain = 1.0f;
  // Bounded walk: the parents were checked to exist when each bus was added,
  // so the chain ends at a bus without a parent.
  for (std::size_t depth = 0; bus != 0 && depth <= buses_.size(); ++depth) {
    auto found = buses_.find(bus);
    if (found == buses_.end()) break;
    if (found->second.volumeParameter) {
      auto value = globalRtpcs_.find(*found->second.volumeParameter);
      if (value != globalRtpcs_.end()) {
        // NaN and negative volumes are silence; volumes above 1 are full.
        gain *= value->second > 0.0f ? std::min(value->second, 1.0f) : 0.0f;
      }
    }
    bus = found->second.parent;
  }
  return gain;
}

void OpenALBackend::SendBusGains(int changeMilliseconds) {
  for (const auto& bus : buses_) {
    Command command;
    command.kind = Command::Kind::kBusGain;
    command.id = bus.first;
    command.gain = BusGain(bus.first);
    // Negative times become 0 and the longest is 600 seconds; 1500 gives 1.5.
    command.seconds = static_cast<float>(std::clamp(changeMilliseconds, 0, 600000)) / 1000.0f;
    Send(std::move(command));
  }
}

void OpenALBackend::SendPlacement(GameObjectId object) {
  Command command;
  command.kind = Command::Kind::kPlace;
  command.object = object;
  auto found = objects_.find(object);
  // Without a listener or a position the command keeps its defaults, centred at full gain.
  if (listener_ && found != objects_.end() && found->second.position) {
    const Vector3& at = *found->second.position;
    float dx = at.x - listener_->x;
    float dy = at.y - listener_->y;
    float distance = std::hypot(dx, dy);
    // NaN would pass through std::clamp unchanged, so a position that gives no finite distance is
    // made silent instead.
    if (std::isfinite(distance)) {
      command.pan = std::clamp(dx / kPanDistance, -1.0f, 1.0f);
      // Full gain up to kNearDistance, none from kFarDistance on, and a straight line between:
      // halfway gives 0.5.
      command.gain = std::clamp(1.0f - (distance - kNearDistance) / (kFarDistance - kNearDistance),
                                0.0f, 1.0f);
    } else {
      command.gain = 0.0f;
    }
  }
  Send(std::move(command));
}

bool OpenALBackend::SetPosition(GameObjectId object, const SoundTransform& transform) {
  if (!EngineRuns() || !ObjectKnown(object)) return false;
  objects_[object].position = transform.position;
  SendPlacement(object);
  return true;
}

bool OpenALBackend::SetListenerPosition(const SoundTransform& transform, int listener) {
  if (!EngineRuns()) return false;
  // The game has one listener; sounds are placed relative to listener 0.
  if (listener != 0) return true;
  listener_ = transform.position;
  for (const auto& object : objects_) {
    // Objects without a position do not depend on the listener and keep their placement.
    if (object.second.position) SendPlacement(object.first);
  }
  return true;
}

void OpenALBackend::StopObject(GameObjectId object) {
  Command command;
  command.kind = Command::Kind::kStopObject;
  command.object = object;
  Send(std::move(command));
  // Forgotten at once; when the voice thread reports these ids later, the erase in RenderAudio
  // finds nothing.
  std::erase_if(playing_, [&](const auto& entry) { return entry.second.first == object; });
}

void OpenALBackend::StopAll(GameObjectId object) {
  if (!EngineRuns()) return;
  // The global object stands for everything here, although it cannot be registered.
  if (object != kGlobalGameObject) {
    StopObject(object);
    return;
  }
  Command command;
  command.kind = Command::Kind::kStopEverything;
  Send(std::move(command));
  playing_.clear();
}

void OpenALBackend::StopPlayingID(PlayingId playing) {
  if (!EngineRuns()) return;
  Command command;
  command.kind = Command::Kind::kStopPlaying;
  // An id that has already ended matches no voice, and the command then does nothing.
  command.playing = playing;
  Send(std::move(command));
  playing_.erase(playing);
}

// Only queues; the order of the calls is the order in which the voice thread applies them after
// the next RenderAudio.
void OpenALBackend::Send(Command command) { pending_.push_back(std::move(command)); }

bool OpenALBackend::RenderAudio(bool) {
  if (!EngineRuns()) return false;
  // Exchange leaves pending_ empty for the next frame. With nothing pending the call still
  // matters, as it collects the ended ids.
  for (PlayingId ended : voices_->Exchange(pending_)) playing_.erase(ended);
  return true;
}

}  // namespace vantorq::soundengine
