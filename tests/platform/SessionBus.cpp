#include "../support/TPrivateSessionBus.h"

// Every test of the platform runs with the private session bus, none with the desktop's.
namespace {
const auto* const gSessionBus = testing::AddGlobalTestEnvironment(new TSessionBusEnvironment);
} // namespace
