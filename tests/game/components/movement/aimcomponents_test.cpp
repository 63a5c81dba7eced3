#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../mechanics/actor/actortest.h"
#include "errorchain.h"
#include "fakecore.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/movement/gamepadaimcomponent.h"
#include "game/components/movement/mouseaimcomponent.h"
#include "game/events/spineevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/actor/aimmath.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/spine/spineanimation.h"
#include "logcapture.h"
#include "testcore.h"
#include "window/windowinterface.h"

namespace vantorq {
namespace {

// Root, a body turned a quarter up, the shoulder 10 px along the body (so it
// sits straight above the root) and a muzzle 30 px along the arm, which
// carries a hitbox.
constexpr const char* kSkeleton = R"({
  "bones": [
    {"name": "root"},
    {"name": "body", "parent": "root", "y": 40, "rotation": 90},
    {"name": "shoulder", "parent": "body", "x": 10},
    {"name": "muzzle", "parent": "shoulder", "x": 30}
  ],
  "slots": [{"name": "gun", "bone": "muzzle", "attachment": "gun"}],
  "attachments": {
    "gun": {"gun": {"type": "boundingbox", "vertices": [0, -2, 8, -2, 8, 2, 0, 2]}}
  },
  "animations": {"idle": {}}
})";

// Only remembers where the cursor was put.
class CursorWindow : public WindowInterface {
 public:
  void Close() override {}
  void SwapBuffers() override {}
  void SetVSync(bool) override {}
  bool GetVSync() const override { return false; }
  // The same 1280 by 720 as the camera view set up in AimTest, so window and view agree at zoom 1.
  int GetWidth() const override { return 1280; }
  int GetHeight() const override { return 720; }
  void SetCursorMode(CursorMode) override {}
  void SetWindowMode(WindowMode) override {}
  void SetWindowState(WindowState) override {}
  void SetCursorPosition(glm::ivec2 position) override { cursorMoves.push_back(position); }
  void SetTitle(std::string) override {}
  glm::ivec2 GetSize() const override { return {1280, 720}; }
  glm::ivec2 GetPosition() const override { return {0, 0}; }
  CursorMode GetCursorMode() const override { return CursorMode::Normal; }
  WindowMode GetWindowMode() const override { return WindowMode::Windowed; }
  WindowState GetWindowState() const override { return WindowState::Default; }
  std::string GetTitle() const override { return {}; }
  // Aiming has no business with these.
  CursorList& GetCursorList() override { throw std::logic_error("no cursor list"); }
  GamePadPoller& GetGamePadPoller() override { throw std::logic_error("no gamepad poller"); }

  // One entry per SetCursorPosition call, in call order; the tests use the count to tell whether
  // the gamepad was aiming in a frame.
  std::vector<glm::ivec2> cursorMoves;
};

class WindowedCore : public test::FakeCore {
 public:
  // Points at a member, so the pointer is valid for as long as the core lives and must not be
  // deleted.
  WindowInterface* GetWindow() override { return &window; }
  CursorWindow window;
};

class AimTest : public ::testing::Test {
 protected:
  AimTest() {
    // Screen to world: + (50, 20).
    core.GetCamera().SetView(std::make_unique<rendering::DefaultCameraView>(
        glm::vec2(50, 20), glm::vec2(1280, 720), 1.0f));
    // The quarter-pixel fractions make truncation to whole pixels matter: a shoulder at x 200.25
    // and a cursor at a whole pixel never coincide here.
    object = test::MakePlayerObject(core, {200.25f, 100.25f});
  }

