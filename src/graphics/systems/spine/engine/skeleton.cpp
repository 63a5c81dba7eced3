// Skeleton instances: the pose, world transforms, attachments and bounds.
#include <algorithm>
#include <cmath>

#include "graphics/systems/spine/engine/skeletal.h"

namespace vantorq::spine {

namespace {
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979f;
}  // namespace

// Gives the direction of the bone's transformed x axis, the matrix column (a, c), in degrees from
// -180 to 180; a = 0 and c = 1 gives 90. It reads the matrix UpdateWorldTransform last wrote, not
// the local rotation.
float Bone::WorldRotationX() const { return std::atan2(c, a) * kRadiansToDegrees; }

void Bone::SetToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
}

// The lookup goes through the skeleton so that its current skin is tried before the default one.
// The attachment ends up null if neither skin has the name.
void Slot::SetToSetupPose(const Skeleton& skeleton) {
  color = data->color;
  attachment = data->attachmentName.empty()
                   ? nullptr
                   : skeleton.GetAttachment(data->index, data->attachmentName);
}

// Bones and slots are linked by raw pointers into data, bones and slots, so each vector gets its
// full size before any address is taken and must not be reallocated later.
Skeleton::Skeleton(const SkeletonData& skeletonData) : data(skeletonData) {
  bones.resize(data.bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    bones[i].data = &data.bones[i];
    // A negative parent index marks a root bone.
    bones[i].parent = data.bones[i].parent >= 0 ? &bones[data.bones[i].parent] : nullptr;
  }
  slots.resize(data.slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    slots[i].data = &data.slots[i];
    slots[i].bone = &bones[data.slots[i].bone];
    drawOrder.push_back(&slots[i]);
  }
  SetToSetupPose();
}

void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& bone : bones) bone.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
  // Rebuilding the list also undoes any reordering: the setup draw order is the order of the
  // slots.
  drawOrder.clear();
  for (Slot& slot : slots) {
    slot.SetToSetupPose(*this);
    drawOrder.push_back(&slot);
  }
}

// Turns the local pose into world matrices, so it must run again after a change to a bone, the
// flips or the skeleton's position. One pass is enough because parents stand before their children
// in bones.
void Skeleton::UpdateWorldTransform() {
  for (Bone& bone : bones) {
    const float radians = bone.rotation * kDegreesToRadians;
    const float cosR = std::cos(radians), sinR = std::sin(radians);
    // The local matrix: rotation times scale.
    const float la = cosR * bone.scaleX, lb = -sinR * bone.scaleY;
    const float lc = sinR * bone.scaleX, ld = cosR * bone.scaleY;
    if (!bone.parent) {
      // Flips are applied at the root alone, and children inherit them through its matrix. The
      // skeleton's own position is added unflipped: with flipX, bone.x = 10 and x = 100 give
      // worldX = 90.
      const float sx = flipX ? -1.0f : 1.0f, sy = flipY ? -1.0f : 1.0f;
      bone.a = la * sx;
      bone.b = lb * sx;
      bone.c = lc * sy;
      bone.d = ld * sy;
      bone.worldX = bone.x * sx + x;
      bone.worldY = bone.y * sy + y;
      continue;
    }
    const Bone& p = *bone.parent;
    // A parent at (100, 50) turned by 90 degrees has a = 0, b = -1, c = 1, d = 0, so a child at
    // (10, 0) lands at (100, 60).
    bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
    bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
    bone.a = p.a * la + p.b * lc;
    bone.b = p.a * lb + p.b * ld;
    bone.c = p.c * la + p.d * lc;
    bone.d = p.c * lb + p.d * ld;
  }
}

Bone* Skeleton::FindBone(const std::string& name) {
  for (Bone& bone : bones) {
    if (bone.data->name == name) return &bone;
  }
  return nullptr;
}

Slot* Skeleton::FindSlot(const std::string& name) {
  for (Slot& slot : slots) {
    if (slot.data->name == name) return &slot;
  }
  return nullptr;
}

const Attachment* Skeleton::GetAttachment(int slot, const std::string& name) const {
  if (skin) {
    if (const Attachment* attachment = skin->GetAttachment(slot, name)) return attachment;
  }
  return data.DefaultSkin().GetAttachment(slot, name);
}

