#pragma once
// Start-up wiring of interface implementations: senders (classes that provide an interface)
// and receivers (static properties or methods that accept one), each fed in its start-up
// phases with a new instance of every sender of its type. Modules add their rows where they
// are defined; the table runs one engine start-up hook per phase.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace TivraModule::Thornet {

enum class ReceiveInterfaceAssignType : std::int32_t {
    DefaultOrOne = 0,     // a receiver without a sender gets nothing
    MustExist = 1,        // a sender is required (its absence is logged as an error)
    UseHighestOrder = 2,  // a single-valued receiver takes the sender of highest order
};

enum class ReceiveInterfaceLoadType : std::int32_t {
    InitializeOnLoad = -1,
    AfterSceneLoad = 0,
    BeforeSceneLoad = 1,
    AfterAssembliesLoaded = 2,
    BeforeSplashScreen = 3,
    SubsystemRegistration = 4,
};

class RuntimeGeneratedInitializer {
  public:
    // Sender provides I; it is made with its parameterless constructor, once per receiver.
    template <typename I, typename Sender>
    static void AddSender(std::int32_t order = 0) {
        Senders().push_back(SenderRow{
            std::type_index(typeid(I)), order,
            [] { return std::static_pointer_cast<void>(std::shared_ptr<I>(std::make_shared<Sender>())); }});
    }

    // A receiver property: assigned each sender's instance in turn (the highest-order one
    // only with UseHighestOrder).
    template <typename I>
    static void AddReceiverProperty(std::string name, ReceiveInterfaceAssignType assignType,
                                    std::vector<ReceiveInterfaceLoadType> loadTypes,
                                    std::function<void(std::shared_ptr<I>)> assign) {
        AddReceiver<I>(std::move(name), assignType, std::move(loadTypes), std::move(assign));
    }

    // A receiver method: called once per sender.
    template <typename I>
    static void AddReceiverMethod(std::string name, std::vector<ReceiveInterfaceLoadType> loadTypes,
                                  std::function<void(std::shared_ptr<I>)> receive) {
        AddReceiver<I>(std::move(name), ReceiveInterfaceAssignType::DefaultOrOne, std::move(loadTypes),
                       std::move(receive));
    }

    // Feeds every receiver of the phase.
    static void RunPhase(ReceiveInterfaceLoadType phase);
    // One engine start-up hook per engine phase, each running RunPhase for it.
    static void RegisterStartupHooks();
    static void ClearForTests();

  private:
    struct SenderRow {
        std::type_index type;
        std::int32_t order;
        std::function<std::shared_ptr<void>()> create;
    };
    struct ReceiverRow {
        std::string name;
        std::type_index type;
        ReceiveInterfaceAssignType assignType;
        std::vector<ReceiveInterfaceLoadType> loadTypes;
        std::function<void(std::shared_ptr<void>)> receive;
    };

    template <typename I>
    static void AddReceiver(std::string name, ReceiveInterfaceAssignType assignType,
                            std::vector<ReceiveInterfaceLoadType> loadTypes,
                            std::function<void(std::shared_ptr<I>)> receive) {
        Receivers().push_back(ReceiverRow{std::move(name), std::type_index(typeid(I)), assignType,
                                          std::move(loadTypes),
                                          [receive = std::move(receive)](std::shared_ptr<void> instance) {
                                              if (receive) receive(std::static_pointer_cast<I>(instance));
                                          }});
    }

    static std::vector<SenderRow>& Senders();
    static std::vector<ReceiverRow>& Receivers();
};

}  // namespace TivraModule::Thornet
