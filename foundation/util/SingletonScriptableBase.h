#pragma once
// A singleton whose instance is a data asset loaded from the packaged resources: the
// concrete type T (an engine::Object with a Resources loader registered for it) names its
// asset's path; the first successful load is kept and initialised once. A missing asset
// answers none and is tried again on the next access.
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Resources.h"

namespace TivraModule::Utility {

template <typename T>
class SingletonScriptableBase : public engine::Object {
  public:
    static std::shared_ptr<T> Instance() {
        std::shared_ptr<T>& instance = Stored();
        if (instance) return instance;
        // A throwaway instance only answers where the asset lives.
        T probe;
        std::string path = probe.GetPathUnderResourcesFolder();
        std::shared_ptr<T> loaded = engine::Resources::Load<T>(path);
        instance = loaded;
        if (loaded) loaded->OnInitialize();
        return instance;
    }
    // Forgets the loaded instance (tests).
    static void ResetInstance() { Stored().reset(); }

    virtual void OnInitialize() {}
    virtual std::string GetPathUnderResourcesFolder() const = 0;

  private:
    static std::shared_ptr<T>& Stored() {
        static std::shared_ptr<T> instance;
        return instance;
    }
};

}  // namespace TivraModule::Utility
