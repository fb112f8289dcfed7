#pragma once
// A plain object created on first use and kept for the life of the process:
//   class WhiteBoard : public Singleton<WhiteBoard> { ... };   WhiteBoard::Instance()
// Creation is once-only even when two threads ask at the same moment.
namespace TivraModule {

template <typename T>
class Singleton {
  public:
    static T& Instance() {
        // Never destroyed: other singletons may still use it while the process exits.
        static T* instance = new T();
        return *instance;
    }

  protected:
    Singleton() = default;
    ~Singleton() = default;
};

}  // namespace TivraModule
