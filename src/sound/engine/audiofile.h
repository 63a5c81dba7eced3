#pragma once
// Reading of sound files (WAV, FLAC, Ogg Vorbis) as 16-bit samples, whole or
// piece by piece.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace vantorq::soundengine {

struct AudioInfo {
  int channels = 0;
  int rate = 0;
  std::int64_t frames = 0;
  double Seconds() const { return rate > 0 ? static_cast<double>(frames) / rate : 0.0; }
};

class AudioReader {
 public:
  // Throws std::runtime_error naming the file when it cannot be read as mono
  // or stereo sound.
  explicit AudioReader(const std::filesystem::path& file);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  const AudioInfo& Info() const { return info_; }
  // Interleaved frames into out (room for frames * channels samples); the
  // number of frames read, 0 at the end or on a read error.
  std::size_t Read(std::int16_t* out, std::size_t frames);
  bool Rewind();

 private:
  int descriptor_ = -1;
  SNDFILE* file_ = nullptr;
  AudioInfo info_;
};

// Longest sound decoded whole at load; longer ones must be streamed.
inline constexpr double kMaxDecodedSeconds = 600.0;

// All samples of a file, interleaved. Throws like AudioReader, and when the
// file is longer than kMaxDecodedSeconds.
std::vector<std::int16_t> DecodeWhole(AudioReader& reader);

}  // namespace vantorq::soundengine
