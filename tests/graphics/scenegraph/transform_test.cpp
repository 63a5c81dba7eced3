/*
 * Checks the transform hierarchy and the scene nodes that use it, building small trees by hand and
 * comparing world values with numbers worked out on paper. A parent owns its children and hands
 * out raw pointers, so the tests keep the parent, or the pointer returned by a removal, alive
 * while they use a child. World values are refreshed when read, which makes the order of setters,
 * dirty checks and getters matter. The node tests cover default values, child bookkeeping and
 * bounds derived from a transform.
 */
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq::rendering {
namespace {

// Absolute tolerance for results that pass through sine and cosine, where a quarter turn does not
// give an exact zero.
constexpr float kEps = 1e-4f;

void ExpectNear(glm::vec2 actual, glm::vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, kEps);
  EXPECT_NEAR(actual.y, expected.y, kEps);
}

// One parent and one child, with the world values expected of the child. Angles are in radians.
// The child is given no scale or flip of its own, so worldScale and worldFlip show what it takes
// from the parent alone.
struct ChainCase {
  const char* name;
  glm::vec2 parentPosition;
  float parentAngle;
  glm::vec2 parentScale;
  glm::vec2 parentFlip;
  glm::vec2 childPosition;
  float childAngle;
  glm::vec2 worldPosition;
  float worldAngle;
  glm::vec2 worldScale;
  glm::vec2 worldFlip;
};

TEST(Transform, WorldValuesAlongAChain) {
  const float half = glm::half_pi<float>();
  const ChainCase cases[] = {
      {"quarter turn",
       {100, 50},
       half,
       {1, 1},
       {1, 1},
       {10, 0},
       0,
       {100, 60},
       half,
       {1, 1},
       {1, 1}},
      {"angles add without wrapping",
       {0, 0},
       3,
       {1, 1},
       {1, 1},
       {0, 0},
       4,
       {0, 0},
       7,
       {1, 1},
       {1, 1}},
      {"scale reaches position and scale",
       {5, 5},
       0,
       {2, 3},
       {1, 1},
       {10, 10},
       0,
       {25, 35},
       0,
       {2, 3},
       {1, 1}},
      // A flipped parent flips its children's flag but mirrors no matrix.
      {"flip is never in a matrix",
       {0, 0},
       0,
       {1, 1},
       {-1, 1},
       {10, 0},
       0,
       {10, 0},
       0,
       {1, 1},
       {-1, 1}},
  };
  // The quarter turn carries the offset (10, 0) to (0, 10), giving (100, 60). In the scale case
  // (10, 10) becomes (20, 30) before (5, 5) is added, giving (25, 35).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Transform parent(c.parentPosition, c.parentAngle, c.parentScale);
    parent.SetFlip(c.parentFlip);
    Transform* child = parent.CreateChild(c.childPosition, c.childAngle);
    ExpectNear(child->GetWorldPosition(), c.worldPosition);
    EXPECT_FLOAT_EQ(child->GetWorldAngle(), c.worldAngle);
    EXPECT_EQ(child->GetWorldScale(), c.worldScale);
    EXPECT_EQ(child->GetWorldFlip(), c.worldFlip);
  }
}

// Uses exact comparison because no parent contributes any arithmetic. The angle of 12 is more than
// a full turn and must come back unwrapped.
TEST(Transform, ARootsWorldValuesAreItsLocalOnes) {
  Transform root({3.5f, -7.25f}, 12.0f, {0.5f, 4.0f});
  root.SetFlip({-1, 1});
  EXPECT_EQ(root.GetWorldPosition(), glm::vec2(3.5f, -7.25f));
  EXPECT_EQ(root.GetWorldAngle(), 12.0f);
  EXPECT_EQ(root.GetWorldScale(), glm::vec2(0.5f, 4.0f));
  EXPECT_EQ(root.GetWorldFlip(), glm::vec2(-1, 1));
  EXPECT_EQ(root.GetWorldMatrix(), root.GetLocalMatrix());
}

TEST(Transform, AnIdentityChildFollowsItsParentAndSetterMarkTheSubtree) {
  Transform root({100, 0}, 0.5f);
  Transform* child = root.CreateChild();
  Transform* grandChild = child->CreateChild();
  // This read has to come before the dirty check below, since reading is what clears the flag.
  ExpectNear(grandChild->GetWorldPosition(), {100, 0});
  EXPECT_FLOAT_EQ(grandChild->GetWorldAngle(), 0.5f);
  EXPECT_FALSE(grandChild->IsDirty());

  root.SetPosition({0, 20});
  // Both flags are checked before the next world read, which would clear them.
  EXPECT_TRUE(child->IsDirty());
  EXPECT_TRUE(grandChild->IsDirty());
  ExpectNear(grandChild->GetWorldPosition(), {0, 20});
  EXPECT_FALSE(child->IsDirty());  // brought up to date on the way
}

TEST(Transform, RemoveChildHandsOverOwnershipAndKeepsOrder) {
  Transform root;
  Transform* a = root.CreateChild();
  Transform* b = root.CreateChild({1, 0}, 0);
  Transform* c = root.CreateChild();
  Transform stranger;
  EXPECT_EQ(root.RemoveChild(&stranger), nullptr);
  EXPECT_EQ(root.GetChildren().size(), 3u);
  std::unique_ptr<Transform> removed = root.RemoveChild(b);
  // Fatal on mismatch, because the next line dereferences the result.
  ASSERT_EQ(removed.get(), b);
  EXPECT_EQ(removed->GetParent(), nullptr);
  ASSERT_EQ(root.GetChildren().size(), 2u);
  EXPECT_EQ(root.GetChildren()[0].get(), a);
  EXPECT_EQ(root.GetChildren()[1].get(), c);
}

