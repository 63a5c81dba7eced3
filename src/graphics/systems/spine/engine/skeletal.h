#pragma once
// The skeletal-animation layer: skeleton data read from our JSON format, the
// texture atlas read from our atlas text, skeleton instances with world
// transforms, skeleton bounds, and the animation state that plays, queues and
// cross-fades animations on tracks. Pure CPU; textures reach it only through
// the host hooks, as opaque renderer objects.
//
// Invariants: bones are kept parents first, so one pass computes the world
// transforms; data (SkeletonData, Atlas, AnimationStateData) outlives every
// instance made from it; a TrackEntry pointer is valid until its kDispose
// event has been delivered. Angles are degrees, times seconds, lengths pixels.
//
// Skeleton JSON (every member but the names is optional):
//   { "bones": [ {"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY"} ],
//     "slots": [ {"name", "bone", "color": "rrggbbaa", "attachment",
//                 "blend": "normal" | "additive" | "multiply" | "screen"} ],
//     "attachments": { slot: { name: {"type": "region", "path", "x", "y", "rotation",
//                                    "scaleX", "scaleY", "width", "height", "color"}
//                            | {"type": "boundingbox", "vertices": [x, y, ...]} } },
//     "skins": { skin: { slot: { name: attachment as above } } },
//     "events": { name: {"int", "float", "string"} },
//     "animations": { name: {
//        "bones": { bone: { "rotate": [{"time", "angle", "curve"}],
//                           "translate" | "scale": [{"time", "x", "y", "curve"}] } },
//        "slots": { slot: { "attachment": [{"time", "name"}],    name null = none
//                           "color": [{"time", "color", "curve"}] } },
//        "events": [ {"time", "name", "int", "float", "string"} ] } } }
//   A "curve" of "stepped" holds a key's value until the next key; the default is linear.
//   "attachments" is the skin "default"; a skeleton with a skin of its own
//   looks attachment names up there first, then in "default". Names that
//   slots and attachment keys give must exist in some skin.
//
// Atlas text, one entry per line; blank lines and lines starting with '#' are skipped:
//   page <image file, relative to the atlas> <width> <height>
//   region <name> <x> <y> <width> <height> [rotated]
// Region rectangles are in image pixels from the image's top-left corner; a
// rotated region is stored turned 90 degrees clockwise in the page.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantorq::spine {

struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;
  bool operator==(const Color&) const = default;
};

enum class BlendMode : std::int32_t { kNormal = 0, kAdditive = 1, kMultiply = 2, kScreen = 3 };

// ---------------------------------------------------------------------------
// Atlas

class Atlas;

struct AtlasPage {
  const Atlas* atlas = nullptr;
  std::string name;  // the image file as the atlas names it
  int width = 0;
  int height = 0;
  const void* rendererObject = nullptr;  // set by the host's texture hook
};

struct AtlasRegion {
  std::string name;
  const AtlasPage* page = nullptr;
  int x = 0, y = 0, width = 0, height = 0;  // pixels in the page, from its top-left corner
  float u = 0, v = 0, u2 = 0, v2 = 0;       // v counts from the image's top row
  bool rotate = false;
};

// What the host supplies: textures for pages and file access.
struct AtlasHooks {
  // Called once per page with the page's path (the atlas's folder + the page name).
  std::function<void(AtlasPage& page, const std::string& path)> createTexture;
  // Called once per page when the atlas ends.
  std::function<void(AtlasPage& page)> disposeTexture;
  // The whole file; throws for a file that cannot be read. Empty = ReadWholeFile.
  std::function<std::string(const std::string& path)> readFile;
};

// Reads a whole file; throws RuntimeError "can't read file [path: '<path>']".
std::string ReadWholeFile(const std::string& path);

class Atlas {
 public:
  // Parses the text; sourceName names the file in errors, folder is prefixed to
  // page names for the texture hook. Throws RuntimeError naming file and line.
  static std::unique_ptr<Atlas> Read(const std::string& text, const std::string& sourceName,
                                     const std::string& folder, AtlasHooks hooks,
                                     const void* rendererObject = nullptr);
  // Reads the file through the hooks' file reader.
  static std::unique_ptr<Atlas> Load(const std::string& path, AtlasHooks hooks,
                                     const void* rendererObject = nullptr);
  ~Atlas();
  Atlas(const Atlas&) = delete;
  Atlas& operator=(const Atlas&) = delete;

  const AtlasRegion* FindRegion(const std::string& name) const;
  const std::vector<std::unique_ptr<AtlasPage>>& Pages() const { return pages_; }
  const std::vector<AtlasRegion>& Regions() const { return regions_; }
  const void* RendererObject() const { return rendererObject_; }

 private:
  Atlas() = default;
  std::vector<std::unique_ptr<AtlasPage>> pages_;
  std::vector<AtlasRegion> regions_;
  AtlasHooks hooks_;
  const void* rendererObject_ = nullptr;
  std::size_t texturesCreated_ = 0;
};

// ---------------------------------------------------------------------------
// Skeleton data

