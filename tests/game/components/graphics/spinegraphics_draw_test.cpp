// The shipped robot's skeleton, loaded with its textures as a level load
// loads it, drawn by the running core's render pipeline through the graphics
// component and read back: inside its bounds, mirrored when it faces left,
// tinted, lit or not, with its bones. With VANTORQ_SCREENSHOT=<file.ppm> the
// first picture is written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/gamedata.h"
#include "core/core.h"
#include "coretestfixture.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/camera.h"
#include "shippedskeleton.h"

namespace vantorq {
namespace {

constexpr glm::ivec2 kRobotPictureSize{320, 160};
constexpr float kRobotFrameTime = 1.0f / 60.0f;
// The robot stands here; the view shows the world from (0, 0) up, one pixel a unit.
constexpr glm::vec2 kAt{100.0f, 30.0f};

class Picture {
 public:
  Picture(std::vector<std::uint8_t> rgba, glm::ivec4 background)
      : rgba_(std::move(rgba)), background_(background) {}
  glm::ivec4 At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * kRobotPictureSize.x + x) * 4;
    return {rgba_[i], rgba_[i + 1], rgba_[i + 2], rgba_[i + 3]};
  }
  bool Drawn(int x, int y) const {
    if (x < 0 || y < 0 || x >= kRobotPictureSize.x || y >= kRobotPictureSize.y) return false;
    const glm::ivec4 c = At(x, y);
    return std::abs(c.r - background_.r) + std::abs(c.g - background_.g) +
               std::abs(c.b - background_.b) >
           24;
  }
  // Drawn pixels inside and outside the box (pixels whose centre lies in it).
  std::pair<int, int> CountAround(const AABB& box) const {
    int inside = 0, outside = 0;
    for (int y = 0; y < kRobotPictureSize.y; ++y) {
      for (int x = 0; x < kRobotPictureSize.x; ++x) {
        if (!Drawn(x, y)) continue;
        const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
        const bool in = cx >= box.min.x && cx <= box.max.x && cy >= box.min.y && cy <= box.max.y;
        (in ? inside : outside) += 1;
      }
    }
    return {inside, outside};
  }
  // Drawn pixels of this picture whose mirror image about the column line x
  // is not drawn in the other one in a colour close to theirs.
  int MirrorMisses(const Picture& other, int axis) const {
    int misses = 0;
    for (int y = 0; y < kRobotPictureSize.y; ++y) {
      for (int x = 0; x < kRobotPictureSize.x; ++x) {
        if (!Drawn(x, y)) continue;
        const int mirrored = 2 * axis - 1 - x;
        const glm::ivec4 a = At(x, y);
        if (!other.Drawn(mirrored, y)) {
          ++misses;
          continue;
        }
        const glm::ivec4 b = other.At(mirrored, y);
        misses += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
      }
    }
    return misses;
  }
  int CountDrawn() const { return CountAround(AABB{{-1e9f, -1e9f}, {1e9f, 1e9f}}).first; }

 private:
  std::vector<std::uint8_t> rgba_;
  glm::ivec4 background_;
};

class SpineGraphicsDraw : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    config::globalGamedata.ambientLight = glm::vec3(1.0f);
    mainLoop_->window.size = kRobotPictureSize;
    target_ = std::make_unique<test::ReadbackTarget>(kRobotPictureSize);
    StartCore();
    rendering::CameraView& view = GetCore().GetCamera().GetView();
    view.SetPosition(view.GetPosition() - view.GetScaledOrigin());
    GetCore().GetCamera().UpdateViewMatrix();
    test::ShippedSkeletonLoad load(GetCore().GetResourceLists(), {"robot"});
    ASSERT_TRUE(RunUntil([&] { return load.Finished(); }));
    ASSERT_TRUE(load.Succeeded()) << ::testing::PrintToString(load.Errors());
    background_ = Draw().At(0, 0);
  }
  void TearDown() override {
    core_.reset();
    target_.reset();
    config::globalGamedata.ambientLight = glm::vec3(0.0f);
    test::CoreTest::TearDown();
  }

  // The robot's graphics alone, on an object of the actors' layer.
  GameObject* Spawn(const std::vector<std::pair<std::string, std::string>>& more = {}) {
    GameObjectCreationInfo info;
    info.core = &GetCore();
    info.drawLayer = rendering::DrawLayer::Actor;
    info.updateGroup = GameObjectUpdateGroup::Always;
    info.position = kAt;
    auto object = std::make_unique<GameObject>("robot", "robot", info, 0);
    PropertyMap properties = test::fixtures::SpineGraphics("robot");
    for (const auto& [key, value] : more) properties[key] = value;
    ComponentCreationData data = object->MakeComponentCreationData();
    data.properties = &properties;
    object->AddComponent<SpineGraphicsComponent>(data);
    object->OnComponentsCreated();
    GameObject* raw = object.get();
    GetCore().GetGameObjectList().AddGameObject(std::move(object));
    GetCore().GetGameObjectList().HandleObjectChanges();
    return raw;
  }
  void Remove(GameObject* object) {
    GetCore().GetGameObjectList().RemoveGameObject(object);
    GetCore().GetGameObjectList().HandleObjectChanges();
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) GetCore().GetGameObjectList().Update(kRobotFrameTime);
  }
  Picture Draw() {
    GetCore().Render();
    return Picture(target_->Pixels(), background_);
  }

  std::unique_ptr<test::ReadbackTarget> target_;
  glm::ivec4 background_{0, 0, 0, 0};
};

