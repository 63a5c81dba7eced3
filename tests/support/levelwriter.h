#pragma once
// Small Tiled maps for tests and benchmarks of the level code: a size, one
// tileset (optional), one tile layer and object groups with typed, named
// objects and their properties. Needs ZLIB::ZLIB (tmxwriter.h).
//
//   test::TestMap map;
//   map.width = 10;                         // tiles of map.tileSize pixels
//   map.groups = {{"entities <Mobs>", {{"Brawler", "b1", 64, 0}}}};
//   dir.WriteFile("maps/a.tmx", test::MapText(map));

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tmxwriter.h"

namespace vantorq::test {

struct TestObject {
  std::string type;
  std::string name;
  int x = 0;
  int y = 0;  // of the top edge, downwards from the map's top, as Tiled writes it
  int width = 32;
  int height = 32;
  std::map<std::string, std::string> properties{};
  bool visible = true;
};

struct TestObjectGroup {
  std::string name;
  std::vector<TestObject> objects{};
  bool visible = true;
};

struct TestMap {
  int width = 10;  // tiles
  int height = 4;  // tiles
  int tileSize = 64;
  // No tileset when the image is empty; the image is relative to the map.
  std::string tilesetName = "levels";
  std::string tilesetImage = "levels.png";
  std::vector<TestObjectGroup> groups{};
};

inline std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

inline std::string MapText(const TestMap& map) {
  const std::string w = std::to_string(map.width), h = std::to_string(map.height),
                    size = std::to_string(map.tileSize);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.2\" width=\"" +
                     w + "\" height=\"" + h + "\" tilewidth=\"" + size + "\" tileheight=\"" + size +
                     "\">\n";
  const bool tiles = !map.tilesetImage.empty();
  if (tiles) {
    text += " <tileset firstgid=\"1\" name=\"" + XmlEscaped(map.tilesetName) + "\" tilewidth=\"" +
            size + "\" tileheight=\"" + size +
            "\" tilecount=\"4\" columns=\"2\">\n  <image source=\"" + XmlEscaped(map.tilesetImage) +
            "\" width=\"" + std::to_string(2 * map.tileSize) + "\" height=\"" +
            std::to_string(2 * map.tileSize) + "\"/>\n </tileset>\n";
  }
  const std::vector<std::uint32_t> cells(static_cast<std::size_t>(map.width * map.height),
                                         tiles ? 1u : 0u);
  text += " <layer name=\"terrain &lt;BehindActionLayers&gt;\" width=\"" + w + "\" height=\"" + h +
          "\">\n  <data encoding=\"base64\" compression=\"zlib\">" + EncodeTileData(cells) +
          "</data>\n </layer>\n";
  for (const TestObjectGroup& group : map.groups) {
    text += " <objectgroup name=\"" + XmlEscaped(group.name) + "\"" +
            (group.visible ? "" : " visible=\"0\"") + ">\n";
    for (const TestObject& o : group.objects) {
      text += "  <object name=\"" + XmlEscaped(o.name) + "\" type=\"" + XmlEscaped(o.type) +
              "\" x=\"" + std::to_string(o.x) + "\" y=\"" + std::to_string(o.y) + "\" width=\"" +
              std::to_string(o.width) + "\" height=\"" + std::to_string(o.height) + "\"" +
              (o.visible ? "" : " visible=\"0\"") + ">\n";
      if (!o.properties.empty()) {
        text += "   <properties>\n";
        for (const auto& [name, value] : o.properties) {
          text += "    <property name=\"" + XmlEscaped(name) + "\" value=\"" + XmlEscaped(value) +
                  "\"/>\n";
        }
        text += "   </properties>\n";
      }
      text += "  </object>\n";
    }
    text += " </objectgroup>\n";
  }
  return text + "</map>\n";
}

}  // namespace vantorq::test
