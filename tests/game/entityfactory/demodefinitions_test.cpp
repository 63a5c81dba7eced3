// The shipped entity definitions load without a warning and name only
// registered components.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/log/log.h"
#include "config/commandline.h"
#include "game/entityfactory/componentfactory.h"
#include "game/entityfactory/entityfactory.h"
#include "logcapture.h"

namespace vantorq {
namespace {

TEST(DemoDefinitions, LoadCleanlyWithRegisteredComponentsOnly) {
  test::TempWorkdir dir;
  std::filesystem::copy(test::SourceDir() / "assets/config/entity", "entity",
                        std::filesystem::copy_options::recursive);
  test::LogCapture log;
  for (const bool caching : {false, true, true}) {
    config::commandLineSwitches[config::option::kEnablePcbGeneration] = caching;
    EntityFactory factory;
    factory.LoadDefinitions("entity/main.vscm", "entity/interfaces.vscm");
    EXPECT_FALSE(factory.GetBlueprints().empty());
    for (const auto& [name, blueprint] : factory.GetBlueprints()) {
      for (const auto& key : blueprint.componentOrder) {
        EXPECT_TRUE(ComponentFactory::Get().Contains(key)) << name << " " << key;
      }
    }
  }
  config::commandLineSwitches[config::option::kEnablePcbGeneration] = false;
  EXPECT_TRUE(log.Contains("full cache load, skipping validation"));
  for (const auto& record : log.Records()) {
    EXPECT_LT(record.level, logging::kWarn) << record.message;
  }
}

}  // namespace
}  // namespace vantorq
