/*
 * Fills a band with randomly drawn objects and recycles them as they drift out on the left. The
 * constructor checks the properties, works out the number of objects and has the entity factory
 * create them under a transform this component owns. Update moves that transform with the camera,
 * advances the objects and redraws the values of those that have left. Objects are watched rather
 * than owned, so one may vanish on its own and is then skipped.
 */
#include "game/components/graphics/cloudcomponent.h"

#include <cmath>
#include <utility>

#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/components/graphics/createdobjects.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "util/random/easyrandom.h"

namespace vantorq {

namespace {
// Serves both as the upper limit of the density and as the area, in square pixels, that the
// density refers to.
constexpr std::int32_t kMaxDensity = 1000000;

float Draw(glm::vec2 range) {
  return random::Range<float>(range.x, range.y)(random::GetThreadEngine());
}
}  // namespace

CloudComponent::CloudComponent(const ComponentCreationData& data)
    : GameComponent<CloudComponent>(data) {
  entityIds = PropertyGet::as<std::vector<GameObjectName>>(data, "entityIds");
  scaleRange = PropertyGet::as<glm::vec2>(data, "objectScaleRange");
  speedRange = PropertyGet::as<glm::vec2>(data, "objectSpeedRange");
  heightRange = PropertyGet::as<glm::vec2>(data, "objectHeightRange");
  alphaRange = PropertyGet::as<glm::vec2>(data, "objectAlphaRange");
  parallaxScaling = PropertyGet::as<glm::vec2>(data, "parallaxScaling");
  density = PropertyGet::as<int>(data, "density");
  // Beyond these the count below divides by zero or never ends.
  if (density < 1 || density > kMaxDensity) {
    VANTORQ_THROW("cloud density " << density << " of '" << gameObject->GetName()
                                   << "' is not within 1 to " << kMaxDensity);
  }
  if (entityIds.empty()) {
    VANTORQ_THROW("no cloud types (entityIds) for '" << gameObject->GetName() << "'");
  }
  // Each range is drawn from at every re-entry: a reversed one is refused now.
  const std::pair<const char*, glm::vec2> ranges[] = {{"objectScaleRange", scaleRange},
                                                      {"objectSpeedRange", speedRange},
                                                      {"objectHeightRange", heightRange},
                                                      {"objectAlphaRange", alphaRange}};
  for (const auto& [name, range] : ranges) {
    // Written as a negation so that a range with a NaN bound is refused as well.
    if (!(range.x <= range.y)) {
      VANTORQ_THROW("cloud " << name << " (" << range.x << ", " << range.y << ") of '"
                             << gameObject->GetName() << "' runs from a larger to a smaller value");
    }
  }
  // Read once, so a later change of the view's size does not resize the band. The full view width
  // is used as half the band.
  halfWidth = core->GetCamera().GetView().GetScaledSize().x;
  layerTransform = std::make_unique<rendering::Transform>();

  // An integer division, so the area per object is rounded down: density 400000 gives 2, not 2.5.
  // The density check above keeps it at 1 or more.
  const float divisor = static_cast<float>(kMaxDensity / density);
  // With a half width of 1000, heights from 0 to 500 and density 10, this is 2 * 1000 * 500 /
  // 100000 = 10 objects.
  const float count = (2.0f * halfWidth * std::fabs(heightRange.y - heightRange.x)) / divisor;
  random::Engine& engine = random::GetThreadEngine();
  // A fractional count rounds up, so 2.3 makes three attempts, and a band of no height makes none.
  for (std::size_t made = 0; static_cast<float>(made) < count; ++made) {
    Cloud cloud;
    cloud.x = Draw({-halfWidth, halfWidth});
    // Must come before the creation data, which takes the height and scale from the cloud.
    Draw_(cloud);
    const std::string& type = entityIds[random::RandomIndex(entityIds, engine)].name;
    EntityCreationData creation(core, type, gameObject->GetDrawLayer(), 0, {cloud.x, cloud.y}, 0.0f,
                                {cloud.scale, cloud.scale}, type, layerTransform.get(), {}, {});
    GameObject* object = core->GetEntityFactory().CreateAndAddGameObject(creation);
    // A type the factory cannot make still counts as an attempt.
    if (object == nullptr) continue;
    object->GetObjectNode()->alpha = cloud.alpha;
    cloud.object.Watch(object);
    clouds.push_back(std::move(cloud));
  }
}

CloudComponent::~CloudComponent() {
  // The clouds' transforms belong to the layer transform, which goes now.
  for (Cloud& cloud : clouds) DetachAndRemove(cloud.object.Get());
  clouds.clear();
}

// The scale has to be drawn before the speed, which is multiplied by it: a drawn speed of 20 at
// scale 1.5 drifts at 30. The x position is left to the caller, since it differs between first
// placement and re-entry.
void CloudComponent::Draw_(Cloud& cloud) {
  cloud.y = Draw(heightRange);
  cloud.scale = Draw(scaleRange);
  cloud.speed = Draw(speedRange) * cloud.scale;
  cloud.alpha = Draw(alphaRange);
}

void CloudComponent::Update(float dt) {
  const rendering::CameraView& view = core->GetCamera().GetView();
  // Set from the camera anew rather than accumulated, so the layer cannot drift away from it. A
  // scaling of 0 pins that axis at 0.
  layerTransform->SetPosition(
      {view.GetPosition().x * parallaxScaling.x, view.GetScaledOrigin().y * parallaxScaling.y});
  for (Cloud& cloud : clouds) {
    GameObject* object = cloud.object.Get();
    if (object == nullptr) continue;
    cloud.x -= dt * cloud.speed;
    rendering::Transform* transform = object->GetTransform();
    // Only the shown position is cut to whole pixels. Truncating cloud.x itself would lose the
    // fractions that slow objects gain per update.
    transform->SetPosition({std::trunc(cloud.x), std::trunc(cloud.y)});
    transform->SetScale({cloud.scale, cloud.scale});
    object->GetObjectNode()->alpha = cloud.alpha;
    const AABB bounds = LocalDrawnBounds(object);
    // Tests the right edge, so an object stays until it is wholly outside. With a half width of
    // 1000 and a right bound of 50, it leaves once x is below -1050.
    if (!(-halfWidth > cloud.x + bounds.max.x)) continue;
    Draw_(cloud);
    // Half the drawn width beyond the right border, so a centred image enters from outside: bounds
    // from -50 to 50 and a half width of 1000 give 1050. The new values reach the object at the
    // next update.
    cloud.x = halfWidth + (bounds.max.x - bounds.min.x) / 2.0f;
  }
}

}  // namespace vantorq