// An empty attachment name clears the slot. An unknown slot or attachment returns false and leaves
// the slot as it was.
bool Skeleton::SetAttachment(const std::string& slotName, const std::string& attachmentName) {
  Slot* slot = FindSlot(slotName);
  if (!slot) return false;
  if (attachmentName.empty()) {
    slot->attachment = nullptr;
    return true;
  }
  const Attachment* attachment = GetAttachment(slot->data->index, attachmentName);
  if (!attachment) return false;
  slot->attachment = attachment;
  return true;
}

// A null skin only resets the pointer; the slots keep what they show. Slots for which the new skin
// has no match also keep their attachment.
void Skeleton::SetSkin(const Skin* newSkin) {
  if (newSkin) {
    if (skin) {
      for (const auto& [key, old] : skin->attachments) {
        Slot& slot = slots[static_cast<std::size_t>(key.first)];
        // Only slots still showing the old skin's own attachment are swapped, so one taken from
        // the default skin survives.
        if (slot.attachment != old.get()) continue;
        if (const Attachment* replacement = newSkin->GetAttachment(key.first, key.second)) {
          slot.attachment = replacement;
        }
      }
    } else {
      // With no previous skin there is nothing to match against, so the names of the setup pose
      // decide, even where a slot has since been given something else.
      for (Slot& slot : slots) {
        if (slot.data->attachmentName.empty()) continue;
        if (const Attachment* attachment =
                newSkin->GetAttachment(slot.data->index, slot.data->attachmentName)) {
          slot.attachment = attachment;
        }
      }
    }
  }
  skin = newSkin;
}

bool Skeleton::SetSkinByName(const std::string& name) {
  const Skin* found = data.FindSkin(name);
  if (!found) return false;
  SetSkin(found);
  return true;
}

void ComputeWorldVertices(const RegionAttachment& attachment, const Bone& bone,
                          float worldVertices[8]) {
  for (int i = 0; i < 8; i += 2) {
    const float ox = attachment.offset[i], oy = attachment.offset[i + 1];
    worldVertices[i] = ox * bone.a + oy * bone.b + bone.worldX;
    worldVertices[i + 1] = ox * bone.c + oy * bone.d + bone.worldY;
  }
}

void ComputeWorldVertices(const BoundingBoxAttachment& attachment, const Bone& bone,
                          std::vector<float>& worldVertices) {
  worldVertices.resize(attachment.vertices.size());
  for (std::size_t i = 0; i + 1 < attachment.vertices.size(); i += 2) {
    const float vx = attachment.vertices[i], vy = attachment.vertices[i + 1];
    worldVertices[i] = vx * bone.a + vy * bone.b + bone.worldX;
    worldVertices[i + 1] = vx * bone.c + vy * bone.d + bone.worldY;
  }
}

// Needs current world transforms. boundingBoxes[i] and polygons[i] describe the same slot's box;
// existing polygon vectors are refilled in place to reuse their memory.
void SkeletonBounds::Update(const Skeleton& skeleton, bool updateAabb) {
  boundingBoxes.clear();
  std::size_t count = 0;
  for (const Slot& slot : skeleton.slots) {
    if (!slot.attachment || slot.attachment->type != AttachmentType::kBoundingBox) continue;
    const auto& box = static_cast<const BoundingBoxAttachment&>(*slot.attachment);
    boundingBoxes.push_back(&box);
    if (polygons.size() <= count) polygons.emplace_back();
    ComputeWorldVertices(box, *slot.bone, polygons[count]);
    ++count;
  }
  polygons.resize(count);
  if (!updateAabb) return;
  // The extents stay 0 when there are no boxes. The first vertex replaces these zeros, as
  // otherwise a box from x = 10 to 20 would report minX = 0.
  minX = minY = maxX = maxY = 0;
  bool first = true;
  for (const auto& polygon : polygons) {
    for (std::size_t i = 0; i + 1 < polygon.size(); i += 2) {
      if (first) {
        minX = maxX = polygon[i];
        minY = maxY = polygon[i + 1];
        first = false;
        continue;
      }
      minX = std::min(minX, polygon[i]);
      maxX = std::max(maxX, polygon[i]);
      minY = std::min(minY, polygon[i + 1]);
      maxY = std::max(maxY, polygon[i + 1]);
    }
  }
}

}  // namespace vantorq::spine
