#include "EndpointSuite.h"

namespace BackendTest {
INSTANTIATE_TEST_SUITE_P(Sqlite, EngineTest, ::testing::Values("sqlite"));
} // namespace BackendTest
