// Reading skeleton data from our skeleton JSON.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <set>

#include <rapidjson/document.h>

#include "common/platform/runtimeerror.h"
#include "graphics/systems/spine/engine/skeletal.h"
#include "util/json/json.h"

namespace vantorq::spine {

namespace {

using Value = rapidjson::Value;

// Reads one document and names the file and the member in every error.
class Reader {
 public:
  Reader(const std::string& sourceName, const Atlas& atlas)
      : sourceName_(sourceName), atlas_(atlas) {}

  // Callers rely on this not returning: they use a looked-up pointer right after the check that
  // calls it, with no else branch.
  [[noreturn]] void Fail(const std::string& place, const std::string& what) const {
    VANTORQ_THROW("invalid skeleton: " << what << " [file: '" << sourceName_ << "', at: '" << place
                                       << "']");
  }

  // Null means the member is absent. A member that is present with the JSON value null yields a
  // pointer, which String treats as absent but Float and Int reject.
  const Value* Member(const Value& object, const char* name, const std::string& place) const {
    if (!object.IsObject()) Fail(place, "an object was expected");
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
  }

  // The fallback stands in for an absent member only; a value of the wrong type is an error. The
  // range is checked on the double, before narrowing, and 1e9 itself still passes.
  float Float(const Value& object, const char* name, float fallback,
              const std::string& place) const {
    const Value* v = Member(object, name, place);
    if (!v) return fallback;
    if (!v->IsNumber()) Fail(place + "." + name, "a number was expected");
    const double d = v->GetDouble();
    if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(place + "." + name, "number out of range");
    return static_cast<float>(d);
  }

  // An absent member reads as 0, so a caller that needs another default must test for the member
  // first, as ReadEventTimeline does. Fractions and values beyond int are rejected.
  int Int(const Value& object, const char* name, const std::string& place) const {
    const Value* v = Member(object, name, place);
    if (!v) return 0;
    if (!v->IsInt()) Fail(place + "." + name, "an integer was expected");
    return v->GetInt();
  }

  // Required means present and not null; an empty string satisfies it. An optional string that is
  // absent comes back empty, so callers can't tell the two apart without asking Member.
  std::string String(const Value& object, const char* name, const std::string& place,
                     bool required) const {
    const Value* v = Member(object, name, place);
    if (!v || v->IsNull()) {
      if (required) Fail(place, std::string("missing '") + name + "'");
      return {};
    }
    if (!v->IsString()) Fail(place + "." + name, "a string was expected");
    return std::string(v->GetString(), v->GetStringLength());
  }

