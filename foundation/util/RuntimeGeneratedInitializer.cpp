/*
 * Connects senders to receivers of the same interface type, one start-up phase at a time. Modules
 * fill two row tables, the start-up hooks call RunPhase, and that walks the receivers in the order
 * they were added. Rows must be in place before their phase runs, because a finished phase is not
 * repeated for late additions.
 */
#include "foundation/util/RuntimeGeneratedInitializer.h"

#include "engine/core/Startup.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule::Thornet {

// Built on first use, so rows added by static initialisers in other source files find a ready
// vector.
std::vector<RuntimeGeneratedInitializer::SenderRow>& RuntimeGeneratedInitializer::Senders() {
    static std::vector<SenderRow> rows;
    return rows;
}

std::vector<RuntimeGeneratedInitializer::ReceiverRow>& RuntimeGeneratedInitializer::Receivers() {
    static std::vector<ReceiverRow> rows;
    return rows;
}

void RuntimeGeneratedInitializer::RunPhase(ReceiveInterfaceLoadType phase) {
    for (const ReceiverRow& receiver : Receivers()) {
        // A receiver that lists two phases is fed in both, with new instances each time.
        if (std::find(receiver.loadTypes.begin(), receiver.loadTypes.end(), phase) ==
            receiver.loadTypes.end())
            continue;
        // These pointers are valid only while the sender table stays unchanged, so create and
        // receive callbacks must not add senders.
        std::vector<const SenderRow*> senders;
        for (const SenderRow& sender : Senders())
            if (sender.type == receiver.type) senders.push_back(&sender);
        if (senders.empty()) {
            if (receiver.assignType == ReceiveInterfaceAssignType::MustExist)
                Debugger::Error("RuntimeGeneratedInitializer: no sender for " + receiver.name);
            continue;
        }
        if (receiver.assignType == ReceiveInterfaceAssignType::UseHighestOrder) {
            // The first of equal orders wins.
            const SenderRow* best = senders.front();
            // Orders 1, 5, 5 pick the second sender: the third is not greater than 5.
            for (const SenderRow* sender : senders)
                if (sender->order > best->order) best = sender;
            senders.assign(1, best);
        }
        // Each receiver's wiring is caught on its own, so one failing module does not stop the rest.
        for (const SenderRow* sender : senders)
            GuardRun(GuardStyle::Utility, receiver.name, [&] { receiver.receive(sender->create()); });
    }
}

void RuntimeGeneratedInitializer::RegisterStartupHooks() {
    using engine::LoadPhase;
    // InitializeOnLoad gets no hook here, so a receiver listing only that phase is fed only by a
    // direct RunPhase call.
    engine::Startup::Register(LoadPhase::SubsystemRegistration,
                              "RuntimeGeneratedInitializer.SubsystemRegistration",
                              [] { RunPhase(ReceiveInterfaceLoadType::SubsystemRegistration); });
    engine::Startup::Register(LoadPhase::AfterAssembliesLoaded,
                              "RuntimeGeneratedInitializer.AfterAssembliesLoaded",
                              [] { RunPhase(ReceiveInterfaceLoadType::AfterAssembliesLoaded); });
    engine::Startup::Register(LoadPhase::BeforeSplashScreen, "RuntimeGeneratedInitializer.BeforeSplashScreen",
                              [] { RunPhase(ReceiveInterfaceLoadType::BeforeSplashScreen); });
    engine::Startup::Register(LoadPhase::BeforeSceneLoad, "RuntimeGeneratedInitializer.BeforeSceneLoad",
                              [] { RunPhase(ReceiveInterfaceLoadType::BeforeSceneLoad); });
    engine::Startup::Register(LoadPhase::AfterSceneLoad, "RuntimeGeneratedInitializer.AfterSceneLoad",
                              [] { RunPhase(ReceiveInterfaceLoadType::AfterSceneLoad); });
}

void RuntimeGeneratedInitializer::ClearForTests() {
    Senders().clear();
    Receivers().clear();
}

}  // namespace TivraModule::Thornet
