#pragma once
// What the pool tells its observers, and the usage recorder it can attach.
#include <memory>
#include <string>

#include "foundation/util/SubjectManager.h"

namespace TivraModule {

enum class InstantiateReason { GetItem = 0, WarmUp = 1 };

class IPoolEvent : public Messlo::ISubjectEvent {
  public:
    virtual void OnInstantiate(const std::string& itemName, InstantiateReason reason) = 0;
    virtual void OnGetItem(const std::string& itemName) = 0;
    virtual void OnAbandon(const std::string& itemName) = 0;
    virtual void OnClearPool() = 0;
};

// A recorder of pool usage; the recorders themselves live with their own module.
class IPoolRecorder {
  public:
    virtual ~IPoolRecorder() = default;
    // Writes what was recorded since start into the data folder.
    virtual void WriteProfile() = 0;
};

}  // namespace TivraModule
