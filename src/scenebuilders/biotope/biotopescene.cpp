#include "scenebuilders/biotope/biotopescene.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "common/filesystem/file.h"
#include "common/log/log.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "resources/batchloader.h"
#include "resources/core/resourcelist.h"
#include "scenebuilders/biotope/builder/biotopeworldbuilder.h"
#include "scenebuilders/biotope/helper/biotoperesourceloadadder.h"
#include "scenebuilders/biotope/layouter/biotopelayouter.h"
#include "scenebuilders/biotope/parser/biotopeworldparser.h"

namespace vantorq {

BiotopeScene::BiotopeScene(std::string worldName, CoreInterface* core, LoadedCallback loaded,
                           ProgressCallback progress)
    : progress_(std::move(progress)),
      loaded_(std::move(loaded)),
      core_(core),
      worldName_(std::move(worldName)) {}

BiotopeScene::~BiotopeScene() = default;

void BiotopeScene::LayoutWorld() {
  // Laid out aside: a failure must not leave the world pointing into a store
  // that is gone.
  auto store = std::make_unique<TmxStore>();
  // A file that cannot be read is an empty description, in which no world is
  // found. Only a regular file is read: a named pipe would wait for a writer
  // for ever.
  std::string text;
  try {
    text = file::ReadString(config::GetConfigFilePath("world.toml"));
  } catch (const RuntimeError&) {
    text.clear();
  }
  std::istringstream stream(text);
  const BiotopeWorldParser parser(stream);
  const auto& worlds = parser.GetWorldDefinitions();
  const auto found = std::find_if(worlds.begin(), worlds.end(),
                                  [&](const auto& w) { return w.name == worldName_; });
  if (found == worlds.end()) VANTORQ_THROW("world not found [name:'" << worldName_ << "']");
  biotope::layout::BiotopeLayouter layouter(parser, *found, *store);
  world_ = layouter.BuildWorld();
  tmxStore_ = std::move(store);
}

void BiotopeScene::PrepareResourceLoad(std::int32_t flags) {
  batchLoader_ = std::make_unique<BatchLoader>(core_->GetResourceLists());
  biotope::BiotopeResourceLoadAdder(world_, *batchLoader_, core_->GetEntityFactory(), flags);
}

void BiotopeScene::StartResourceLoad() {
  if (!batchLoader_) VANTORQ_THROW("no resources prepared [world: '" << worldName_ << "']");
  batchLoader_->SetProgressCallback(
      [this](const std::string&, const PathList& paths, float fraction) {
        VANTORQ_LOG_DEBUG("loaded: " << static_cast<int>(fraction * 100.0f) << "% ("
                                     << paths.Get(0).string() << ")");
        if (progress_) {
          const ProgressCallback progress = progress_;  // it may end the scene
          progress(fraction);
        }
      });
  batchLoader_->SetErrorCallback(
      [this](const std::string&, const PathList&, const std::string& error) {
        VANTORQ_LOG_ERROR("Error: " << error);
        if (!error_) VANTORQ_THROW(error);
        const auto callback = error_;  // it may end the scene
        callback(error);
      });
  batchLoader_->SetFinishedCallback([this](bool) {
    if (loaded_) {
      const LoadedCallback loaded = loaded_;  // it may end the scene
      loaded();
    }
  });
  batchLoader_->Start();
}

void BiotopeScene::BuildWorld() {
  tilesetStore_ = std::make_unique<TilesetStore>(core_->GetResourceLists().textures);
  biotope::BuildWorld(core_, world_, *tilesetStore_);
}

namespace biotope {
WorldInfo MakeWorldInfo(const layout::World& world) {
  WorldInfo info;
  info.boundsLower = {0.0f, 0.0f};
  info.boundsUpper = {static_cast<float>(world.length), static_cast<float>(world.height)};
  // An inverted box (a negative side) has no length.
  info.levelLength = world.length >= 0 && world.height >= 0 ? world.length : 0;
  info.seed = world.seed;
  return info;
}
}  // namespace biotope

BiotopeSceneLoadTask::BiotopeSceneLoadTask(BiotopeScene& scene, std::int32_t flags,
                                           FailureCallback onFailure)
    : scene_(scene), flags_(flags), onFailure_(std::move(onFailure)) {}

void BiotopeSceneLoadTask::Execute() {
  try {
    VANTORQ_LOG_DEBUG("[task] start world layout");
    scene_.LayoutWorld();
    scene_.PrepareResourceLoad(flags_);
    VANTORQ_LOG_DEBUG("[task] world layout done");
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void BiotopeSceneLoadTask::OnComplete() {
  std::exception_ptr failure = std::exchange(failure_, nullptr);
  if (!failure) {
    try {
      // Before the start: an empty batch builds the world inside it, and
      // what is built reads the world's information.
      scene_.GetCore()->SetWorldInfo(biotope::MakeWorldInfo(scene_.GetWorld()));
      // A file that cannot be read fails the start itself.
      scene_.StartResourceLoad();
      return;
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (!onFailure_) std::rethrow_exception(failure);
  onFailure_(failure);
}

}  // namespace vantorq
