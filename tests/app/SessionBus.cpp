#include "../support/TPrivateSessionBus.h"

// The configuration's tests reach a keyring only on the test's own session bus, never the desktop's
// of whoever runs them.
namespace {
const auto* const gSessionBus = testing::AddGlobalTestEnvironment(new TSessionBusEnvironment);
} // namespace
