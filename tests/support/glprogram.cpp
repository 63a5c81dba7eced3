// The shared GL window of a program made of several GL suites: it is
// registered here once, and the suites' files leave it out.
#include <gtest/gtest.h>

#include "gltestenvironment.h"

[[maybe_unused]] static auto* const glProgramEnvironment =
    ::testing::AddGlobalTestEnvironment(new vantorq::test::GlEnvironment);
