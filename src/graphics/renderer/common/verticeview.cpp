#include "common/platform/assert.h"
#include "graphics/renderer/common/vertice.h"

namespace vantorq {

namespace {
// Reports the first broken rule only.
bool CheckRange(const Vertice* begin, const Vertice* end) {
  if (!(end > begin)) {
    VANTORQ_ASSERT(end > begin, "range must move forward");
    return false;
  }
  if (!((end - begin) >= 3)) {
    VANTORQ_ASSERT((end - begin) >= 3, "range must have at least three vertices");
    return false;
  }
  if (!((end - begin) % 3 == 0)) {
    VANTORQ_ASSERT((end - begin) % 3 == 0,
                   "range must supply vertices in triangle packs (groups of tree)");
    return false;
  }
  return true;
}
}  // namespace

// A broken range becomes an empty view, so the command that carries it is
// dropped as one without vertices instead of drawing stray memory.
VerticeView::VerticeView(const Vertice* begin, const Vertice* end) {
  if (CheckRange(begin, end)) {
    begin_ = begin;
    end_ = end;
  }
}

VerticeView::VerticeView(const std::vector<Vertice>& vertices)
    : VerticeView(vertices.data(), vertices.data() + vertices.size()) {}

}  // namespace vantorq
