// The state stack against a real context: what it records for each binding.

#include <glad/gl.h>
#include <gtest/gtest.h>

#include "gltestenvironment.h"
#include "graphics/opengl/glow.h"
#include "graphics/opengl/statestack.h"

namespace vantorq {
namespace {

// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
static auto* const glEnvironment = ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

// The tests here change the process-wide frame, so TearDown undoes both the GL bindings and their
// records.
class StateStackTest : public test::GlTest {
 protected:
  void TearDown() override {
    // Leave the shared frame as a fresh one.
    sgl::StateFrame& frame = sgl::CurrentStateFrame();
    // BindTexture works on the unit named in activeTexture, so each glActiveTexture is paired with
    // a write to that field. Unit 1 is emptied first so that the cleanup ends on unit 0, where a
    // fresh frame starts.
    glActiveTexture(GL_TEXTURE1);
    frame.activeTexture = GL_TEXTURE1;
    frame.BindTexture(0);
    glActiveTexture(GL_TEXTURE0);
    frame.activeTexture = GL_TEXTURE0;
    frame.BindTexture(0);
    frame.BindFramebuffer(0);
    test::GlTest::TearDown();
  }
};

// A plain TEST without the fixture, since building a frame and reading its fields needs no binding
// to undo.
TEST(StateFrameTest, AFreshFrameRecordsNothingBound) {
  const sgl::StateFrame frame;
  EXPECT_TRUE(frame.textures.empty());
  EXPECT_TRUE(frame.samplers.empty());
  EXPECT_TRUE(frame.buffers.empty());
  EXPECT_TRUE(frame.framebuffers.empty());
  EXPECT_EQ(frame.GetBoundTexture2D(), 0u);
  EXPECT_EQ(frame.GetBoundFramebuffer(), 0u);
  EXPECT_EQ(frame.vertexArray, 0u);
  EXPECT_EQ(frame.program, 0u);
  // These numbers are GL_TEXTURE0 and, on the next line, GL_FILL: the values a new GL context
  // starts with.
  EXPECT_EQ(frame.activeTexture, 0x84C0u);
  EXPECT_EQ(frame.polygonMode, 0x1B02u);
  EXPECT_FALSE(frame.blend.enabled);
  EXPECT_FALSE(frame.depth.enabled);
  EXPECT_FALSE(frame.scissor.enabled);
  // The process-wide stack starts with one such frame.
  EXPECT_EQ(sgl::StateStack.size(), 1u);
}

TEST_F(StateStackTest, BindingATextureRecordsItAndZeroRemovesTheEntry) {
  glow::Texture texture;
  sgl::StateFrame& frame = sgl::CurrentStateFrame();
  frame.BindTexture(texture.Handle());
  EXPECT_EQ(frame.GetBoundTexture2D(), texture.Handle());
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), texture.Handle());

  frame.BindTexture(0);
  EXPECT_EQ(frame.GetBoundTexture2D(), 0u);
  // count does not create a missing key as operator[] would. Unbinding has to remove the entry,
  // not keep it with the name 0.
  EXPECT_EQ(frame.textures.count(GL_TEXTURE0), 0u);
}

TEST_F(StateStackTest, EachUnitKeepsItsOwnTexture) {
  glow::Texture first;
  glow::Texture second;
  sgl::StateFrame& frame = sgl::CurrentStateFrame();
  frame.BindTexture(first.Handle());
  glActiveTexture(GL_TEXTURE1);
  // The frame files a texture under activeTexture and does not notice a raw glActiveTexture.
  // Without this line the second texture would overwrite the first one's entry for unit 0.
  frame.activeTexture = GL_TEXTURE1;
  frame.BindTexture(second.Handle());
  EXPECT_EQ(frame.GetBoundTexture2D(), second.Handle());
  glActiveTexture(GL_TEXTURE0);
  frame.activeTexture = GL_TEXTURE0;
  // Going back to unit 0 finds the first texture without a new bind, so binding on unit 1 left its
  // entry alone.
  EXPECT_EQ(frame.GetBoundTexture2D(), first.Handle());
}

