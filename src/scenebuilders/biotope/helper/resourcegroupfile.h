#pragma once
// Resource group files: which files make up each resource id. Lines are
// trimmed; blank lines and lines starting with "#" are skipped; a line
// holding "[id]" starts the section of that id; every other line is one path
// of the current section. Paths before the first section go under the empty
// id, which nothing names.

#include <filesystem>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantorq::biotope {

// Resource id -> its files, in the order written.
using ResourceGroups = std::unordered_map<std::string, std::vector<std::filesystem::path>>;

// The section id a line opens: the text after the first "[" that is
// followed by anything but "]", up to the next "]" (as the pattern
// \[([^\]].*?)\] finds it). False when the line opens no section.
bool FindResourceGroupHeader(const std::string& line, std::string& id);

// Reads one file's lines into the groups. A section of an id seen before (in
// this file or an earlier one) replaces it; a section left without paths is
// warned about, naming `file`, and removed.
void ReadResourceGroups(std::istream& in, const std::string& file, ResourceGroups& groups);

}  // namespace vantorq::biotope
