/*
 * Runs node visitors over small hand-built scene trees and checks what comes out: traversal hooks,
 * inherited render state, command order, united bounds and the rejection of bad commands. Probe
 * nodes sit in the trees. They keep the RenderData handed down to them and answer with a tagged
 * command, so a test can compare both the state that went in and the commands that came out. A
 * gathering visitor appends to a vector the test owns, which must outlive the visitor's use of it.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/cullingvisitor.h"
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"
#include "logcapture.h"

namespace vantorq::rendering {
namespace {

// Three default vertices are enough to make a command count as having vertex data. At namespace
// scope they outlive the tests' command lists, so a view of them stays valid after Render returns.
const std::vector<Vertice> kTriangle(3);

// Emits one command per Render, tagged through its model matrix, and reports
// a fixed box.
class ProbeNode : public RenderNode {
 public:
  ProbeNode(int tag, AABB box) : RenderNode("<probe>", DrawLayer::Actor), tag(tag), box(box) {}
  void Render(RenderInterface* target, RenderData data) override {
    // Keeps the state as the visitor combined it, before anything is emitted. The number of
    // entries also tells how often the node was rendered.
    seen.push_back(data);
    RenderCommand command = CreateDefaultRenderCommand(drawLayer);
    command.vertexData = VerticeView(kTriangle);
    // glm matrices are indexed by column, so this is the x translation. Small whole tags survive
    // the trip through float exactly and can be compared with ==.
    command.model[3][0] = static_cast<float>(tag);
    target->AddCommand(command);
  }
  AABB GetLocalBounds() override { return box; }
  // Shifts a non-empty box 1000 to the right so that a test can tell which of the two bounds a
  // visitor asked for: a local min x of -5 becomes 995. An empty box is handed back unchanged.
  AABB GetWorldBounds() override {
    AABB world = box;
    if (!world.IsEmpty()) world.min += glm::vec2(1000, 0), world.max += glm::vec2(1000, 0);
    return world;
  }
  int tag;
  AABB box;
  std::vector<RenderData> seen;
};

class HookCounter : public NodeVisitor {
 public:
  void OnTraversalBegin(NodeContainer&) override { ++begins; }
  void OnTraversalEnd() override { ++ends; }
  // Counts the node, then walks its children through Traverse. This override hides the base class
  // overloads of Visit, and the using declaration below brings them back for the BaseNode call.
  void Visit(RenderNode& node) override {
    ++visits;
    // The pointer is cleared before the inner visit starts. Otherwise the probe inside the other
    // tree would find it still set and start the same visit again without end.
    if (BaseNode* other = std::exchange(nested, nullptr)) Visit(*other);  // inside a traversal
    Traverse(node);
  }
  using NodeVisitor::Visit;
  int begins = 0, ends = 0, visits = 0;
  BaseNode* nested = nullptr;
};

TEST(NodeVisitor, HooksRunOnceAtTheOutermostLevelOnly) {
  BaseNode empty("<root>");
  HookCounter counter;
  // The hooks run even when the walk meets no render node at all.
  counter.Visit(empty);
  EXPECT_EQ(counter.begins, 1);
  EXPECT_EQ(counter.ends, 1);
  EXPECT_EQ(counter.visits, 0);

  BaseNode root("<root>");
  // AddChild returns the new child, so the second probe hangs below the first and not beside it.
  root.AddChild<ProbeNode>(1, AABB{})->AddChild<ProbeNode>(2, AABB{});
  BaseNode other("<other>");
  other.AddChild<ProbeNode>(3, AABB{});
  HookCounter nested;
  nested.nested = &other;
  nested.Visit(root);
  EXPECT_EQ(nested.begins, 1);
  EXPECT_EQ(nested.ends, 1);
  EXPECT_EQ(nested.visits, 3);  // both probes of root and the nested one
  // The depth must be balanced after both the inner and the outer walk.
  EXPECT_EQ(nested.GetTraversalDepth(), 0);
}

// The inheritable state of one node. In the cases below, outer is set on the root and inner on its
// child; the fields after them hold the combination the child should receive.
struct Tint {
  float alpha;
  glm::vec4 overlay;
  glm::vec4 color;
  float light;
};

TEST(RenderCommandGatherVisitor, CombinesRenderStateDownTheTree) {
  struct Case {
    const char* name;
    Tint outer, inner;
    float alpha;
    glm::vec4 overlay, color;
    float light;
  } cases[] = {
      {"alpha multiplies",
       {0.5f, {}, {1, 1, 1, 1}, 1},
       {0.5f, {}, {1, 1, 1, 1}, 1},
       0.25f,
       {},
       {1, 1, 1, 1},
       1},
      {"overlays add unclamped",
       {1, {0.5f, 0, 0, 0.5f}, {1, 1, 1, 1}, 1},
       {1, {0.5f, 0, 0, 0.5f}, {1, 1, 1, 1}, 1},
       1,
       {1, 0, 0, 1},
       {1, 1, 1, 1},
       1},
      {"colours and light multiply",
       {1, {}, {0.5f, 1, 0.25f, 1}, 0.5f},
       {1, {}, {0.5f, 0.5f, 1, 0.5f}, 0.5f},
       1,
       {},
       {0.25f, 0.5f, 0.25f, 0.5f},
       0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BaseNode root("<object_node>");
    root.alpha = c.outer.alpha, root.overlayColor = c.outer.overlay, root.color = c.outer.color;
    root.lightInfluence = c.outer.light;
    auto* probe = root.AddChild<ProbeNode>(1, AABB{});
    probe->alpha = c.inner.alpha, probe->overlayColor = c.inner.overlay;
    probe->color = c.inner.color, probe->lightInfluence = c.inner.light;
    std::vector<RenderCommand> commands;
    RenderCommandGatherVisitor visitor(&commands);
    visitor.Visit(root);
    // Stops the test here if the probe was not rendered exactly once, since the next line reads
    // the first entry.
    ASSERT_EQ(probe->seen.size(), 1u);
    const RenderData& data = probe->seen[0];
    EXPECT_FLOAT_EQ(data.alpha, c.alpha);
    // Exact comparison works because the inputs are binary fractions. Overlay red is 0.5 + 0.5 =
    // 1, while the colour case gives 0.5 * 0.5 = 0.25 for red and 1 * 0.5 = 0.5 for green.
    EXPECT_EQ(data.overlayColor, c.overlay);
    EXPECT_EQ(data.color, c.color);
    EXPECT_FLOAT_EQ(data.lightInfluence, c.light);
    EXPECT_EQ(visitor.GetStackSize(), 1u);  // only the base entry between traversals
  }
}

// root -> a(1) -> { b(2) hidden -> c(3) }, d(4): depth first, node before children.
struct Tree {
  BaseNode root{"<object_node>"};
  ProbeNode* a;
  ProbeNode* b;
  ProbeNode* c;
  ProbeNode* d;
  Tree() {
    a = root.AddChild<ProbeNode>(1, AABB{{0, 0}, {1, 1}});
    // The boxes are chosen so that the hidden branch decides the union: b alone reaches x = -5 and
    // c alone reaches y = 9.
    b = a->AddChild<ProbeNode>(2, AABB{{-5, 0}, {0, 1}});
    c = b->AddChild<ProbeNode>(3, AABB{{0, 0}, {1, 9}});
    d = root.AddChild<ProbeNode>(4, AABB{});
  }
};

TEST(RenderCommandGatherVisitor, OrderAndHiddenSubtrees) {
  Tree tree;
  std::vector<RenderCommand> commands;
  RenderCommandGatherVisitor visitor(&commands);
  visitor.Visit(tree.root);
  std::vector<float> tags;
  for (const auto& command : commands) tags.push_back(command.model[3][0]);
  EXPECT_EQ(tags, (std::vector<float>{1, 2, 3, 4}));

  // Emptied by hand so that the list holds just the second walk.
  commands.clear();
  // Hiding b drops c as well, although c itself is still visible; d is a sibling of a and stays.
  tree.b->visible = false;
  visitor.Visit(tree.root);
  tags.clear();
  for (const auto& command : commands) tags.push_back(command.model[3][0]);
  EXPECT_EQ(tags, (std::vector<float>{1, 4}));
}

TEST(CullingVisitor, UnitesNonEmptyBoundsHiddenOnesIncluded) {
  Tree tree;
  tree.b->visible = false;
  // The constructor argument selects the bounds: false takes the local ones, true the world ones.
  CullingVisitor local(false);
  local.Visit(tree.root);
  EXPECT_EQ(local.bounds.min, glm::vec2(-5, 0));
  EXPECT_EQ(local.bounds.max, glm::vec2(1, 9));
  CullingVisitor world(true);
  world.Visit(tree.root);
  // The same union moved by the probes' offset: -5 + 1000 = 995 and 1 + 1000 = 1001.
  EXPECT_EQ(world.bounds.min, glm::vec2(995, 0));
  EXPECT_EQ(world.bounds.max, glm::vec2(1001, 9));

  BaseNode nothing("<object_node>");
  nothing.AddChild<ProbeNode>(1, AABB{})->AddChild<ProbeNode>(2, AABB{});
  CullingVisitor empty(true);
  empty.Visit(nothing);
  // With no box to unite, the result stays inverted, min above max.
  EXPECT_EQ(empty.bounds.min, glm::vec2(1, 1));
  EXPECT_EQ(empty.bounds.max, glm::vec2(-1, -1));
}

// The first case breaks both rules at once, so its message shows which check runs first.
TEST(RenderCommandGatherVisitor, RejectsInvalidCommandsTextureCheckFirst) {
  // Made-up addresses that only need to be non-null. No object lives there, so nothing on this
  // path may dereference them.
  const auto* texture = reinterpret_cast<const glow::Texture*>(0x10);
  const auto* sampler = reinterpret_cast<const glow::Sampler*>(0x20);
  struct Case {
    const char* name;
    const glow::Texture* texture;
    const glow::Sampler* sampler;
    bool vertices;
    const char* message;  // null: accepted
  } cases[] = {
      {"texture only, no vertices", texture, nullptr, false,
       "either use texture AND sampler or none at all"},
      {"sampler only", nullptr, sampler, true, "either use texture AND sampler or none at all"},
      {"no vertices", nullptr, nullptr, false, "no vertice data set"},
      {"both", texture, sampler, true, nullptr},
      {"neither", nullptr, nullptr, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    std::vector<RenderCommand> commands;
    RenderCommandGatherVisitor visitor(&commands);
    RenderCommand command = CreateDefaultRenderCommand(DrawLayer::Actor);
    command.texture = c.texture;
    command.sampler = c.sampler;
    if (c.vertices) command.vertexData = VerticeView(kTriangle);
    visitor.AddCommand(command);
    if (c.message == nullptr) {
      EXPECT_EQ(commands.size(), 1u);
      EXPECT_TRUE(log.Records().empty());
    } else {
      EXPECT_TRUE(commands.empty());
      // A single record means that checking stops at the first broken rule.
      ASSERT_EQ(log.Records().size(), 1u);
      EXPECT_NE(log.Records()[0].message.find(c.message), std::string::npos);
    }
  }
}

// Unlike a malformed command, a value out of range does not stop the node: it is logged, clamped
// and the node still renders. Alpha 1.5 arrives as 1 and overlay strength -0.1 as 0.
TEST(RenderCommandGatherVisitor, OutOfRangeAlphaAndOverlayAreReportedAndClamped) {
  struct Case {
    const char* name;
    float alpha, overlay;
    const char* message;
    float combinedAlpha, combinedOverlay;
  } cases[] = {
      {"alpha 1.5", 1.5f, 0.0f, "alpha must be between 0 and 1", 1.0f, 0.0f},
      {"overlay -0.1", 1.0f, -0.1f, "overlay strength must be between 0 and 1", 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    BaseNode root("<object_node>");
    auto* probe = root.AddChild<ProbeNode>(1, AABB{});
    probe->alpha = c.alpha;
    probe->overlayColor.a = c.overlay;
    std::vector<RenderCommand> commands;
    RenderCommandGatherVisitor visitor(&commands);
    visitor.Visit(root);
    EXPECT_TRUE(log.Contains(c.message));
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_EQ(probe->seen[0].alpha, c.combinedAlpha);
    EXPECT_EQ(probe->seen[0].overlayColor.a, c.combinedOverlay);
  }
}

}  // namespace
}  // namespace vantorq::rendering