struct BoneData {
  int index = 0;
  std::string name;
  int parent = -1;  // index of the parent; always below index
  float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
  int index = 0;
  std::string name;
  int bone = 0;
  Color color;
  std::string attachmentName;  // empty: none in the setup pose
  BlendMode blendMode = BlendMode::kNormal;
};

enum class AttachmentType : std::int32_t { kRegion = 0, kBoundingBox = 1 };

struct Attachment {
  explicit Attachment(AttachmentType t, std::string n) : type(t), name(std::move(n)) {}
  virtual ~Attachment() = default;
  AttachmentType type;
  std::string name;
};

// Corner order of offsets, world vertices and uvs: lower left, upper left,
// upper right, lower right, as x, y pairs.
struct RegionAttachment : Attachment {
  explicit RegionAttachment(std::string n) : Attachment(AttachmentType::kRegion, std::move(n)) {}
  std::string path;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  Color color;
  const AtlasRegion* region = nullptr;
  float offset[8] = {};  // corners in the bone's space
  float uvs[8] = {};     // v from the image's top row
};

struct BoundingBoxAttachment : Attachment {
  explicit BoundingBoxAttachment(std::string n)
      : Attachment(AttachmentType::kBoundingBox, std::move(n)) {}
  std::vector<float> vertices;  // x, y pairs in the bone's space
};

// Attachments by (slot index, name).
struct Skin {
  std::string name;
  std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>> attachments;
  const Attachment* GetAttachment(int slot, const std::string& attachment) const;
};

struct EventData {
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

enum class CurveType : std::int32_t { kLinear = 0, kStepped = 1 };

enum class TimelineType : std::int32_t {
  kRotate = 0,
  kTranslate = 1,
  kScale = 2,
  kAttachment = 3,
  kColor = 4,
  kEvent = 5,
};

// One keyed property. Values per frame: rotate 1 (angle), translate and scale
// 2 (x, y), colour 4 (r, g, b, a); attachment frames use names, event frames events.
struct Timeline {
  TimelineType type = TimelineType::kRotate;
  int target = 0;  // bone or slot index
  std::vector<float> times;
  std::vector<float> values;
  std::vector<CurveType> curves;
  std::vector<std::string> names;  // attachment frames; empty = none
  struct Key {
    const EventData* data = nullptr;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
  };
  std::vector<Key> events;
};

struct Animation {
  std::string name;
  float duration = 0;
  std::vector<Timeline> timelines;
};

class SkeletonData {
 public:
  // Parses our skeleton JSON; regions come from the atlas. Throws RuntimeError
  // naming sourceName and the place in the document.
  static std::unique_ptr<SkeletonData> Read(const std::string& text, const std::string& sourceName,
                                            const Atlas& atlas);
  // Reads the file through the reader (empty = ReadWholeFile).
  static std::unique_ptr<SkeletonData> Load(
      const std::string& path, const Atlas& atlas,
      const std::function<std::string(const std::string&)>& readFile = {});

  const BoneData* FindBone(const std::string& name) const;
  const SlotData* FindSlot(const std::string& name) const;
  const Animation* FindAnimation(const std::string& name) const;
  const EventData* FindEvent(const std::string& name) const;
  const Skin* FindSkin(const std::string& name) const;
  const Skin& DefaultSkin() const { return *skins.front(); }
  // The default skin's attachment.
  const Attachment* GetAttachment(int slot, const std::string& name) const;

  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<std::unique_ptr<Animation>> animations;  // file order
  std::vector<std::unique_ptr<EventData>> events;
  std::vector<std::unique_ptr<Skin>> skins;  // "default" first, then file order
};

// ---------------------------------------------------------------------------
// Skeleton instance

class Skeleton;

struct Bone {
  const BoneData* data = nullptr;
  Bone* parent = nullptr;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local pose
  float a = 1, b = 0, c = 0, d = 1;                          // world matrix
  float worldX = 0, worldY = 0;

  // Degrees of the world x axis.
  float WorldRotationX() const;
  void SetToSetupPose();
};

struct Slot {
  const SlotData* data = nullptr;
  Bone* bone = nullptr;
  Color color;
  const Attachment* attachment = nullptr;
  void SetToSetupPose(const Skeleton& skeleton);
};

class Skeleton {
 public:
  explicit Skeleton(const SkeletonData& data);
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  void SetToSetupPose();
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  void UpdateWorldTransform();

  Bone* FindBone(const std::string& name);
  Slot* FindSlot(const std::string& name);
  // The skeleton's own skin's attachment, else the default skin's; null when neither has it.
  const Attachment* GetAttachment(int slot, const std::string& name) const;
  // False when the slot or the attachment is unknown; an empty name clears it.
  bool SetAttachment(const std::string& slot, const std::string& attachment);
  // Without a skin of its own, the slots' setup attachments the new skin has
  // are shown; otherwise every attachment shown from the old skin is replaced
  // by the new skin's of the same name, where it has one. Null: no own skin.
  void SetSkin(const Skin* newSkin);
  // False (and nothing changes) for a name the data has no skin of.
  bool SetSkinByName(const std::string& name);
  // Advances the skeleton's own clock (seconds).
  void Update(float dt) { time += dt; }