  // An absent or empty colour gives a default-constructed Color rather than an error.
  Color ColorOf(const Value& object, const char* name, const std::string& place) const {
    const std::string text = String(object, name, place, false);
    if (text.empty()) return Color{};
    // Checking length and digits here means std::stoi below can't throw. The mask keeps a negative
    // char from reaching isxdigit, which accepts only unsigned char values and EOF.
    if (text.size() != 8 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c & 0xff); })) {
      Fail(place + "." + name, "a colour is 8 hex digits rrggbbaa");
    }
    // Each channel is two digits scaled to 0..1: "ff800040" gives r = 1, g = 128/255 or about 0.5,
    // b = 0 and a = 64/255 or about 0.25.
    auto channel = [&](int i) {
      return static_cast<float>(std::stoi(text.substr(i * 2, 2), nullptr, 16)) / 255.0f;
    };
    return Color{channel(0), channel(1), channel(2), channel(3)};
  }

  // Unlike Member, this treats an absent member as an error, so the result can be used unchecked.
  const Value& Array(const Value& object, const char* name, const std::string& place) const {
    const Value* v = Member(object, name, place);
    if (!v || !v->IsArray()) Fail(place + "." + name, "an array was expected");
    return *v;
  }

  // A bone's index is its position in the array. Slots, timelines and child bones refer to bones
  // by that index, so data.bones must keep this order.
  void ReadBones(const Value& root, SkeletonData& data) const {
    const Value* bones = Member(root, "bones", "");
    if (!bones) Fail("bones", "a skeleton needs at least one bone");
    if (!bones->IsArray() || bones->Empty()) Fail("bones", "a skeleton needs at least one bone");
    for (rapidjson::SizeType i = 0; i < bones->Size(); ++i) {
      const std::string place = "bones[" + std::to_string(i) + "]";
      const Value& b = (*bones)[i];
      BoneData bone;
      bone.index = static_cast<int>(i);
      bone.name = String(b, "name", place, true);
      // The search covers the bones read so far, which is enough to catch the second of two equal
      // names.
      if (data.FindBone(bone.name)) Fail(place, "duplicate bone '" + bone.name + "'");
      // An empty parent string counts as none. The first bone can't name a parent, since nothing
      // precedes it, and later bones must, so the skeleton has exactly one root, at index 0.
      const std::string parent = String(b, "parent", place, false);
      if (!parent.empty()) {
        const BoneData* p = data.FindBone(parent);
        // Parents come first, so that one pass in order computes world transforms.
        if (!p) Fail(place + ".parent", "unknown parent bone '" + parent + "'");
        bone.parent = p->index;
      } else if (i != 0) {
        Fail(place, "only the first bone may have no parent");
      }
      bone.length = Float(b, "length", 0, place);
      bone.x = Float(b, "x", 0, place);
      bone.y = Float(b, "y", 0, place);
      bone.rotation = Float(b, "rotation", 0, place);
      // Scale falls back to 1, not 0, because a zero scale would collapse the bone and all that
      // hangs from it.
      bone.scaleX = Float(b, "scaleX", 1, place);
      bone.scaleY = Float(b, "scaleY", 1, place);
      data.bones.push_back(std::move(bone));
    }
  }

  // Runs after ReadBones, as each slot is resolved to a bone index. The array may be absent; its
  // order becomes the draw order of the setup pose.
  void ReadSlots(const Value& root, SkeletonData& data) const {
    const Value* slots = Member(root, "slots", "");
    if (!slots) return;
    if (!slots->IsArray()) Fail("slots", "an array was expected");
    for (rapidjson::SizeType i = 0; i < slots->Size(); ++i) {
      const std::string place = "slots[" + std::to_string(i) + "]";
      const Value& s = (*slots)[i];
      SlotData slot;
      slot.index = static_cast<int>(i);
      slot.name = String(s, "name", place, true);
      if (data.FindSlot(slot.name)) Fail(place, "duplicate slot '" + slot.name + "'");
      const std::string boneName = String(s, "bone", place, true);
      const BoneData* bone = data.FindBone(boneName);
      if (!bone) Fail(place + ".bone", "unknown bone '" + boneName + "'");
      slot.bone = bone->index;
      slot.color = ColorOf(s, "color", place);
      // Only the name is stored here. The skins aren't read yet, so ReadAttachments checks at its
      // end that the name exists.
      slot.attachmentName = String(s, "attachment", place, false);
      const std::string blend = String(s, "blend", place, false);
      if (blend.empty() || blend == "normal") {
        slot.blendMode = BlendMode::kNormal;
      } else if (blend == "additive") {
        slot.blendMode = BlendMode::kAdditive;
      } else if (blend == "multiply") {
        slot.blendMode = BlendMode::kMultiply;
      } else if (blend == "screen") {
        slot.blendMode = BlendMode::kScreen;
      } else {
        Fail(place + ".blend", "unknown blend mode '" + blend + "'");
      }
      data.slots.push_back(std::move(slot));
    }
  }

  // Whether some skin has the slot's attachment of that name.
  static bool AnySkinHas(const SkeletonData& data, int slot, const std::string& name) {
    // A hit in one skin is enough, because which skin is in use is decided later, on the Skeleton.
    // A name accepted here can therefore still resolve to null while another skin is set.
    return std::any_of(data.skins.begin(), data.skins.end(),
                       [&](const auto& skin) { return skin->GetAttachment(slot, name); });
  }

  // The default skin is created first, even when the document has no "attachments" member. An
  // entry called "default" under "skins" therefore fails as a duplicate.
  void ReadAttachments(const Value& root, SkeletonData& data) const {
    data.skins.push_back(std::make_unique<Skin>());
    data.skins.back()->name = "default";
    if (const Value* all = Member(root, "attachments", "")) {
      ReadAttachmentMap(*all, "attachments", data, *data.skins.back());
    }
    if (const Value* skins = Member(root, "skins", "")) {
      if (!skins->IsObject()) Fail("skins", "an object was expected");
      for (auto it = skins->MemberBegin(); it != skins->MemberEnd(); ++it) {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        const std::string place = "skins." + name;
        if (data.FindSkin(name)) Fail(place, "duplicate skin");
        auto skin = std::make_unique<Skin>();
        skin->name = name;
        ReadAttachmentMap(it->value, place, data, *skin);
        data.skins.push_back(std::move(skin));
      }
    }
    // This has to wait until every skin is read, since a slot's setup attachment may exist in a
    // named skin and not in the default one.
    for (const SlotData& slot : data.slots) {
      if (!slot.attachmentName.empty() && !AnySkinHas(data, slot.index, slot.attachmentName)) {
        Fail("slots[" + std::to_string(slot.index) + "].attachment",
             "unknown attachment '" + slot.attachmentName + "'");
      }
    }
  }

  // The map has two levels, slot name and then attachment name, and entries are stored under the
  // pair of slot index and name. The same name may thus appear under different slots, and again in
  // another skin, which is how skins replace each other's attachments.
  void ReadAttachmentMap(const Value& all, const std::string& allPlace, const SkeletonData& data,
                         Skin& skin) const {
    if (!all.IsObject()) Fail(allPlace, "an object was expected");
    for (auto slotIt = all.MemberBegin(); slotIt != all.MemberEnd(); ++slotIt) {
      const std::string slotName = slotIt->name.GetString();
      const std::string slotPlace = allPlace + "." + slotName;
      const SlotData* slot = data.FindSlot(slotName);
      if (!slot) Fail(slotPlace, "unknown slot '" + slotName + "'");
      if (!slotIt->value.IsObject()) Fail(slotPlace, "an object was expected");
      for (auto it = slotIt->value.MemberBegin(); it != slotIt->value.MemberEnd(); ++it) {
        const std::string name = it->name.GetString();
        const std::string place = slotPlace + "." + name;
        const Value& a = it->value;
        // A JSON object can hold the same member twice, and emplace would silently keep the first,
        // so the repeat is reported instead.
        if (skin.GetAttachment(slot->index, name)) Fail(place, "duplicate attachment");
        const std::string type = String(a, "type", place, false);
        std::unique_ptr<Attachment> attachment;
        // An attachment without a type is a region.
        if (type.empty() || type == "region") {
          attachment = ReadRegion(a, name, place);
        } else if (type == "boundingbox") {
          auto box = std::make_unique<BoundingBoxAttachment>(name);
          const Value& vertices = Array(a, "vertices", place);
          // Six numbers make a triangle, the smallest polygon; 7 numbers fail as an incomplete
          // pair. ComputeWorldVertices walks the list two values at a time.
          if (vertices.Size() < 6 || vertices.Size() % 2 != 0) {
            Fail(place + ".vertices", "a polygon needs at least three x, y pairs");
          }
          for (const Value& v : vertices.GetArray()) {
            // The type test comes first because GetDouble may only be called on a number.
            if (!v.IsNumber() || !std::isfinite(v.GetDouble()) || std::fabs(v.GetDouble()) > 1e9) {
              Fail(place + ".vertices", "a number was expected");
            }
            box->vertices.push_back(static_cast<float>(v.GetDouble()));
          }
          attachment = std::move(box);
        } else {
          Fail(place + ".type", "unknown attachment type '" + type + "'");
        }
        skin.attachments.emplace(std::make_pair(slot->index, name), std::move(attachment));
      }
    }
  }

  // The steps build on each other: the path finds the atlas region, the region supplies the
  // default size, and the corners and texture coordinates are computed last from the finished
  // fields. Later changes to those fields don't update offset or uvs.
  std::unique_ptr<RegionAttachment> ReadRegion(const Value& a, const std::string& name,
                                               const std::string& place) const {
    auto region = std::make_unique<RegionAttachment>(name);
    region->path = String(a, "path", place, false);
    // The path defaults to the attachment's name; a separate path lets several attachments share
    // one picture.
    if (region->path.empty()) region->path = name;
    region->x = Float(a, "x", 0, place);
    region->y = Float(a, "y", 0, place);
    region->rotation = Float(a, "rotation", 0, place);
    region->scaleX = Float(a, "scaleX", 1, place);
    region->scaleY = Float(a, "scaleY", 1, place);
    // The attachment keeps this pointer, not a copy of the region, so the atlas region has to stay
    // alive as long as the attachment is used.
    region->region = atlas_.FindRegion(region->path);
    if (!region->region) Fail(place + ".path", "no atlas region '" + region->path + "'");
    // The size defaults to the region's, the usual case.
    region->width = Float(a, "width", static_cast<float>(region->region->width), place);
    region->height = Float(a, "height", static_cast<float>(region->region->height), place);
    region->color = ColorOf(a, "color", place);
    ComputeOffsets(*region);
    ComputeUvs(*region);
    return region;
  }

  // Scales, then rotates, then moves the four corners, giving positions in the bone's space so
  // that ComputeWorldVertices needs only the bone's matrix. For a size of 100 by 50, scale 1,
  // rotation 90 and position (10, 0), the lower left corner (-50, -25) becomes (35, -50).
  static void ComputeOffsets(RegionAttachment& r) {
    const float halfW = r.width * 0.5f * r.scaleX;
    const float halfH = r.height * 0.5f * r.scaleY;
    const float radians = r.rotation * 3.14159265358979f / 180.0f;
    const float cosR = std::cos(radians), sinR = std::sin(radians);
    // The order is lower left, upper left, upper right, lower right. A negative scale swaps the
    // corners' sides while the uvs stay put, which mirrors the picture.
    const float corners[4][2] = {
        {-halfW, -halfH}, {-halfW, halfH}, {halfW, halfH}, {halfW, -halfH}};
    for (int i = 0; i < 4; ++i) {
      const float cx = corners[i][0], cy = corners[i][1];
      r.offset[i * 2] = cx * cosR - cy * sinR + r.x;
      r.offset[i * 2 + 1] = cx * sinR + cy * cosR + r.y;
    }
  }

  // Writes one u, v pair per corner in the same order as ComputeOffsets; changing one order
  // without the other would distort the picture. A turned region shifts the pairs by one corner,
  // so the upper left corner takes (u2, v) instead of (u, v).
  static void ComputeUvs(RegionAttachment& r) {
    const AtlasRegion& g = *r.region;
    if (!g.rotate) {
      // Lower left has the larger v: v counts from the image's top row.
      const float uvs[8] = {g.u, g.v2, g.u, g.v, g.u2, g.v, g.u2, g.v2};
      std::copy(uvs, uvs + 8, r.uvs);
    } else {
      // Turned clockwise in the page: the picture's left edge is the page's top
      // edge, so its lower left corner sits at the page region's top left.
      const float uvs[8] = {g.u, g.v, g.u2, g.v, g.u2, g.v2, g.u, g.v2};
      std::copy(uvs, uvs + 8, r.uvs);
    }
  }

  // The values read here are defaults that a key in an animation may override. It must run before
  // ReadAnimations, whose event keys look up these entries and keep pointers to them.
  void ReadEvents(const Value& root, SkeletonData& data) const {
    const Value* events = Member(root, "events", "");
    if (!events) return;
    if (!events->IsObject()) Fail("events", "an object was expected");
    for (auto it = events->MemberBegin(); it != events->MemberEnd(); ++it) {
      const std::string place = std::string("events.") + it->name.GetString();
      // Each event has its own allocation, so pointers to it stay valid while data.events grows.
      auto event = std::make_unique<EventData>();
      event->name = it->name.GetString();
      if (data.FindEvent(event->name)) Fail(place, "duplicate event");
      event->intValue = Int(it->value, "int", place);
      event->floatValue = Float(it->value, "float", 0, place);
      event->stringValue = String(it->value, "string", place, false);
      data.events.push_back(std::move(event));
    }
  }

  // Frames of one timeline: times rising, every key an object.
  void ReadFrames(const Value& frames, const std::string& place, Timeline& timeline,
                  const std::function<void(const Value&, const std::string&)>& readValues) const {
    // ReadAnimations takes times.back() of each timeline, which needs at least one key.
    if (!frames.IsArray() || frames.Empty()) Fail(place, "a non-empty array of keys was expected");
    for (rapidjson::SizeType i = 0; i < frames.Size(); ++i) {
      const std::string keyPlace = place + "[" + std::to_string(i) + "]";
      const Value& key = frames[i];
      const float time = Float(key, "time", 0, keyPlace);
      if (time < 0) Fail(keyPlace + ".time", "a negative time");
      // Equal times are allowed: 0, 0.5, 0.5 passes, while 0.4 after 0.5 fails.
      if (!timeline.times.empty() && time < timeline.times.back()) {
        Fail(keyPlace + ".time", "keys must be in time order");
      }
      // times and curves gain one entry per key, and readValues must append that key's share to
      // values, names or events, so that key i can be found in each list by its index.
      timeline.times.push_back(time);
      const std::string curve = String(key, "curve", keyPlace, false);
      if (curve.empty() || curve == "linear") {
        timeline.curves.push_back(CurveType::kLinear);
      } else if (curve == "stepped") {
        timeline.curves.push_back(CurveType::kStepped);
      } else {
        Fail(keyPlace + ".curve", "unknown curve '" + curve + "'");
      }
      // How much is appended depends on the timeline: one value for rotate, two for translate and
      // scale, four for color, or one name or event.
      readValues(key, keyPlace);
    }
  }

  // Comes last because timelines refer to bones, slots, attachments and events, and each reference
  // is checked against what has been read already.
  void ReadAnimations(const Value& root, SkeletonData& data) const {
    const Value* animations = Member(root, "animations", "");
    if (!animations) return;
    if (!animations->IsObject()) Fail("animations", "an object was expected");
    for (auto it = animations->MemberBegin(); it != animations->MemberEnd(); ++it) {
      auto animation = std::make_unique<Animation>();
      animation->name = it->name.GetString();
      const std::string place = "animations." + animation->name;
      if (data.FindAnimation(animation->name)) Fail(place, "duplicate animation");
      const Value& a = it->value;
      if (!a.IsObject()) Fail(place, "an object was expected");
      if (const Value* bones = Member(a, "bones", place))
        ReadBoneTimelines(*bones, place, data, *animation);
      if (const Value* slots = Member(a, "slots", place))
        ReadSlotTimelines(*slots, place, data, *animation);
      if (const Value* events = Member(a, "events", place))
        ReadEventTimeline(*events, place, data, *animation);
      for (const Timeline& t : animation->timelines) {
        // Times never fall within a timeline, so its last key is its latest. Timelines ending at
        // 0.5 and 1.2 give a duration of 1.2.
        animation->duration = std::max(animation->duration, t.times.back());
      }
      data.animations.push_back(std::move(animation));
    }
  }

  // Each bone can have a timeline per kind, and all of them go into the animation's one flat list.
  // The type tells whether target is a bone or a slot index.
  void ReadBoneTimelines(const Value& bones, const std::string& animPlace, const SkeletonData& data,
                         Animation& animation) const {
    if (!bones.IsObject()) Fail(animPlace + ".bones", "an object was expected");
    for (auto it = bones.MemberBegin(); it != bones.MemberEnd(); ++it) {
      const std::string boneName = it->name.GetString();
      const std::string place = animPlace + ".bones." + boneName;
      const BoneData* bone = data.FindBone(boneName);
      if (!bone) Fail(place, "unknown bone '" + boneName + "'");
      if (!it->value.IsObject()) Fail(place, "an object was expected");
      for (auto t = it->value.MemberBegin(); t != it->value.MemberEnd(); ++t) {
        const std::string kind = t->name.GetString();
        Timeline timeline;
        timeline.target = bone->index;
        if (kind == "rotate") {
          timeline.type = TimelineType::kRotate;
          ReadFrames(t->value, place + ".rotate", timeline,
                     [&](const Value& k, const std::string& p) {
                       timeline.values.push_back(Float(k, "angle", 0, p));
                     });
        } else if (kind == "translate" || kind == "scale") {
          const bool scale = kind == "scale";
          timeline.type = scale ? TimelineType::kScale : TimelineType::kTranslate;
          ReadFrames(t->value, place + "." + kind, timeline,
                     [&](const Value& k, const std::string& p) {
                       // A missing component takes the neutral value of its kind: a scale key with
                       // only y = 2 stores 1, 2, while a translate key with only y = 2 stores 0,
                       // 2.
                       timeline.values.push_back(Float(k, "x", scale ? 1.0f : 0.0f, p));
                       timeline.values.push_back(Float(k, "y", scale ? 1.0f : 0.0f, p));
                     });
        } else {
          Fail(place + "." + kind, "unknown bone timeline '" + kind + "'");
        }
        animation.timelines.push_back(std::move(timeline));
      }
    }
  }

  // Works as ReadBoneTimelines does, but target holds a slot index, and attachment keys go into
  // names rather than values.
  void ReadSlotTimelines(const Value& slots, const std::string& animPlace, const SkeletonData& data,
                         Animation& animation) const {
    if (!slots.IsObject()) Fail(animPlace + ".slots", "an object was expected");
    for (auto it = slots.MemberBegin(); it != slots.MemberEnd(); ++it) {
      const std::string slotName = it->name.GetString();
      const std::string place = animPlace + ".slots." + slotName;
      const SlotData* slot = data.FindSlot(slotName);
      if (!slot) Fail(place, "unknown slot '" + slotName + "'");
      if (!it->value.IsObject()) Fail(place, "an object was expected");
      for (auto t = it->value.MemberBegin(); t != it->value.MemberEnd(); ++t) {
        const std::string kind = t->name.GetString();
        Timeline timeline;
        timeline.target = slot->index;
        if (kind == "attachment") {
          timeline.type = TimelineType::kAttachment;
          ReadFrames(t->value, place + ".attachment", timeline,
                     [&](const Value& k, const std::string& p) {
                       // A missing or empty name is a valid key and is stored as an empty string,
                       // which keeps names in step with times. Other names must exist for this
                       // very slot in at least one skin.
                       std::string name = String(k, "name", p, false);
                       if (!name.empty() && !AnySkinHas(data, slot->index, name)) {
                         Fail(p + ".name", "unknown attachment '" + name + "'");
                       }
                       timeline.names.push_back(std::move(name));
                     });
        } else if (kind == "color") {
          timeline.type = TimelineType::kColor;
          ReadFrames(t->value, place + ".color", timeline,
                     [&](const Value& k, const std::string& p) {
                       const Color c = ColorOf(k, "color", p);
                       // A color key takes four consecutive entries, so key i starts at values[4 *
                       // i].
                       timeline.values.insert(timeline.values.end(), {c.r, c.g, c.b, c.a});
                     });
        } else {
          Fail(place + "." + kind, "unknown slot timeline '" + kind + "'");
        }
        animation.timelines.push_back(std::move(timeline));
      }
    }
  }

  // An animation has a single event timeline, with no target set, since events belong to no bone
  // or slot. Events that fire together are separate keys with equal times.
  void ReadEventTimeline(const Value& events, const std::string& animPlace,
                         const SkeletonData& data, Animation& animation) const {
    Timeline timeline;
    timeline.type = TimelineType::kEvent;
    ReadFrames(events, animPlace + ".events", timeline, [&](const Value& k, const std::string& p) {
      const std::string name = String(k, "name", p, true);
      const EventData* eventData = data.FindEvent(name);
      if (!eventData) Fail(p + ".name", "unknown event '" + name + "'");
      Timeline::Key key;
      key.data = eventData;
      // Int would turn an absent member into 0, so presence is tested first. An explicit 0
      // overrides the event's default; leaving the member out keeps it.
      key.intValue = Member(k, "int", p) ? Int(k, "int", p) : eventData->intValue;
      key.floatValue = Float(k, "float", eventData->floatValue, p);
      // A present but empty or null string likewise replaces the default, with an empty text.
      key.stringValue =
          Member(k, "string", p) ? String(k, "string", p, false) : eventData->stringValue;
      timeline.events.push_back(std::move(key));
    });
    animation.timelines.push_back(std::move(timeline));
  }

 private:
  // Both members are references, so a Reader must not outlive the arguments it was built from;
  // Read keeps it as a local.
  const std::string& sourceName_;
  const Atlas& atlas_;
};

}  // namespace

