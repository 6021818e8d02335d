#include "../support/TPrivateSessionBus.h"

// The program under test inherits the test's own session bus, so that a stored password never
// reaches the keyring of whoever runs the tests.
namespace {
const auto* const gSessionBus = testing::AddGlobalTestEnvironment(new TSessionBusEnvironment);
} // namespace
