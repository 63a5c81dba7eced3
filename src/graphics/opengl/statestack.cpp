/*
 * Sends texture, sampler, buffer and framebuffer binds to GL and notes each in the frame it is
 * called on, so that the getters can tell what is bound without a GL query. The getters take a
 * missing entry as 0, which is why binding 0 erases. The functions that forget deleted objects
 * change just the records, across the whole stack, and make no GL call.
 */
#include "graphics/opengl/statestack.h"

#include <glad/gl.h>

#include <iterator>

namespace vantorq::sgl {

// Static initialisers of other source files may run before this one, so they must not use the
// stack.
std::deque<StateFrame> StateStack = InitStateStack();

std::deque<StateFrame> InitStateStack() {
  std::deque<StateFrame> stack;
  stack.emplace_back();
  return stack;
}

// Needs at least one frame: back() on an empty deque is undefined.
StateFrame& CurrentStateFrame() { return StateStack.back(); }

// Drops the record alone; GL keeps its bindings. The last frame must stay for CurrentStateFrame.
void PopStateFrame() { StateStack.pop_back(); }

namespace {
template <typename Map, typename Value>
void Record(Map& map, std::uint32_t key, std::uint32_t name, Value value) {
  if (name == 0) {
    map.erase(key);
  } else {
    map[key] = value;
  }
}
}  // namespace

void StateFrame::BindTexture(std::uint32_t name) {
  glBindTexture(GL_TEXTURE_2D, name);
  // The key is the recorded unit, while GL binds on its own active one, so activeTexture must
  // match GL's.
  Record(textures, activeTexture, name, TextureBinding{GL_TEXTURE_2D, name});
}

void StateFrame::BindSampler(std::uint32_t unit, std::uint32_t name) {
  glBindSampler(unit, name);
  Record(samplers, unit, name, name);
}

void StateFrame::BindBuffer(std::uint32_t name) {
  glBindBuffer(GL_ARRAY_BUFFER, name);
  Record(buffers, GL_ARRAY_BUFFER, name, name);
}

void StateFrame::BindFramebuffer(std::uint32_t name) {
  glBindFramebuffer(GL_FRAMEBUFFER, name);
  Record(framebuffers, GL_FRAMEBUFFER, name, name);
}

namespace {
template <typename Map, typename IsName>
void EraseIf(Map& map, IsName isName) {
  for (auto it = map.begin(); it != map.end();) {
    // erase returns the next valid iterator; stepping from the erased one would be undefined. The
    // scan goes on after a hit because one name can be bound under several keys.
    it = isName(it->second) ? map.erase(it) : std::next(it);
  }
}
}  // namespace

void ForgetDeletedTexture(std::uint32_t name) {
  for (StateFrame& frame : StateStack) {
    EraseIf(frame.textures, [name](const TextureBinding& b) { return b.name == name; });
  }
}

void ForgetDeletedSampler(std::uint32_t name) {
  for (StateFrame& frame : StateStack) {
    EraseIf(frame.samplers, [name](std::uint32_t bound) { return bound == name; });
  }
}

void ForgetDeletedBuffer(std::uint32_t name) {
  for (StateFrame& frame : StateStack) {
    EraseIf(frame.buffers, [name](std::uint32_t bound) { return bound == name; });
  }
}

void ForgetDeletedFramebuffer(std::uint32_t name) {
  for (StateFrame& frame : StateStack) {
    EraseIf(frame.framebuffers, [name](std::uint32_t bound) { return bound == name; });
  }
}

void ForgetDeletedVertexArray(std::uint32_t name) {
  for (StateFrame& frame : StateStack) {
    if (frame.vertexArray == name) frame.vertexArray = 0;
  }
}

void ForgetDeletedProgram(std::uint32_t name) {
  for (StateFrame& frame : StateStack) {
    if (frame.program == name) frame.program = 0;
  }
}

std::uint32_t StateFrame::GetBoundTexture2D() const {
  const auto it = textures.find(activeTexture);
  if (it == textures.end() || it->second.target != GL_TEXTURE_2D) return 0;
  return it->second.name;
}

std::uint32_t StateFrame::GetBoundFramebuffer() const {
  const auto it = framebuffers.find(GL_FRAMEBUFFER);
  return it == framebuffers.end() ? 0 : it->second;
}

std::uint32_t StateFrame::GetBoundBuffer() const {
  const auto it = buffers.find(GL_ARRAY_BUFFER);
  return it == buffers.end() ? 0 : it->second;
}

}  // namespace vantorq::sgl