// Either returns a fully checked skeleton or throws: a failure in any step unwinds and frees the
// partly filled data.
std::unique_ptr<SkeletonData> SkeletonData::Read(const std::string& text,
                                                 const std::string& sourceName,
                                                 const Atlas& atlas) {
  rapidjson::Document document;
  // The parser isn't given the file's name, so its error is wrapped in one that names it.
  try {
    json::Parse(text.data(), text.size(), document);
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("invalid skeleton [file: '" << sourceName << "']");
  }
  Reader reader(sourceName, atlas);
  if (!document.IsObject()) reader.Fail("", "the document must be an object");
  auto data = std::make_unique<SkeletonData>();
  // The order is fixed: slots look up bones, attachments look up slots, and animations look up all
  // of these and the events.
  reader.ReadBones(document, *data);
  reader.ReadSlots(document, *data);
  reader.ReadAttachments(document, *data);
  reader.ReadEvents(document, *data);
  reader.ReadAnimations(document, *data);
  return data;
}

// The path serves both for reading and as the source name in errors. An empty readFile falls back
// to ReadWholeFile.
std::unique_ptr<SkeletonData> SkeletonData::Load(
    const std::string& path, const Atlas& atlas,
    const std::function<std::string(const std::string&)>& readFile) {
  return Read(readFile ? readFile(path) : ReadWholeFile(path), path, atlas);
}