  // Returns the base type; callers cast it statically, so the key must name exactly the class they
  // cast to.
  ComponentBase* Create(const std::string& key, const PropertyMap& properties) {
    return test::AddThroughRegistry(*object, key, properties);
  }
  void AddGraphics() {
    graphics = static_cast<SpineGraphicsComponent*>(
        Create("@SpineGraphicsComponent", test::fixtures::SpineGraphics(skeleton.Id())));
  }
  // Graphics, mouse, gamepad, in the order an entity definition lists them.
  void AddAll(const std::string& shoulder = "shoulder", const std::string& muzzle = "muzzle") {
    // Has to come first: the gamepad component asks for the graphics in its constructor and throws
    // without them.
    AddGraphics();
    mouse = static_cast<MouseAimComponent*>(
        Create("@MouseAimComponent", {{"shoulderBone", shoulder}, {"muzzleBone", muzzle}}));
    gamepad = static_cast<GamePadAimComponent*>(
        Create("@GamePadAimComponent", {{"shoulderBone", shoulder}}));
    // The mouse component fetches the graphics only in this call, so it must follow all three
    // creations.
    object->OnComponentsCreated();
  }

  // Tests read IsAiming() and GetDirection() right after posting, with no update in between, so
  // the effect of an event must be visible as soon as this returns.
  void Post(SystemEvent event) { core.GetSystemEventQueue().PostSystemEvent(event); }
  void Cursor(int x, int y) {
    SystemEvent event(SystemEventType::CursorPos);
    event.x = x;
    event.y = y;
    Post(event);
  }
  void Button(int action) {
    SystemEvent event(SystemEventType::MouseButton);
    event.mouseAction = action;
    Post(event);
  }
  void Axis(int axis, float value) {
    SystemEvent event(SystemEventType::JoystickAxis);
    event.joystickAxis = axis;
    event.joystickAxisValue = value;
    Post(event);
  }
  void FaceLeft() {
    SetObjectDirectionEvent event;
    event.direction = ObjectDirection::Left;
    object->PostEvent(event);
  }
  spine::Skeleton& Skeleton() { return *graphics->GetAnimationInstance().skeleton; }
  spine::Bone& Bone(const char* name) { return *Skeleton().FindBone(name); }
  // World angle of the shoulder's parent. Subtracting it from a world angle gives the local
  // rotation stored in the bone: 53.13 degrees in the world under a body at 90 is -36.87.
  float ParentRotation() { return Bone("body").WorldRotationX(); }
  // The shoulder in the world: the object plus the bone.
  glm::vec2 Shoulder() {
    return glm::vec2(200.25f, 100.25f) +
           glm::vec2(Bone("shoulder").worldX, Bone("shoulder").worldY);
  }
  // A direction of zero length divided by its length gives NaN, which would spread from the bone's
  // rotation into its matrix, its children and the hitbox. Checking one bone alone could miss
  // that.
  bool SkeletonIsFinite() {
    for (const spine::Bone& bone : Skeleton().bones) {
      for (float v : {bone.rotation, bone.a, bone.b, bone.c, bone.d, bone.worldX, bone.worldY}) {
        if (!std::isfinite(v)) return false;
      }
    }
    // The gun's box hangs on the muzzle, a child of the shoulder, so a bad shoulder rotation
    // reaches it too.
    for (const auto& polygon : graphics->GetAnimationInstance().bounds->polygons) {
      for (float v : polygon) {
        if (!std::isfinite(v)) return false;
      }
    }
    return true;
  }

  // The order matters: the skeleton is built on the core, and the object, declared after both, is
  // destroyed before them. The raw pointers below stay null until AddGraphics or AddAll sets them.
  WindowedCore core;
  test::fixtures::SkeletonFixture skeleton{core, "aim_robot", kSkeleton};
  std::unique_ptr<GameObject> object;
  SpineGraphicsComponent* graphics = nullptr;
  MouseAimComponent* mouse = nullptr;
  GamePadAimComponent* gamepad = nullptr;
};

// Takes y before x, as atan2 does, and returns -180 to 180 degrees.
float Degrees(float y, float x) { return std::atan2(y, x) * aim::kRadiansToDegrees; }

