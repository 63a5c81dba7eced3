// Atlas planning: every particle image gets a rectangle on a page of a fixed
// size. Changes to the pages are queued for the store, which mirrors them in
// GL textures.

#include <algorithm>
#include <cmath>
#include <set>

#include "graphics/systems/particle/engine/particleengine.h"
#include "graphics/systems/particle/engine/particleengine_internal.h"

namespace vantorq::particles {

namespace detail {

// Fills the page in shelves, left to right, each as high as its tallest image. On a page 100 wide
// with padding 2, a 60 x 20 image goes to (0, 0) and leaves shelfX 62 and shelfHeight 22; a 50 x
// 30 one then needs 62 + 52 = 114, so it starts the next shelf at (0, 22). Padding is added on the
// right and bottom only and is not part of the recorded size.
bool PlaceOnPage(AtlasPage& page, int atlasWidth, int atlasHeight, int padding, int width,
                 int height, Placement& placement) {
  const int w = width + padding;
  const int h = height + padding;
  // Refused before the shelf fields are touched, since no new shelf could hold it.
  if (w > atlasWidth || h > atlasHeight) return false;
  if (page.shelfX + w > atlasWidth) {  // next shelf
    page.shelfY += page.shelfHeight;
    page.shelfX = 0;
    page.shelfHeight = 0;
  }
  if (page.shelfY + h > atlasHeight) return false;
  placement.x = page.shelfX;
  placement.y = page.shelfY;
  placement.width = width;
  placement.height = height;
  page.shelfX += w;
  page.shelfHeight = std::max(page.shelfHeight, h);
  return true;
}

}  // namespace detail

namespace {

// The size an image gets on a page: shrunk by scaleStep until it fits.
void FitSize(const detail::ImageData& image, int atlasWidth, int atlasHeight, int padding,
             float scaleStep, int& width, int& height) {
  width = image.width;
  height = image.height;
  // The clamp keeps the step positive, so the loop ends, and its scale > step test keeps the scale
  // above zero. With a step of 0.25 and no padding, a 1000 x 500 image for a 512 x 512 page is
  // tried at 750 x 375 and ends at 500 x 250.
  const float step = std::clamp(scaleStep, 0.01f, 0.99f);
  float scale = 1.0f;
  while ((width + padding > atlasWidth || height + padding > atlasHeight) && scale > step) {
    scale -= step;
    width = std::max(1, static_cast<int>(static_cast<float>(image.width) * scale));
    height = std::max(1, static_cast<int>(static_cast<float>(image.height) * scale));
  }
  // If the steps run out before the image fits, each side is cut by itself, which can change the
  // proportions.
  width = std::clamp(width, 1, std::max(1, atlasWidth - padding));
  height = std::clamp(height, 1, std::max(1, atlasHeight - padding));
}

AtlasChange LoadChange(const detail::ImageData& image, const detail::Placement& p) {
  AtlasChange change;
  change.kind = kAtlasLoad;
  change.index = p.atlas;
  change.x = p.x;
  change.y = p.y;
  // This is the size on the page, which can be smaller than the image behind the name and bytes.
  change.width = p.width;
  change.height = p.height;
  change.file = image.name;
  change.data = image.bytes;
  return change;
}

// Places one image in the first page with room, opening a page when none has.
detail::Placement Place(detail::AtlasPlan& plan, const detail::ImageData& image, int padding,
                        float scaleStep) {
  int width = 0;
  int height = 0;
  FitSize(image, plan.width, plan.height, padding, scaleStep, width, height);
  detail::Placement placement;
  for (std::size_t i = 0; i < plan.pages.size(); ++i) {
    if (detail::PlaceOnPage(plan.pages[i], plan.width, plan.height, padding, width, height,
                            placement)) {
      placement.atlas = static_cast<int>(i);
      // The list keeps the order of placement, and PlanImages compares it to tell whether a page
      // has changed.
      plan.pages[i].images.emplace_back(image.key, placement);
      return placement;
    }
  }
  plan.pages.emplace_back();
  detail::PlaceOnPage(plan.pages.back(), plan.width, plan.height, padding, width, height,
                      placement);
  placement.atlas = static_cast<int>(plan.pages.size() - 1);
  plan.pages.back().images.emplace_back(image.key, placement);
  return placement;
}

}  // namespace

// Either adds missing images to the current pages or, when fresh or resized, plans all pages anew
// and queues the steps from the old ones to the new. Both callers hold the state's mutex, as the
// atlas and the queue are changed here.
void ParticleEngine::State::PlanImages(
    int width, int height, int padding, float scaleStep,
    const std::vector<std::shared_ptr<const detail::ImageData>>& images, bool fresh) {
  width = std::max(1, width);
  height = std::max(1, height);
  padding = std::clamp(padding, 0, 64);
  const bool resized = width != atlas.width || height != atlas.height;
  if (!fresh && !resized) {
    // Add what is missing to the pages there are.
    for (const auto& image : images) {
      // This also drops repeats within the list, since placed grows as the loop runs.
      if (atlas.placed.count(image->key) != 0) continue;
      const std::size_t pagesBefore = atlas.pages.size();
      const detail::Placement p = Place(atlas, *image, padding, scaleStep);
      // A grown page count means Place opened a page, and its create has to be queued ahead of the
      // load that fills it.
      if (atlas.pages.size() != pagesBefore) {
        AtlasChange create;
        create.kind = kAtlasCreate;
        create.index = p.atlas;
        create.width = width;
        create.height = height;
        atlasChanges.push_back(std::move(create));
      }
      atlas.placed.emplace(image->key, p);
      atlas.images.emplace(image->key, image);
      atlasChanges.push_back(LoadChange(*image, p));
    }
    return;
  }

  // The new plan is built beside the old one, which is still needed to compare pages. Images not
  // in the list are dropped when the plan replaces the atlas.
  detail::AtlasPlan plan;
  plan.width = width;
  plan.height = height;
  for (const auto& image : images) {
    if (plan.placed.count(image->key) != 0) continue;
    plan.placed.emplace(image->key, Place(plan, *image, padding, scaleStep));
    plan.images.emplace(image->key, image);
  }

  // Pages that are no longer needed go from the back, so no index shifts
  // under the ones that stay; a new page size replaces every page.
  const std::size_t keep = resized ? 0 : std::min(atlas.pages.size(), plan.pages.size());
  // The test runs before the decrement takes effect: with 5 pages and keep at 3, pages 4 and 3 are
  // deleted in that order.
  for (std::size_t i = atlas.pages.size(); i-- > keep;) {
    AtlasChange remove;
    remove.kind = kAtlasDelete;
    remove.index = static_cast<int>(i);
    atlasChanges.push_back(std::move(remove));
  }
  for (std::size_t i = 0; i < plan.pages.size(); ++i) {
    const auto& page = plan.pages[i];
    if (i < keep) {
      // A page with the same keys in the same places needs no change at all; otherwise it is
      // cleaned and all its images are loaded again.
      if (atlas.pages[i].images == page.images) continue;
      AtlasChange clean;
      clean.kind = kAtlasClean;
      clean.index = static_cast<int>(i);
      clean.width = width;
      clean.height = height;
      atlasChanges.push_back(std::move(clean));
    } else {
      AtlasChange create;
      create.kind = kAtlasCreate;
      create.index = static_cast<int>(i);
      create.width = width;
      create.height = height;
      atlasChanges.push_back(std::move(create));
    }
    for (const auto& [key, placement] : page.images) {
      atlasChanges.push_back(LoadChange(*plan.images.at(key), placement));
    }
  }
  atlas = std::move(plan);
}

void ParticleEngine::CreateAtlases(int width, int height, int padding, float scaleStep) {
  std::lock_guard lock(state_->mutex);
  std::vector<std::shared_ptr<const detail::ImageData>> images;
  for (const auto& [handle, emitter] : state_->emitters) {
    // Layers may share an image; PlanImages places each key once.
    for (const detail::Layer& layer : emitter->layers) images.push_back(layer.image);
  }
  state_->PlanImages(width, height, padding, scaleStep, images, true);
}

void ParticleEngine::CreateAtlasesForEmitters(int width, int height, int count,
                                              const EmitterHandle* emitters, int padding,
                                              float scaleStep) {
  std::lock_guard lock(state_->mutex);
  std::vector<std::shared_ptr<const detail::ImageData>> images;
  for (int i = 0; i < count && emitters != nullptr; ++i) {
    if (const detail::Emitter* e = state_->Find(emitters[i])) {
      for (const detail::Layer& layer : e->layers) images.push_back(layer.image);
    }
  }
  // On a new size PlanImages drops whatever is not listed, so the images of the other emitters
  // have to be added too. The requested ones stay in front and are placed first.
  const bool resized = width != state_->atlas.width || height != state_->atlas.height;
  if (resized && !state_->atlas.pages.empty()) {
    // A new page size: plan every loaded emitter's images anew.
    for (const auto& [handle, emitter] : state_->emitters) {
      for (const detail::Layer& layer : emitter->layers) images.push_back(layer.image);
    }
  }
  state_->PlanImages(width, height, padding, scaleStep, images, false);
}

// Hands out the oldest change first, and the caller has to keep that order, because loads rely on
// the creates and cleans before them. An empty queue returns 0 and leaves change as it was.
int ParticleEngine::GetNextAtlasChange(AtlasChange& change) {
  std::lock_guard lock(state_->mutex);
  if (state_->atlasChanges.empty()) return 0;
  change = std::move(state_->atlasChanges.front());
  state_->atlasChanges.pop_front();
  return kSuccess;
}

}  // namespace vantorq::particles