  const SkeletonData& data;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
  std::vector<Slot*> drawOrder;
  Color color;
  float x = 0, y = 0;
  bool flipX = false, flipY = false;
  const Skin* skin = nullptr;  // own skin; not owned
  float time = 0;
};

// The four world corners (lower left, upper left, upper right, lower right).
void ComputeWorldVertices(const RegionAttachment& attachment, const Bone& bone,
                          float worldVertices[8]);
// The polygon's points in world space, x, y pairs.
void ComputeWorldVertices(const BoundingBoxAttachment& attachment, const Bone& bone,
                          std::vector<float>& worldVertices);

// The bounding-box attachments of the visible slots, as world polygons.
class SkeletonBounds {
 public:
  // With updateAabb the box covers every polygon; with no polygons it is all zero.
  void Update(const Skeleton& skeleton, bool updateAabb);

  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  std::vector<const BoundingBoxAttachment*> boundingBoxes;
  std::vector<std::vector<float>> polygons;  // parallel to boundingBoxes
};

// ---------------------------------------------------------------------------
// Animation state

class AnimationState;

class AnimationStateData {
 public:
  explicit AnimationStateData(const SkeletonData& data) : skeletonData(data) {}
  void SetMix(const std::string& from, const std::string& to, float duration);
  // The pair's mix, or the default mix.
  float GetMix(const Animation* from, const Animation* to) const;

  const SkeletonData& skeletonData;
  float defaultMix = 0;

 private:
  std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
};

struct Event {
  const EventData* data = nullptr;
  float time = 0;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

// kStart: the entry became current; kInterrupt: another entry replaced it;
// kEnd: it will not be applied again; kComplete: it reached its animation's end
// (once per loop); kDispose: the pointer dies after this call; kEvent: a keyed event.
enum class EventType : std::int32_t {
  kStart = 0,
  kInterrupt = 1,
  kEnd = 2,
  kComplete = 3,
  kDispose = 4,
  kEvent = 5,
};

struct TrackEntry {
  const Animation* animation = nullptr;
  int trackIndex = 0;
  bool loop = false;
  float delay = 0;        // before a queued entry starts, on the previous entry's clock
  float trackTime = 0;    // seconds this entry has played
  float trackLast = -1;   // trackTime up to which events went out; -1 before the first update
  float timeScale = 1;    // multiplies the state's time scale
  float alpha = 1;        // weight of this entry
  float mixTime = 0;      // seconds mixed from mixingFrom so far
  float mixDuration = 0;  // cross-fade length from the previous entry
  TrackEntry* mixingFrom = nullptr;
  TrackEntry* next = nullptr;  // queued
  void* rendererObject = nullptr;

  // The animation's time for trackTime: wrapped when looping, held at the end otherwise.
  float AnimationTime() const;
};

using AnimationStateListener =
    std::function<void(AnimationState* state, EventType type, TrackEntry* entry, Event* event)>;

class AnimationState {
 public:
  explicit AnimationState(const AnimationStateData& data);
  ~AnimationState();
  AnimationState(const AnimationState&) = delete;
  AnimationState& operator=(const AnimationState&) = delete;

  // Tracks are 0 to kMaxTracks - 1; others give null.
  static constexpr int kMaxTracks = 64;

  // Replaces the track's entries at once; the current one is cross-faded out.
  TrackEntry* SetAnimation(int track, const Animation* animation, bool loop);
  // Queues after the track's last entry. A delay <= 0 starts the entry when the
  // previous one completes, less the mix, plus the delay.
  TrackEntry* AddAnimation(int track, const Animation* animation, bool loop, float delay);
  TrackEntry* GetCurrent(int track) const;
  void ClearTrack(int track);
  void ClearTracks();

  // Advances every track by dt × timeScale and delivers the events it passed.
  void Update(float dt);
  // Poses the skeleton's bones and slots for the current entries.
  void Apply(Skeleton& skeleton) const;

  const AnimationStateData& data;
  float timeScale = 1;
  AnimationStateListener listener;
  void* rendererObject = nullptr;

 private:
  struct Pending;
  TrackEntry* NewEntry(int track, const Animation* animation, bool loop, const TrackEntry* last);
  void SetCurrent(int track, TrackEntry* entry);
  void UpdateMixingFrom(TrackEntry* entry, float delta);
  void DisposeNext(TrackEntry* entry);
  void EndChain(TrackEntry* entry);
  void FireEvents_(TrackEntry* entry, float last);
  void Queue(EventType type, TrackEntry* entry, const Event* event = nullptr);
  void Drain();

  std::vector<TrackEntry*> tracks_;
  std::vector<std::unique_ptr<TrackEntry>> entries_;
  std::vector<Pending> pending_;
  bool draining_ = false;
};

}  // namespace vantorq::spine
