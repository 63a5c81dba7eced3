#pragma once
// Whole-file reads and writes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ios>
#include <string>
#include <string_view>

namespace vantorq::file {

namespace detail {
// Fills the container (std::string or std::vector<char>/<unsigned char>)
// with the whole file, byte for byte in either mode. Only a regular file (or
// a link to one) is read. Throws RuntimeError "unable to open file for
// reading '<path>' [reason: '...']" (missing, a folder, a named pipe, no
// permission) or "failed reading from '<path>' [reason: '...']"; nothing
// from the file system passes through as another type.
template <class Container>
void Read(const std::filesystem::path& path, std::ios::openmode mode, Container& container);

// Writes the bytes as the whole new content of the file, in place. Throws
// RuntimeError "unable to open file for writing '<path>'" or "failed writing
// to '<path>'". A failure may leave a truncated file: files the game rewrites
// go through WriteReplacing instead.
void Write(const std::filesystem::path& path, const char* data, std::size_t length);
}  // namespace detail

std::string ReadString(const std::filesystem::path& path,
                       std::ios::openmode mode = std::ios::in | std::ios::binary);
// At most the first maxBytes bytes of the file (all of it when shorter), with
// the checks and errors of ReadString.
std::string ReadPrefix(const std::filesystem::path& path, std::size_t maxBytes);

// Opens the file for reading only when it is a regular file (or a link to
// one), and without waiting: a named pipe in its place would wait for a
// writer that never comes. Every reader of a file, including the libraries
// that read files themselves, opens through here. The descriptor is in
// blocking mode, closed on exec; the caller owns it. Fills `size` when given.
// Throws RuntimeError "unable to open file for reading '<path>' [reason: '...']"
// (missing, a folder, a named pipe, a device, no permission).
int OpenRegularFile(const std::filesystem::path& path, std::uint64_t* size = nullptr);
// Also gives the file's last-write time as read, in nanoseconds since the
// epoch: one look at the file for both.
std::string ReadString(const std::filesystem::path& path, std::int64_t& modified);

// Replaces the file's content as one step: the bytes go to "<path>.tmp" in the
// same folder, are flushed to the disk and then renamed over the file, so the
// old file stays whole when anything fails on the way. A file whose mode
// forbids writing it is not replaced: "unable to open file for writing
// '<path>'", as writing it in place would fail. Throws RuntimeError like
// detail::Write, naming the path that failed.
void WriteReplacing(const std::filesystem::path& path, std::string_view data);
// Removes the "<path>.tmp" a WriteReplacing of the path left when the process
// was killed before its rename; the file itself is untouched. True when one
// was removed.
bool RemoveLeftoverReplacement(const std::filesystem::path& path);

// The path relative to base, elements joined with "/"; "./" for equal paths;
// the path itself when the two start differently (absolute against relative).
// Throws std::runtime_error when either is empty.
std::filesystem::path MakeRelativePath(const std::filesystem::path& path,
                                       const std::filesystem::path& base);

}  // namespace vantorq::file