// The angle of the line from 16 px beside the shoulder (to the right of the
// line to the target, the left when mirrored) to the target t (relative to
// the shoulder).
float OffsetLineDegrees(glm::vec2 t, bool mirrored) {
  // t must not be zero, as it is divided by its length. For t = (100, 0) the offset is (0, -16)
  // and the line (100, 16), which is 9.09 degrees. Mirrored with t = (-100, 0) the offset is again
  // (0, -16), the line (-100, 16), which is 170.91 degrees.
  const glm::vec2 u = t / std::sqrt(t.x * t.x + t.y * t.y);
  glm::vec2 offset = glm::vec2(u.y, -u.x) * 16.0f;
  if (mirrored) offset = -offset;
  const glm::vec2 d = t - offset;
  return Degrees(d.y, d.x);
}

TEST_F(AimTest, MouseTurnsTheShoulderTowardsTheCursorFacingEitherWay) {
  AddAll();
  const glm::vec2 shoulder = Shoulder();
  // The cursor 100 px to the right of the shoulder: screen = world - (50, 20).
  Cursor(static_cast<int>(shoulder.x + 100 - 50), static_cast<int>(shoulder.y - 20));
  // Repeats the truncation of the cursor event before going back to the world. For a shoulder at
  // (200.25, 150.25) the cursor is (250, 130) and the target (300, 150), so the line to it is
  // (99.75, -0.25) and not exactly (100, 0).
  const glm::vec2 target =
      glm::vec2(static_cast<int>(shoulder.x + 100 - 50), static_cast<int>(shoulder.y - 20)) +
      glm::vec2(50, 20);
  const glm::vec2 toTarget = target - shoulder;
  object->Update(0.016f);
  EXPECT_NEAR(Bone("shoulder").rotation, OffsetLineDegrees(toTarget, false) - ParentRotation(),
              1e-3f);
  // Pins the 16 px offset as a plain number for a level target 100 px away, independent of the
  // skeleton.
  EXPECT_NEAR(Degrees(16, 100), 9.0903f, 1e-3f);
  const float muzzleY = Bone("muzzle").worldY;

  // Facing left, the cursor 100 px to the left.
  FaceLeft();
  Cursor(static_cast<int>(shoulder.x - 100 - 50), static_cast<int>(shoulder.y - 20));
  object->Update(0.016f);
  const glm::vec2 left = Shoulder();
  const glm::vec2 leftTarget =
      glm::vec2(static_cast<int>(shoulder.x - 100 - 50), static_cast<int>(shoulder.y - 20)) +
      glm::vec2(50, 20) - left;
  // Mirroring reverses the sense of a local rotation, hence the minus sign. With the body at 90
  // degrees, 170.91 becomes -80.91, the same local value as 9.09 gives facing right.
  EXPECT_NEAR(Bone("shoulder").rotation, -(OffsetLineDegrees(leftTarget, true) - ParentRotation()),
              1e-3f);
  EXPECT_NEAR(Degrees(16, -100), 170.9097f, 1e-3f);
  // The skeleton was brought up to date in the same frame.
  EXPECT_NE(Bone("muzzle").worldY, muzzleY);
  EXPECT_TRUE(SkeletonIsFinite());
}

