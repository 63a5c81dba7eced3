/*
 * Counts GL calls by swapping the loader's function pointers for wrappers that count and then call
 * the real function. Each hooked function has a Hook with static storage of its own, and a table
 * of entries lets the counter install, restore and look them up by name. The loader must have
 * filled its pointers before a GlCallCounter is made. As the hooks are shared by the whole
 * program, only one counter may exist at a time; its destructor puts the real pointers back.
 */
#include "glcallcounter.h"

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <tuple>
#include <type_traits>
#include <vector>

namespace vantorq::test {

namespace {

// One sum for all hooks marked as draws.
std::int64_t drawnVertices = 0;

// Slot is the address of the loader's pointer variable. Fn strips the reference and the pointer
// from its type, leaving the plain function type from which the specialization below takes R and
// A.
template <auto* Slot, bool kDraw,
          typename Fn = std::remove_pointer_t<std::remove_reference_t<decltype(*Slot)>>>
struct Hook;

// With the slot as a template argument, two GL functions of the same signature still get separate
// statics. That is how Call, a plain function with no object, finds its own original and count.
template <auto* Slot, bool kDraw, typename R, typename... A>
struct Hook<Slot, kDraw, R(A...)> {
  static inline R (*original)(A...) = nullptr;
  static inline int count = 0;
  static R Call(A... args) {
    ++count;
    // The third argument of glDrawArrays is the vertex count: glDrawArrays(GL_TRIANGLES, 0, 6)
    // adds 6. The constexpr branch also keeps std::get<2> from being compiled for functions with
    // fewer than three parameters.
    if constexpr (kDraw) {
      drawnVertices += std::get<2>(std::tuple<A...>(args...));
    }
    return original(args...);
  }
  static void Install() {
    // Must be read before the slot is overwritten. Installing again without a restore would save
    // Call as its own original, and the next call would recurse without end.
    original = *Slot;
    count = 0;
    // A function the loader did not find stays null, so a check for its presence still gives the
    // same answer.
    if (original != nullptr) *Slot = &Call;
  }
  static void Restore() {
    if (original != nullptr) *Slot = original;
  }
};

// Every Hook is a type of its own; plain pointers to its static members let them share one table.
struct Entry {
  const char* name;
  void (*install)();
  void (*restore)();
  int* count;
};

// The loader defines each gl name as a macro for its pointer, so names are
// pasted, never expanded.
#define VANTORQ_HOOK(name, slot, draw) \
  Entry{name, &Hook<&slot, draw>::Install, &Hook<&slot, draw>::Restore, &Hook<&slot, draw>::count},
// glClear gives the name "glClear" and the slot glad_glClear.
#define VANTORQ_COUNTED(fn) VANTORQ_HOOK(#fn, glad_##fn, false)

// A GL function not listed here still works but is not counted, and Count fails for its name. The
// draw flag fits only functions whose third parameter is the number of vertices.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      VANTORQ_COUNTED(glActiveTexture)                       //
      VANTORQ_COUNTED(glBindBuffer)                          //
      VANTORQ_COUNTED(glBindFramebuffer)                     //
      VANTORQ_COUNTED(glBindSampler)                         //
      VANTORQ_COUNTED(glBindTexture)                         //
      VANTORQ_COUNTED(glBindVertexArray)                     //
      VANTORQ_COUNTED(glBlendEquation)                       //
      VANTORQ_COUNTED(glBlendFunc)                           //
      VANTORQ_COUNTED(glBufferSubData)                       //
      VANTORQ_COUNTED(glClear)                               //
      VANTORQ_COUNTED(glClearColor)                          //
      VANTORQ_COUNTED(glDepthFunc)                           //
      VANTORQ_COUNTED(glDepthMask)                           //
      VANTORQ_COUNTED(glDisable)                             //
      VANTORQ_HOOK("glDrawArrays", glad_glDrawArrays, true)  //
      VANTORQ_COUNTED(glEnable)                              //
      VANTORQ_COUNTED(glPolygonMode)                         //
      VANTORQ_COUNTED(glPopDebugGroup)                       //
      VANTORQ_COUNTED(glPushDebugGroup)                      //
      VANTORQ_COUNTED(glScissor)                             //
      VANTORQ_COUNTED(glTexImage2D)                          //
      VANTORQ_COUNTED(glUniform1f)                           //
      VANTORQ_COUNTED(glUniform1i)                           //
      VANTORQ_COUNTED(glUniform4fv)                          //
      VANTORQ_COUNTED(glUniformMatrix4fv)                    //
      VANTORQ_COUNTED(glUseProgram)                          //
  };
  return entries;
}

bool active = false;

}  // namespace

GlCallCounter::GlCallCounter() {
  EXPECT_FALSE(active) << "only one GlCallCounter at a time";
  active = true;
  for (const Entry& entry : Entries()) entry.install();
  drawnVertices = 0;
}

GlCallCounter::~GlCallCounter() {
  for (const Entry& entry : Entries()) entry.restore();
  active = false;
}

int GlCallCounter::Count(const std::string& name) const {
  for (const Entry& entry : Entries()) {
    if (name == entry.name) return *entry.count;
  }
  ADD_FAILURE() << "not a counted GL function: " << name;
  // Negative, so a misspelt name cannot pass for a function that was called zero times.
  return -1;
}

int GlCallCounter::Total() const {
  int total = 0;
  for (const Entry& entry : Entries()) total += *entry.count;
  return total;
}

std::int64_t GlCallCounter::DrawnVertices() const { return drawnVertices; }

// Clears the numbers but leaves the hooks installed, so one counter can measure several stretches
// in turn.
void GlCallCounter::Reset() {
  for (const Entry& entry : Entries()) *entry.count = 0;
  drawnVertices = 0;
}

}  // namespace vantorq::test
