/*
 * Builds a text to draw; the check reads the member through this, because the parameter of the
 * same name has been moved from.
 */
#include "graphics/systems/freetypefont/rendertext.h"

#include "common/platform/assert.h"
#include "graphics/systems/freetypefont/utf8.h"

namespace vantorq::rendering {

RenderText::RenderText(std::string text, std::uint32_t size, FreetypeRenderMode renderMode)
    : text(std::move(text)), size(size), renderMode(renderMode) {
  VANTORQ_ASSERT(IsValidUtf8(this->text), "invalid utf8 for rendertext");
}

}  // namespace vantorq::rendering