TEST_F(AimTest, ACursorOnTheShoulderKeepsThePreviousRotation) {
  AddAll();
  const glm::vec2 shoulder = Shoulder();
  Cursor(static_cast<int>(shoulder.x + 100 - 50), static_cast<int>(shoulder.y + 40 - 20));
  object->Update(0.016f);
  const float aimed = Bone("shoulder").rotation;
  // Put the shoulder exactly under a whole-pixel cursor, then the cursor on it.
  object->GetTransform()->SetPosition({200.25f - (shoulder.x - std::floor(shoulder.x)),
                                       100.25f - (shoulder.y - std::floor(shoulder.y))});
  // Moving the object by the shoulder's fraction puts the shoulder on a whole pixel, for example
  // from (200.25, 150.25) to (200, 150).
  const glm::vec2 onPixel = glm::vec2(object->GetTransform()->GetPosition()) +
                            glm::vec2(Bone("shoulder").worldX, Bone("shoulder").worldY);
  Cursor(static_cast<int>(onPixel.x) - 50, static_cast<int>(onPixel.y) - 20);
  // Cursor events carry whole pixels, so only a shoulder exactly on one gives a distance of zero.
  // Without this check the test could pass through an ordinary aim.
  ASSERT_EQ(glm::vec2(static_cast<int>(onPixel.x), static_cast<int>(onPixel.y)), onPixel);
  // Several frames, because a rotation that drifted or was reset would only show after repeated
  // updates.
  for (int frame = 0; frame < 3; ++frame) object->Update(0.016f);
  EXPECT_EQ(Bone("shoulder").rotation, aimed);
  EXPECT_TRUE(SkeletonIsFinite());
}

TEST_F(AimTest, GamePadTakesTheAimTurnsTheShoulderAndMovesTheCursor) {
  AddAll();
  EXPECT_TRUE(mouse->IsAiming());
  EXPECT_FALSE(gamepad->IsAiming());
  const float before = Bone("shoulder").rotation;
  object->Update(0.016f);  // the cursor is at (0, 0): the mouse turned the arm
  const float mouseAimed = Bone("shoulder").rotation;
  EXPECT_NE(mouseAimed, before);
  EXPECT_TRUE(core.window.cursorMoves.empty()) << "the gamepad does nothing before its input";

  Axis(2, 0.6f);
  EXPECT_TRUE(gamepad->IsAiming());
  EXPECT_FALSE(mouse->IsAiming());
  EXPECT_EQ(gamepad->GetDirection(), glm::vec2(1, 0)) << "y is still exactly 0";
  // The direction is normalized: 0.6 alone became (1, 0), while (0.6, 0.8) already has length 1
  // and stays as it is.
  Axis(3, 0.8f);
  EXPECT_EQ(gamepad->GetDirection(), glm::vec2(0.6f, 0.8f));
  object->Update(0.016f);
  // The gamepad aims along the stick itself, without the 16 px offset of the mouse.
  EXPECT_NEAR(Bone("shoulder").rotation, Degrees(0.8f, 0.6f) - ParentRotation(), 1e-3f);
  // Screen point of the shoulder = world - (50, 20), plus 250 px along the stick, truncated.
  const glm::vec2 point = Shoulder() - glm::vec2(50, 20) + glm::vec2(0.6f, 0.8f) * 250.0f;
  // For a shoulder at (200.25, 150.25) the point is (150.25, 130.25) + (150, 200) = (300.25,
  // 330.25), truncated to (300, 330).
  ASSERT_EQ(core.window.cursorMoves.size(), 1u);
  EXPECT_EQ(core.window.cursorMoves[0],
            glm::ivec2(static_cast<int>(point.x), static_cast<int>(point.y)));

  // The cursor events the gamepad causes never hand the aim back.
  Cursor(core.window.cursorMoves[0].x, core.window.cursorMoves[0].y);
  EXPECT_TRUE(gamepad->IsAiming());
  FaceLeft();
  object->Update(0.016f);
  EXPECT_NEAR(Bone("shoulder").rotation, -(Degrees(0.8f, 0.6f) - ParentRotation()), 1e-3f);

  // Any button gives the aim back to the mouse.
  Button(0);
  EXPECT_TRUE(mouse->IsAiming());
  EXPECT_FALSE(gamepad->IsAiming());
  object->Update(0.016f);
  // Two moves from the two gamepad frames; the frame after the button adds none.
  EXPECT_EQ(core.window.cursorMoves.size(), 2u);
}

