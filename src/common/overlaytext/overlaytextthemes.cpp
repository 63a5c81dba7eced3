/*
 * Fills the theme table once during static initialization; afterwards it is only read. Because a
 * function call fills it, static initializers in other source files cannot count on finding it
 * ready.
 */
#include "common/overlaytext/overlaytextthemes.h"

namespace vantorq {

namespace {

std::unordered_map<std::string, OverlayTextTheme> BuildThemes() {
  std::unordered_map<std::string, OverlayTextTheme> themes(8);
  themes.max_load_factor(1.0f);
  // Each row is red, green, blue, alpha, font size.
  themes["actor"] = {{{235, 237, 4, 255, 24},
                      {31, 238, 68, 255, 18},
                      {240, 27, 91, 255, 18},
                      {255, 255, 255, 255, 18},
                      {219, 0, 0, 255, 18},
                      {255, 138, 0, 255, 18}}};
  // Differs from "actor" only in the third style, which is white here.
  themes["bot"] = {{{235, 237, 4, 255, 24},
                    {31, 238, 68, 255, 18},
                    {255, 255, 255, 255, 18},
                    {255, 255, 255, 255, 18},
                    {219, 0, 0, 255, 18},
                    {255, 138, 0, 255, 18}}};
  return themes;
}

}  // namespace

const std::unordered_map<std::string, OverlayTextTheme> overlayTextThemes = BuildThemes();

}  // namespace vantorq
