/*
 * Looks through all hosts, inactive ones included, and ignores those already being destroyed.
 */
#include "engine/input/EventSystemHost.h"

#include "engine/core/GameObject.h"

namespace engine {

bool EventSystemHost::AnyInLoadedScenes() {
    for (EventSystemHost* host : FindObjectsOfType<EventSystemHost>(true))
        if (host != nullptr && !host->IsBeingDestroyed()) return true;
    return false;
}

}  // namespace engine