TEST_F(AimTest, TheLeftStickSwitchesWithoutChangingTheDirection) {
  AddAll();
  Axis(2, 0.6f);
  Axis(3, 0.8f);
  // Gives the aim to the mouse first, so that axes 0 and 1 have to win it back by themselves.
  Button(1);
  Axis(0, 0.9f);
  Axis(1, -0.4f);
  EXPECT_TRUE(gamepad->IsAiming());
  EXPECT_EQ(gamepad->GetDirection(), glm::vec2(0.6f, 0.8f));
}

TEST_F(AimTest, DisabledControlsLeaveTheBoneAndTheCursorAlone) {
  AddAll();
  object->PostEvent(EnableUserControls(false, false));
  const float rotation = Bone("shoulder").rotation;
  Cursor(900, 600);
  object->Update(0.016f);
  EXPECT_EQ(Bone("shoulder").rotation, rotation);
  Axis(2, 0.6f);
  Axis(3, -0.8f);
  object->Update(0.016f);
  EXPECT_EQ(Bone("shoulder").rotation, rotation);
  EXPECT_TRUE(core.window.cursorMoves.empty());
  // No input follows the re-enabling, so the turn and the single cursor move come from the stick
  // values posted while the controls were off: they are still taken in, just not acted on.
  object->PostEvent(EnableUserControls(true, false));
  object->Update(0.016f);
  EXPECT_NE(Bone("shoulder").rotation, rotation);
  EXPECT_EQ(core.window.cursorMoves.size(), 1u);
}

TEST_F(AimTest, UnknownBonesWarnAndNeverTurn) {
  test::LogCapture log;
  AddAll("wing", "muzzle");
  // One warning from each component, as both look up the shoulder.
  EXPECT_EQ(log.Count("invalid bone name [bone: 'wing']"), 2u);
  const float rotation = Bone("shoulder").rotation;
  Cursor(10, 10);
  object->Update(0.016f);
  Axis(2, 0.5f);
  Axis(3, 0.5f);
  object->Update(0.016f);
  EXPECT_TRUE(gamepad->IsAiming()) << "switching still works";
  EXPECT_EQ(Bone("shoulder").rotation, rotation);
  EXPECT_TRUE(core.window.cursorMoves.empty());
}

TEST_F(AimTest, AMissingMuzzleIsNamedAndStopsTheMouse) {
  test::LogCapture log;
  AddAll("shoulder", "barrel");
  // Only the mouse component is given a muzzle bone, hence a single warning.
  EXPECT_EQ(log.Count("invalid bone name [bone: 'barrel']"), 1u);
  const float rotation = Bone("shoulder").rotation;
  Cursor(10, 10);
  object->Update(0.016f);
  // The shoulder exists here, yet the mouse leaves it alone: it needs both bones to aim.
  EXPECT_EQ(Bone("shoulder").rotation, rotation);
}

TEST_F(AimTest, WithoutTheGraphicsComponentBothRefuse) {
  const std::string missing =
      "' requests component 'SpineGraphicsComponent', either missing or components specified in "
      "wrong order";
  // The two components refuse at different moments, which the method name in each message shows:
  // the gamepad while being constructed, the mouse only in OnComponentsCreated.
  EXPECT_EQ(
      test::ErrorChainOf([&] {
        Create("@GamePadAimComponent", {{"shoulderBone", "shoulder"}});
      }),
      std::vector<std::string>{"'vantorq::GamePadAimComponent::GamePadAimComponent" + missing});
  // Succeeds without graphics; were it to throw here, the exception would escape the test before
  // the check below.
  Create("@MouseAimComponent", {{"shoulderBone", "shoulder"}, {"muzzleBone", "muzzle"}});
  EXPECT_EQ(test::ErrorChainOf([&] { object->OnComponentsCreated(); }),
            std::vector<std::string>{"'vantorq::MouseAimComponent::OnComponentsCreated" + missing});
}

}  // namespace
}  // namespace vantorq