// Position, angle and flip are copied, and the local matrix is the other's
// world matrix until the next setter; the scale is not copied, so that
// setter rebuilds the matrix with this transform's own scale.
TEST(Transform, SetFromWorldTransformCopiesTheMatrixButNotTheScale) {
  // The child's offset (10, 0) is doubled to (20, 0), turned to (0, 20) and moved to (100, 70).
  // Its world scale is 2 * 1.5 = 3.
  Transform parent({100, 50}, glm::half_pi<float>(), {2, 2});
  parent.SetFlip({-1, 1});
  Transform* child = parent.CreateChild({10, 0}, 0.25f);
  child->SetScale({1.5f, 1.5f});
  const glm::mat4 world = child->GetWorldMatrix();

  // A scale of 0.5 differs clearly from the source's 3, so the checks can tell which one a matrix
  // was built with.
  Transform detached({0, 0}, 0.0f, {0.5f, 0.5f});
  detached.SetFromWorldTransform(*child);
  ExpectNear(detached.GetPosition(), {100, 70});
  EXPECT_FLOAT_EQ(detached.GetAngle(), glm::half_pi<float>() + 0.25f);
  EXPECT_EQ(detached.GetFlip(), glm::vec2(-1, 1));
  EXPECT_EQ(detached.GetScale(), glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(detached.GetWorldScale(), glm::vec2(0.5f, 0.5f));
  const glm::mat4 copied = detached.GetWorldMatrix();
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) EXPECT_NEAR(copied[col][row], world[col][row], kEps);

  detached.SetPosition(detached.GetPosition());  // rebuilds the local matrix
  const glm::mat4 rebuilt = detached.GetWorldMatrix();
  ExpectNear(glm::vec2(rebuilt[3]), {100, 70});
  // The length of a basis column is the scale on that axis whatever the rotation: 0.5 after the
  // rebuild, where the copied matrix had 3.
  EXPECT_NEAR(glm::length(glm::vec2(rebuilt[0])), 0.5f, kEps);
  EXPECT_NEAR(glm::length(glm::vec2(rebuilt[1])), 0.5f, kEps);
}

TEST(Nodes, DefaultsAndChildIndices) {
  BaseNode root("<object_node>");
  Transform transform;
  auto* first = root.AddChild<AABBNode>(&transform, AABB{{0, 0}, {1, 1}});
  auto* second = root.AddChild(std::make_unique<BaseNode>("<second>"));
  EXPECT_EQ(first->depth, 1);
  EXPECT_EQ(first->parent, &root);
  EXPECT_EQ(first->name, "<AABBNode>");
  EXPECT_EQ(first->drawLayer, DrawLayer::Invisible);
  EXPECT_EQ(second->childIndex, 1);

  BaseNode stranger("<stranger>");
  EXPECT_EQ(root.RemoveChild(&stranger), nullptr);
  std::unique_ptr<NodeContainer> removed = root.RemoveChild(first);
  ASSERT_EQ(removed.get(), first);
  EXPECT_EQ(removed->parent, nullptr);
  EXPECT_EQ(removed->childIndex, 0);
  // Indices count every child ever added, not the current ones.
  auto* third = root.AddChild<BaseNode>("<third>");
  // The first two children took 0 and 1, so this one gets 2 although only two remain; childIndex
  // can't be used to index children.
  EXPECT_EQ(third->childIndex, 2);
  EXPECT_EQ(root.children.size(), 2u);

  AABBNode node(&transform, AABB{});
  EXPECT_EQ(node.color, glm::vec4(1, 1, 1, 1));
  EXPECT_EQ(node.overlayColor, glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(node.alpha, 1.0f);
  EXPECT_EQ(node.lightInfluence, 1.0f);
  EXPECT_TRUE(node.visible);
  EXPECT_EQ(node.renderSpace, VerticeSpace::World);
  EXPECT_TRUE(node.blendState.enabled);
  EXPECT_EQ(node.blendState.equation, 0x8006u);
  EXPECT_EQ(node.blendState.sourceFactor, 1u);
  EXPECT_EQ(node.blendState.destinationFactor, 0x0303u);
}

TEST(Nodes, AABBNodeBoundsFollowTheRotatedTransform) {
  Transform transform({10, 0}, glm::quarter_pi<float>());
  AABBNode node(&transform, AABB{{-1, -1}, {1, 1}});
  const AABB world = node.GetWorldBounds();
  // Turned by 45 degrees, corner (1, 1) lands on (0, √2) and (1, -1) on (√2, 0). The bounds must
  // enclose all four corners: turning just min and max would give a box of zero width.
  const float r = glm::root_two<float>();
  ExpectNear(world.min, {10 - r, -r});
  ExpectNear(world.max, {10 + r, r});
  EXPECT_EQ(node.GetLocalBounds().max, glm::vec2(1, 1));
  // The box is read again on the next call, and an empty one stays empty instead of becoming a
  // point at the transform's position.
  node.box = AABB{};
  EXPECT_TRUE(node.GetWorldBounds().IsEmpty());
}

}  // namespace
}  // namespace vantorq::rendering
