/*
 * Opens a sound file through libsndfile and hands out interleaved 16-bit samples. The constructor
 * refuses unsupported channel counts, sample rates and empty sounds, so Read, Rewind and
 * DecodeWhole work on a format already checked. DecodeWhole loops over Read from the reader's
 * current position, so it expects a reader that has not been read from yet.
 */
#include "sound/engine/audiofile.h"

#include <sndfile.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "common/filesystem/file.h"
#include "common/platform/runtimeerror.h"

namespace vantorq::soundengine {

AudioReader::AudioReader(const std::filesystem::path& file) {
  // Opened here, not by the library: only a regular file is read, and a named
  // pipe in its place cannot make the loader wait.
  try {
    descriptor_ = file::OpenRegularFile(file);
  } catch (const RuntimeError& error) {
    throw std::runtime_error("cannot read sound file '" + file.generic_string() +
                             "': " + error.GetMessage());
  }
  SF_INFO info{};
  // SF_FALSE leaves the descriptor with this class: sf_close does not close it, so each way out
  // closes both.
  file_ = sf_open_fd(descriptor_, SFM_READ, &info, SF_FALSE);
  if (file_ == nullptr) {
    ::close(descriptor_);
    throw std::runtime_error("cannot read sound file '" + file.generic_string() +
                             "': " + sf_strerror(nullptr));
  }
  info_ = {info.channels, info.samplerate, info.frames};
  std::string fault;
  if (info.channels < 1 || info.channels > 2) {
    fault = "has " + std::to_string(info.channels) + " channels; only mono and stereo play";
  } else if (info.samplerate < 4000 || info.samplerate > 192000) {
    fault = "has a sample rate of " + std::to_string(info.samplerate) + " Hz";
  } else if (info.frames <= 0) {
    fault = "holds no sound";
  }
  if (!fault.empty()) {
    // The destructor does not run when a constructor throws, so both handles are closed here.
    sf_close(file_);
    ::close(descriptor_);
    throw std::runtime_error("sound file '" + file.generic_string() + "' " + fault);
  }
  // Floating-point sources are clipped instead of wrapping around.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioReader::~AudioReader() {
  // The library's handle goes first, as it still refers to the descriptor.
  if (file_ != nullptr) sf_close(file_);
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::size_t AudioReader::Read(std::int16_t* out, std::size_t frames) {
  sf_count_t read = sf_readf_short(file_, out, static_cast<sf_count_t>(frames));
  return read > 0 ? static_cast<std::size_t>(read) : 0;
}

bool AudioReader::Rewind() { return sf_seek(file_, 0, SEEK_SET) == 0; }

std::vector<std::int16_t> DecodeWhole(AudioReader& reader) {
  const AudioInfo& info = reader.Info();
  if (info.Seconds() > kMaxDecodedSeconds) {
    throw std::runtime_error("is longer than " + std::to_string(int(kMaxDecodedSeconds)) +
                             " seconds; stream it");
  }
  auto channels = static_cast<std::size_t>(info.channels);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames) * channels);
  std::size_t done = 0;
  while (done < static_cast<std::size_t>(info.frames)) {
    // done counts frames, the vector samples: after 100 stereo frames the next piece goes to index
    // 200.
    std::size_t read =
        reader.Read(samples.data() + done * channels, static_cast<std::size_t>(info.frames) - done);
    if (read == 0) break;
    done += read;
  }
  // A file shorter than its header claims keeps what could be read.
  samples.resize(done * channels);
  if (samples.empty()) throw std::runtime_error("holds no readable sound");
  return samples;
}

}  // namespace vantorq::soundengine