// Linear search, null when there is no such bone. The pointer aims into the vector, so it is valid
// only until bones grows; ReadBones copies the parent's index before it appends.
const BoneData* SkeletonData::FindBone(const std::string& name) const {
  for (const BoneData& b : bones) {
    if (b.name == name) return &b;
  }
  return nullptr;
}

const SlotData* SkeletonData::FindSlot(const std::string& name) const {
  for (const SlotData& s : slots) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// The animation is owned through a unique_ptr, so the pointer returned stays valid when more
// animations are added.
const Animation* SkeletonData::FindAnimation(const std::string& name) const {
  for (const auto& a : animations) {
    if (a->name == name) return a.get();
  }
  return nullptr;
}

const EventData* SkeletonData::FindEvent(const std::string& name) const {
  for (const auto& e : events) {
    if (e->name == name) return e.get();
  }
  return nullptr;
}

const Skin* SkeletonData::FindSkin(const std::string& name) const {
  for (const auto& skin : skins) {
    if (skin->name == name) return skin.get();
  }
  return nullptr;
}

// Looks in the default skin alone; Skeleton::GetAttachment tries the skeleton's current skin
// before it.
const Attachment* SkeletonData::GetAttachment(int slot, const std::string& name) const {
  return DefaultSkin().GetAttachment(slot, name);
}

// The skin keeps ownership of the attachment. Null means it has none of that name for that slot,
// which callers use to fall back to another skin.
const Attachment* Skin::GetAttachment(int slot, const std::string& name) const {
  auto it = attachments.find({slot, name});
  return it == attachments.end() ? nullptr : it->second.get();
}

}  // namespace vantorq::spine