TEST_F(StateStackTest, AnotherTargetOnTheUnitIsNotA2DTexture) {
  sgl::StateFrame frame;
  // Each unit's entry holds a target and a name. The entry is written by hand into a local frame
  // and nothing is bound in GL, so the name 7 need not exist; the lookup must reject it for its
  // target.
  frame.textures[GL_TEXTURE0] = {GL_TEXTURE_CUBE_MAP, 7};
  EXPECT_EQ(frame.GetBoundTexture2D(), 0u);
}

TEST_F(StateStackTest, SamplersBuffersAndFramebuffersAreRecordedByKey) {
  glow::Sampler sampler;
  glow::Buffer buffer;
  glow::Framebuffer framebuffer;
  sgl::StateFrame& frame = sgl::CurrentStateFrame();
  // Samplers are filed under the plain unit index 3, not under GL_TEXTURE3 as a texture would be;
  // buffers are filed under their target.
  frame.BindSampler(3, sampler.Handle());
  frame.BindBuffer(buffer.Handle());
  frame.BindFramebuffer(framebuffer.Handle());
  EXPECT_EQ(frame.samplers.at(3), sampler.Handle());
  EXPECT_EQ(frame.buffers.at(GL_ARRAY_BUFFER), buffer.Handle());
  EXPECT_EQ(frame.GetBoundFramebuffer(), framebuffer.Handle());
  frame.BindSampler(3, 0);
  frame.BindBuffer(0);
  frame.BindFramebuffer(0);
  EXPECT_TRUE(frame.samplers.empty());
  EXPECT_TRUE(frame.buffers.empty());
  EXPECT_TRUE(frame.framebuffers.empty());
}

TEST_F(StateStackTest, HandlesDeleteTheirObjectAndMovesLeaveZero) {
  // A name becomes a texture object when first bound.
  auto made = [] {
    glow::Texture texture;
    sgl::CurrentStateFrame().BindTexture(texture.Handle());
    sgl::CurrentStateFrame().BindTexture(0);
    return texture;
  };
  GLuint name = 0;
  {
    glow::Texture kept = made();
    // The name is copied now, because after the move kept no longer knows which texture it held
    // before.
    const GLuint replaced = kept.Handle();
    {
      glow::Texture texture = made();
      name = texture.Handle();
      ASSERT_NE(name, 0u);
      kept = std::move(texture);  // deletes what kept held
      EXPECT_EQ(texture.Handle(), 0u);
    }  // the emptied handle deletes nothing
    // The inner handle is gone by now, yet the texture lives on: ownership went to kept together
    // with the name.
    EXPECT_EQ(kept.Handle(), name);
    EXPECT_TRUE(glIsTexture(name) == GL_TRUE);
    EXPECT_TRUE(glIsTexture(replaced) == GL_FALSE);
  }
  EXPECT_TRUE(glIsTexture(name) == GL_FALSE);
}

// GL may hand out a deleted name again. A record that outlived its object could then make a new
// object look as if it were already bound.
TEST_F(StateStackTest, ADeletedObjectIsNoLongerRecordedAsBound) {
  sgl::StateFrame& frame = sgl::CurrentStateFrame();
  {
    glow::Texture texture;
    glow::Framebuffer framebuffer;
    glow::Sampler sampler;
    glow::VertexArray vertexArray;
    // The program handle takes over a name made by the caller, while the other handles here are
    // created without one.
    glow::Program program(glCreateProgram());
    frame.BindTexture(texture.Handle());
    frame.BindFramebuffer(framebuffer.Handle());
    frame.BindSampler(2, sampler.Handle());
    // The vertex array is bound with raw GL, so its record is written by hand on the next line.
    glBindVertexArray(vertexArray.Handle());
    frame.vertexArray = vertexArray.Handle();
    // Recorded as the renderer records it; GL keeps a deleted program in use
    // until another is made current, so none is made current here.
    frame.program = program.Handle();
  }
  EXPECT_EQ(frame.GetBoundTexture2D(), 0u);
  EXPECT_EQ(frame.GetBoundFramebuffer(), 0u);
  EXPECT_TRUE(frame.samplers.empty());
  EXPECT_EQ(frame.vertexArray, 0u);
  // A later program given the same name would otherwise be taken as current.
  EXPECT_EQ(frame.program, 0u);
  // Restoring what the frame holds is then harmless.
  glow::Texture other;
  frame.BindTexture(other.Handle());
  frame.BindTexture(frame.GetBoundTexture2D());
}

}  // namespace
}  // namespace vantorq