TEST_F(SpineGraphicsDraw, TheRobotIsDrawnInsideItsBoundsAndMirroredWhenItFacesLeft) {
  GameObject* robot = Spawn();
  Step(1);
  const Picture right = Draw();
  if (const char* path = std::getenv("VANTORQ_SCREENSHOT")) target_->WritePpm(path);
  // Its box is the skeleton's hitbox polygon at the object's place.
  const AABB box = robot->GetAABB();
  // The polygon is 20 x 58 in the skeleton, drawn 1.9 times as large.
  EXPECT_NEAR(box.min.x, kAt.x - 19.0f, 1e-3f);
  EXPECT_NEAR(box.min.y, kAt.y, 1e-3f);
  EXPECT_NEAR(box.max.x, kAt.x + 19.0f, 1e-3f);
  EXPECT_NEAR(box.max.y, kAt.y + 110.2f, 1e-3f);
  const auto [inside, outside] = right.CountAround(box);
  // Head, torso, legs and arms: most of the box is covered, and nothing lies
  // beyond the arms' width around it.
  EXPECT_GT(inside, 38 * 110 / 2);
  AABB wider = box;
  wider.min -= glm::vec2(8.0f, 0.0f);
  wider.max += glm::vec2(8.0f, 0.0f);
  EXPECT_EQ(right.CountAround(wider).second, 0);
  EXPECT_LT(outside, inside / 10);

  // Facing left, the same picture mirrored about the object's x. The robot
  // is not symmetric itself (its eye), so the unmirrored picture would fail.
  SetObjectDirectionEvent left;
  left.direction = ObjectDirection::Left;
  robot->PostEvent(left);
  Step(1);
  const Picture mirrored = Draw();
  const int axis = static_cast<int>(kAt.x);
  EXPECT_EQ(mirrored.CountDrawn(), right.CountDrawn());
  EXPECT_LT(right.MirrorMisses(mirrored, axis), right.CountDrawn() / 50);
  EXPECT_GT(right.MirrorMisses(right, axis), right.CountDrawn() / 10);
}

TEST_F(SpineGraphicsDraw, ColourTintsAndLightInfluenceLetsTheAmbientLightIn) {
  GameObject* tinted = Spawn({{"color", "(255, 0, 0, 255)"}});
  Step(1);
  const Picture red = Draw();
  int reddish = 0, other = 0;
  for (int y = 0; y < kRobotPictureSize.y; ++y) {
    for (int x = 0; x < kRobotPictureSize.x; ++x) {
      if (!red.Drawn(x, y)) continue;
      const glm::ivec4 c = red.At(x, y);
      (c.g < 8 && c.b < 8 ? reddish : other) += 1;
    }
  }
  EXPECT_GT(reddish, 500);
  EXPECT_EQ(other, 0);
  Remove(tinted);

  // In the dark, a lit robot is not seen; one the light does not reach is.
  config::globalGamedata.ambientLight = glm::vec3(0.0f);
  GameObject* lit = Spawn();
  Step(1);
  const int litPixels = Draw().CountDrawn();
  Remove(lit);
  Spawn({{"lightInfluence", "0"}});
  Step(1);
  const int unlitPixels = Draw().CountDrawn();
  EXPECT_LT(litPixels, unlitPixels / 20);
  EXPECT_GT(unlitPixels, 38 * 110 / 2);
}

TEST_F(SpineGraphicsDraw, DrawBonesPutsAWhiteSquareOnEveryBone) {
  GameObject* robot = Spawn({{"drawBones", "true"}});
  Step(1);
  // How many of the object's bones have a white pixel at their place: the
  // square's centre, 5 x 5 from 2 left of and below the bone.
  const auto whiteBones = [](const Picture& picture, GameObject* object) {
    int white = 0;
    for (const spine::Bone& bone :
         object->GetComponent<SpineGraphicsComponent>()->GetAnimationInstance().skeleton->bones) {
      const glm::ivec4 c =
          picture.At(static_cast<int>(kAt.x + bone.worldX), static_cast<int>(kAt.y + bone.worldY));
      white += c.r > 240 && c.g > 240 && c.b > 240;
    }
    return white;
  };
  const std::size_t bones =
      robot->GetComponent<SpineGraphicsComponent>()->GetAnimationInstance().skeleton->bones.size();
  EXPECT_EQ(whiteBones(Draw(), robot), static_cast<int>(bones));
  Remove(robot);
  GameObject* plainRobot = Spawn();
  Step(1);
  // Without them no bone's place is white.
  EXPECT_EQ(whiteBones(Draw(), plainRobot), 0);
}

}  // namespace
}  // namespace vantorq
