// The sync engine's conflict step: a server copy that differs from the device's, in a sync
// or in a duplicate login of the account service. The game's resolver chooses; the engine
// only writes what was chosen, and stores the server's stamp only once the server's items
// are written in full, so a refused write never leaves a stamp that claims data the device
// does not hold.
#include <fmt/format.h>

#include <exception>
#include <nlohmann/json.hpp>

#include "backend/mirrane/ExchangeLock.h"
#include "backend/mirrane/MirraneState.h"
#include "backend/mirrane/ReadinessWait.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/storage/JsonMapping.h"
#include "foundation/tasks/AwaitableGuard.h"

namespace TivraPlatform::Mirrane {
namespace {

using namespace detail;
using nlohmann::json;
using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// A value as the comparison lines print it: a text bare, anything else as JSON, none empty.
std::string Show(const std::optional<json>& value) {
    if (!value) return "";
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

// An object as it is; an array as an object of its elements in pairs (name, value; a last
// unpaired element dropped); anything else an empty object.
json ConvertToObject(const json& token) {
    if (token.is_object()) return token;
    json object = json::object();
    if (!token.is_array()) return object;
    // Testing at + 1 keeps the pair inside the array and also copes with an empty one, where 1 < 0
    // fails at once. ["a", 1, "b", 2, "c"] becomes {"a": 1, "b": 2}, with "c" dropped. A name that
    // is no string is used as its JSON text, so 7 becomes "7".
    for (std::size_t at = 0; at + 1 < token.size(); at += 2) {
        const json& name = token[at];
        std::string text = name.is_string() ? name.get<std::string>() : name.dump();
        // A repeated name is refused instead of overwritten, since either value could be the one
        // to compare. IsEqual catches the exception and treats the items as different.
        if (object.contains(text))
            throw TivraModule::TivraException("Can not add property " + text +
                                              ". Property with the same name already exists on object.");
        object[text] = token[at + 1];
    }
    return object;
}

// Every member named `name` at any depth ("$..name").
void CollectMembers(const json& value, const std::string& name, std::vector<const json*>& found) {
    // A match is recorded and then searched as well, so {"a": {"a": 1}} yields two hits for "a".
    // The pointers refer into the value passed in, which must outlive the list.
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (key == name) found.push_back(&member);
            CollectMembers(member, name, found);
        }
    } else if (value.is_array()) {
        for (const auto& element : value) CollectMembers(element, name, found);
    }
}

std::optional<json> FieldOf(const json& object, const json& whole, const std::string& name) {
    // A direct member wins, and then deeper members of the same name do not matter. Otherwise the
    // whole value is searched: for {"w": {"gold": 5}} the name "gold" is found once and gives 5,
    // while a second "gold" elsewhere would make the choice ambiguous and throw. A member holding
    // JSON null is returned as a value, which differs from finding nothing.
    if (auto member = object.find(name); member != object.end())
        return std::optional<json>(std::in_place, *member);
    std::vector<const json*> found;
    CollectMembers(whole, name, found);
    if (found.size() > 1) throw TivraModule::TivraException("Path returned multiple tokens.");
    if (found.empty()) return std::nullopt;
    return std::optional<json>(std::in_place, *found.front());
}

// Throws for a null item and for text that is not JSON. The caller confirms that the key is
// present in both maps and runs this inside its try, where a failure counts as a difference.
json ParseItem(const DataObjects& items, const std::string& key) {
    const DataObjectPtr& item = items.at(key);
    if (!item) throw TivraModule::TivraException("the item " + key + " is null");
    return json::parse(item->ToJsonStr());
}

// Deep JSON equality of two items; texts that are not JSON compare as texts.
bool SameItem(const DataObjectPtr& client, const DataObjectPtr& server) {
    // Two null items are the same, one null item is not; past this line both pointers can be used.
    if (!client || !server) return client == server;
    const std::string clientText = client->ToJsonStr();
    const std::string serverText = server->ToJsonStr();
    // With false as the last argument a bad text gives a discarded value instead of an exception.
    // Comparing the parsed values ignores spacing and the order of members, so {"a":1,"b":2}
    // equals {"b":2,"a":1}.
    json clientValue = json::parse(clientText, nullptr, false);
    json serverValue = json::parse(serverText, nullptr, false);
    if (clientValue.is_discarded() || serverValue.is_discarded()) return clientText == serverText;
    return clientValue == serverValue;
}

// Without a field list nothing says which differences may be ignored: the maps must hold
// the same items with the same content.
bool SameMaps(const DataObjects& client, const DataObjects& server) {
    // This pass finds items missing on the server and items whose content differs. The second pass
    // needs only the keys: with A on the device and A and B on the server, the first pass succeeds
    // and the second one finds B.
    for (const auto& [key, item] : client) {
        auto other = server.find(key);
        if (other == server.end()) {
            TivraLogger::Log("Mirrane :: IsEqual : " + key + " is only on the device");
            return false;
        }
        if (!SameItem(item, other->second)) {
            TivraLogger::Log("Mirrane :: IsEqual : " + key + " differs");
            return false;
        }
    }
    for (const auto& [key, item] : server) {
        if (!client.contains(key)) {
            TivraLogger::Log("Mirrane :: IsEqual : " + key + " is only on the server");
            return false;
        }
    }
    return true;
}

// The Error enumerator and a number outside the enum both leave the switch and end as Error, so an
// unexpected value cannot turn into a choice of one side. ToAccount does the same in the other
// direction.
ResolveDuplicateLoginResult ToMirrane(::Backend::ResolveDuplicateLoginResult result) {
    switch (result) {
        case ::Backend::ResolveDuplicateLoginResult::SelectClient:
            return ResolveDuplicateLoginResult::SelectClient;
        case ::Backend::ResolveDuplicateLoginResult::SelectServer:
            return ResolveDuplicateLoginResult::SelectServer;
        case ::Backend::ResolveDuplicateLoginResult::Error:
            break;
    }
    return ResolveDuplicateLoginResult::Error;
}

::Backend::ResolveDuplicateLoginResult ToAccount(ResolveDuplicateLoginResult result) {
    switch (result) {
        case ResolveDuplicateLoginResult::SelectClient:
            return ::Backend::ResolveDuplicateLoginResult::SelectClient;
        case ResolveDuplicateLoginResult::SelectServer:
            return ::Backend::ResolveDuplicateLoginResult::SelectServer;
        case ResolveDuplicateLoginResult::Error:
            break;
    }
    return ::Backend::ResolveDuplicateLoginResult::Error;
}

}  // namespace

// Field comparison.

bool MirraneHelper::IsEqual(const DataObjects* clientData, const DataObjects* serverData) {
    const std::optional<TargetKeys>& target = S().target;
    // Two missing maps are equal; a missing one against a present one is not.
    if (!clientData || !serverData) return clientData == serverData;
    if (!target || target->empty()) return SameMaps(*clientData, *serverData);
    // With a list, only the listed items count, and further items in either map are ignored.
    for (const auto& [itemKey, fields] : *target) {
        // A listed item must be present on both sides. One that is absent from both also makes the
        // maps differ.
        if (!clientData->contains(itemKey) || !serverData->contains(itemKey)) return false;
        // An item listed without fields is checked for presence alone; its content is not parsed.
        if (fields.empty()) continue;
        try {
            const json clientValue = ParseItem(*clientData, itemKey);
            const json serverValue = ParseItem(*serverData, itemKey);
            const json clientObject = ConvertToObject(clientValue);
            const json serverObject = ConvertToObject(serverValue);
            for (const std::string& name : fields) {
                std::optional<json> client = FieldOf(clientObject, clientValue, name);
                std::optional<json> server = FieldOf(serverObject, serverValue, name);
                // This only logs; the verdict follows below. A field missing on both sides is
                // logged here and still counts as equal.
                if (!client || !server)
                    TivraLogger::Log(fmt::format("{0} 없음. client = {1}, server = {2}", name, Show(client),
                                                 Show(server)));
                // The sides agree when both lack the field or both hold equal values. A JSON null
                // against a missing field is a difference, because has_value() is then true on one
                // side only.
                bool equal = client.has_value() == server.has_value() && (!client || *client == *server);
                if (!equal) {
                    TivraLogger::Log(fmt::format(" {0} 다름.  client = {1} , server = {2}", name,
                                                 Show(client), Show(server)));
                    return false;
                }
                TivraLogger::Log(
                    fmt::format(" {0} 같음.  client = {1} , server = {2}", name, Show(client), Show(server)));
            }
        } catch (const std::exception& failure) {
            TivraLogger::LogWarning(std::string("IsEqual Exception: ") + failure.what());
            // An item that cannot be compared counts as different. That sends the case to the
            // resolver, where true would have settled it for the device's copy unasked.
            return false;
        }
    }
    return true;
}

engine::Task<bool> MirraneHelper::WaitUntilReadyToResolveConflict() {
    TivraLogger::Log("Mirrane :: WaitUntilReadyToResolveConflict");
    // The lambda below captures this shared pointer, so the resolver stays alive for the whole
    // wait even if another one is put into the state meanwhile.
    std::shared_ptr<IDataConflictResolver> resolver = S().dataConflictResolver;
    if (!resolver) {
        Assertion::Check(false, "MirraneHelper.WaitUntilReadyToResolveConflict dataConflictResolver is null");
        co_return false;
    }
    engine::Task<bool> waiting =
        WaitRounds([resolver] { return resolver->IsReadyToResolve(); },
                   {"Mirrane :: WaitUntilReadyToResolveConflict : wait complete",
                    "Mirrane :: WaitUntilReadyToResolveConflict : wait ..",
                    "--------------------- Mirrane :: WaitUnitlReadyToResolve : timeout !!"});
    bool ready = co_await waiting;
    co_return ready;
}

// The conflict branch of a sync (the exchange lock is the sync's).

engine::Task<SyncPair> MirraneHelper::HandleSyncConflictAsync(LoadDataIfNotEqualResult answer) {
    // The server found no difference, so the sync ends before the device is registered or the
    // resolver is needed.
    if (answer.isEqual) co_return SuccessResult();
    // A copy that does not load is set aside before anything else happens to it, and the
    // device does not take the account over for it.
    if (answer.damagedServerData) {
        SetAside(*answer.damagedServerData);
        co_return FailResult();
    }
    std::shared_ptr<DataObjects> serverData = DeserializeWithDataObjects(answer.serverData);
    // The items did not load although the answer was not marked as damaged, so the text is rebuilt
    // with WireText and set aside as in the branch above.
    if (!serverData) {
        SetAside(WireText(answer.serverData));
        Assertion::Check(false, "Mirrane :: Sync :: serverDatas is null !!");
        co_return FailResult();
    }
    // Registering comes after the server's copy has proved readable and before a side is chosen. A
    // missing response and a result other than Success both end the sync with the local items
    // untouched.
    engine::Task<std::optional<UpdateDeviceIdResult>> registering = UpdateDeviceId();
    std::optional<UpdateDeviceIdResult> registered = co_await registering;
    if (!registered) {
        Assertion::Check(false, "Mirrane :: UpdateDeviceId fail !! response is null");
        co_return FailResult();
    }
    if (registered->result.value_or("") != Constants::Success) {
        TivraLogger::Log("Mirrane :: UpdateDeviceId fail !! : result : " + registered->result.value_or("") +
                         " / reason : " + registered->reason.value_or(""));
        co_return FailResult();
    }
    // The device's items are collected after the registration has been awaited, so changes made
    // locally during that request are part of the comparison.
    std::shared_ptr<DataObjects> clientData = GetAllClientDataObjects();
    if (!clientData) {
        Assertion::Check(false, "Mirrane :: Sync :: clientDatas is null !!");
        co_return FailResult();
    }
    if (!S().dataConflictResolver) {
        Assertion::Check(false, "Mirrane :: Sync :: dataconflictResolver is null !!");
        co_return FailResult();
    }
    engine::Task<bool> waiting = WaitUntilReadyToResolveConflict();
    bool ready = co_await waiting;
    if (!ready) co_return FailResult();
    // The answer can be moved because its items were already turned into serverData; the next step
    // takes just the server's stamp from it.
    engine::Task<SyncPair> resolving = ResolveConflict(std::move(answer), clientData, serverData);
    SyncPair pair = co_await resolving;
    co_return pair;
}

engine::Task<SyncPair> MirraneHelper::ResolveConflict(LoadDataIfNotEqualResult answer,
                                                      std::shared_ptr<DataObjects> clientData,
                                                      std::shared_ptr<DataObjects> serverData) {
    const std::string clientStamp = LastUpdatedAt();
    const std::string serverStamp = answer.lastUpdatedAt.value_or("");
    // SelectClient is the starting value, so equal maps skip the resolver and still run the
    // replace below. A case where the maps agree but the server reported a difference is thus
    // settled with the device's copy.
    ResolveDataConflictResult choice = ResolveDataConflictResult::SelectClient;
    if (!IsEqual(clientData.get(), serverData.get())) {
        std::shared_ptr<IDataConflictResolver> resolver = S().dataConflictResolver;
        engine::Task<ResolveDataConflictResult> asking =
            resolver->Execute(clientStamp, clientData, serverStamp, serverData);
        choice = co_await asking;
    }
    if (choice == ResolveDataConflictResult::SelectClient) {
        // Inside the sync's exchange: the replace must not wait for the lock it runs under.
        engine::Task<bool> replacing = ReplaceStep(false, false);
        bool replaced = co_await replacing;
        // The choice is returned even when the replace failed, so the caller can tell which side
        // was picked from whether it was carried out.
        co_return SyncPair{replaced ? SyncResult::Success : SyncResult::Fail, choice};
    }
    if (choice == ResolveDataConflictResult::SelectServer) {
        // The write has to succeed before the stamp is stored. With the order reversed, a refused
        // write would leave old items under the server's new stamp.
        if (SaveToClient(serverData) != TivraConstants::Success) {
            TivraLogger::LogError(
                "Mirrane :: ResolveConflict : the server's data could not be written; the device keeps its "
                "data and its stamp");
            co_return SyncPair{SyncResult::Fail, choice};
        }
        SetLastUpdatedAt(serverStamp);
        co_return SyncPair{SyncResult::Success, choice};
    }
    // A choice that names neither side fails without changing items or stamp.
    co_return SyncPair{SyncResult::Fail, choice};
}

// Duplicate login.

bool MirraneHelper::IsReadyToResolveDuplicateLogin() {
    // Asks the resolver once and returns its answer at once; WaitUntilReadyToResolveConflict is
    // the variant that keeps asking.
    std::shared_ptr<IDataConflictResolver> resolver = S().dataConflictResolver;
    if (!resolver) {
        Assertion::Check(false, "MirraneHelper.IsReadyToResolveDuplicateLogin dataConflictResolver is null");
        return false;
    }
    return resolver->IsReadyToResolve();
}

engine::Task<ResolveDuplicateLoginResult> MirraneHelper::ResolveDuplicateLogin(
    std::optional<std::string> clientUserId, std::optional<std::string> clientAccessToken,
    std::optional<std::string> serverUserId, std::optional<std::string> serverAccessToken) {
    // The lambda holds its own copies of the four texts, because the parameters of this function
    // are gone once it has returned the task. Error is handed to the guard as the value that
    // stands for failure.
    return TivraModule::GuardAsync(TivraModule::GuardStyle::Game, "ResolveDuplicateLogin",
                                   ResolveDuplicateLoginResult::Error,
                                   [clientUserId, clientAccessToken, serverUserId, serverAccessToken]() {
                                       return ResolveDuplicateLoginSteps(clientUserId, clientAccessToken,
                                                                         serverUserId, serverAccessToken);
                                   });
}

engine::Task<ResolveDuplicateLoginResult> MirraneHelper::ResolveDuplicateLoginSteps(
    std::optional<std::string> clientUserId, std::optional<std::string> clientAccessToken,
    std::optional<std::string> serverUserId, std::optional<std::string> serverAccessToken) {
    // The table points at this function's own parameters, so one loop can check the four texts and
    // name the one that is missing.
    const std::pair<const char*, const std::optional<std::string>*> arguments[] = {
        {"clientUserId", &clientUserId},
        {"clientAccessToken", &clientAccessToken},
        {"serverUserId", &serverUserId},
        {"serverAccessToken", &serverAccessToken}};
    for (const auto& [name, value] : arguments)
        Assertion::Check(!Empty(*value),
                         std::string("MirraneHelper.ResolveDuplicateLogin ") + name + " is null or empty");
    // A new resolution starts from nothing held.
    DropTempServerData();
    std::optional<LoadDataIfNotEqualResult> answer;
    {
        // The inner block limits the lock to the load. Held is made once the wait is over and
        // released at the closing brace, so other exchanges can run while the resolver takes its
        // time. Keeping it longer would block them for as long as a choice is pending.
        engine::Task<void> acquiring = ExchangeLock::Acquire();
        co_await acquiring;
        ExchangeLock::Held held;
        // The question goes out under the other account's id and token but with this device's
        // stamp.
        engine::Task<std::optional<LoadDataIfNotEqualResult>> loading =
            LoadDataIfNotEqual(serverUserId, serverAccessToken, LastUpdatedAt());
        answer = co_await loading;
    }
    if (!answer) {
        TivraLogger::Log("Mirrane :: ResolveDuplicateLogin : fail LoadDataIfNotEqual. response is null");
        co_return ResolveDuplicateLoginResult::Error;
    }
    const std::string result = answer->result.value_or("");
    // FirstSync settles the matter for the device before a map is built or the resolver is asked.
    if (result == Constants::FirstSync) co_return ResolveDuplicateLoginResult::SelectClient;
    if (result != Constants::Success) {
        TivraLogger::Log("Mirrane :: ResolveDuplicateLogin : fail LoadDataIfNotEqual : result " + result +
                         " / reason " + answer->reason.value_or(""));
        co_return ResolveDuplicateLoginResult::Error;
    }
    std::shared_ptr<DataObjects> clientData = GetAllClientDataObjects();
    // A damaged copy is not parsed at all; it becomes null and leaves through the same Error exit
    // as items that fail to load.
    std::shared_ptr<DataObjects> serverData =
        answer->damagedServerData ? nullptr : DeserializeWithDataObjects(answer->serverData);
    if (!serverData) {
        Assertion::Check(false, "MirraneHelper.ResolveDuplicateLoginResult serverDatas is null");
        co_return ResolveDuplicateLoginResult::Error;
    }
    if (!clientData) {
        Assertion::Check(false, "MirraneHelper.ResolveDuplicateLoginResult clientDatas is null");
        co_return ResolveDuplicateLoginResult::Error;
    }
    engine::Task<bool> waiting = WaitUntilReadyToResolveConflict();
    bool ready = co_await waiting;
    if (!ready) {
        Assertion::Check(false, "MirraneHelper.ResolveDuplicateLoginResult IsReadyToResolve is null");
        co_return ResolveDuplicateLoginResult::Error;
    }
    const std::string clientStamp = LastUpdatedAt();
    // Equal data needs no question: the device's copy is selected and nothing is held for later.
    if (IsEqual(clientData.get(), serverData.get())) co_return ResolveDuplicateLoginResult::SelectClient;
    // The resolver is fetched again after the wait, since the state may hold a different one or
    // none by now. This copy keeps it alive while Execute is awaited.
    std::shared_ptr<IDataConflictResolver> resolver = S().dataConflictResolver;
    if (!resolver) co_return ResolveDuplicateLoginResult::Error;
    const std::string serverStamp = answer->lastUpdatedAt.value_or("");
    engine::Task<ResolveDataConflictResult> asking =
        resolver->Execute(clientStamp, clientData, serverStamp, serverData);
    ResolveDataConflictResult choice = co_await asking;
    if (choice == ResolveDataConflictResult::SelectClient)
        co_return ResolveDuplicateLoginResult::SelectClient;
    if (choice == ResolveDataConflictResult::SelectServer) {
        // Items and stamp wait together: the stamp is stored only when the items are written.
        S().tempServerDataObjects = serverData;
        // Nothing is written at this point. The pair stays in the state until
        // ProcessAfterResolveDuplicateLogin is called with SelectServer, or until another path
        // drops it.
        S().tempServerLastUpdatedAt = serverStamp;
        co_return ResolveDuplicateLoginResult::SelectServer;
    }
    co_return ResolveDuplicateLoginResult::Error;
}

// Carries out the choice that ResolveDuplicateLogin returned, and must run after it, because the
// SelectServer branch depends on the items held there. The other two branches drop those items, so
// an abandoned choice cannot be written later.
engine::Task<bool> MirraneHelper::ProcessAfterResolveDuplicateLogin(ResolveDuplicateLoginResult result) {
    if (result == ResolveDuplicateLoginResult::SelectClient) {
        DropTempServerData();
        // The lock is not taken by this function on the device's branch, whereas
        // SelectServerAfterResolve takes it itself.
        engine::Task<bool> replacing = ReplaceDataIfNotEqual(true);
        bool replaced = co_await replacing;
        co_return replaced;
    }
    if (result == ResolveDuplicateLoginResult::SelectServer) {
        engine::Task<bool> selecting = SelectServerAfterResolve();
        bool selected = co_await selecting;
        co_return selected;
    }
    DropTempServerData();
    co_return false;
}

engine::Task<bool> MirraneHelper::SelectServerAfterResolve() {
    // Held lasts to the end of the function, so registering the device, writing the items and
    // storing the stamp form one exchange that no other holder of the lock can interrupt.
    engine::Task<void> acquiring = ExchangeLock::Acquire();
    co_await acquiring;
    ExchangeLock::Held held;
    // False is the starting value, and only a successful write changes it; a missing or refused
    // registration just logs and falls through to the clean-up.
    bool written = false;
    // The try makes sure that a std::exception from the registration or the write still reaches
    // the drop below it.
    try {
        engine::Task<std::optional<UpdateDeviceIdResult>> registering = UpdateDeviceId();
        std::optional<UpdateDeviceIdResult> registered = co_await registering;
        if (!registered) {
            TivraLogger::Log("Mirrane :: UpdateDeviceId fail !! response is null");
        } else if (registered->result.value_or("") != Constants::Success) {
            TivraLogger::Log(
                "Mirrane :: UpdateDeviceId fail !! : result : " + registered->result.value_or("") +
                " / reason : " + registered->reason.value_or(""));
        } else {
            written = SaveTempServerDataToClient() == TivraConstants::Success;
        }
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        written = false;
    }
    // Whatever happened, nothing stays held for a later write.
    DropTempServerData();
    co_return written;
}

std::int32_t MirraneHelper::SaveTempServerDataToClient() {
    // Items and stamp are moved to locals and dropped from the state before the write, so they are
    // used at most once even if the write throws. The local shared pointer keeps the items alive
    // after the drop.
    std::shared_ptr<DataObjects> items = S().tempServerDataObjects;
    std::optional<std::string> stamp = S().tempServerLastUpdatedAt;
    DropTempServerData();
    if (SaveToClient(items) != TivraConstants::Success) {
        // The error line is for items that existed and could not be written; with nothing held,
        // the call returns Fail without it.
        if (items)
            TivraLogger::LogError(
                "Mirrane :: SaveTempServerDataToClient : the other account's data could not be written; its "
                "stamp is not stored");
        return TivraConstants::Fail;
    }
    // Reached only after a full write. A stamp that was not held is stored as empty text.
    SetLastUpdatedAt(stamp.value_or(""));
    return TivraConstants::Success;
}

bool MirraneHelper::HasTempServerData() {
    // Either half is enough to count as held, so a leftover stamp without items is noticed too.
    return S().tempServerDataObjects != nullptr || S().tempServerLastUpdatedAt.has_value();
}

void MirraneHelper::DropTempServerData() {
    S().tempServerDataObjects.reset();
    S().tempServerLastUpdatedAt.reset();
}

void MirraneHelper::OnCompleteResolveDuplicateLoginFromVarnok(
    bool isSuccess, ::Backend::ResolveDuplicateLoginResult resolveResult) {
    // A failed login is recorded as Error whatever choice came with it.
    if (!isSuccess) {
        S().tempResolveDuplicateLoginResult = ResolveDuplicateLoginResult::Error;
        return;
    }
    S().tempResolveDuplicateLoginResult =
        resolveResult == ::Backend::ResolveDuplicateLoginResult::SelectServer
            ? ResolveDuplicateLoginResult::SelectServer
            : ResolveDuplicateLoginResult::SelectClient;
}

// Connects the account service to this engine. Each step is a thin adapter that calls the matching
// method here, with ToMirrane and ToAccount translating between the two enums of the same name.
void MirraneHelper::InstallDuplicateLoginSteps() {
    ::Backend::DuplicateLoginResolver::Steps steps;
    steps.isReadyToResolve = [] { return IsReadyToResolveDuplicateLogin(); };
    // This lambda is a coroutine, so it captures nothing and takes its texts by value: the
    // parameters live in the coroutine itself and stay valid after the lambda object is gone.
    steps.execute = [](std::optional<std::string> clientUserId, std::optional<std::string> clientAccessToken,
                       std::optional<std::string> serverUserId, std::optional<std::string> serverAccessToken)
        -> engine::Task<::Backend::ResolveDuplicateLoginResult> {
        engine::Task<ResolveDuplicateLoginResult> resolving =
            ResolveDuplicateLogin(std::move(clientUserId), std::move(clientAccessToken),
                                  std::move(serverUserId), std::move(serverAccessToken));
        ResolveDuplicateLoginResult choice = co_await resolving;
        co_return ToAccount(choice);
    };
    steps.processAfterResolve = [](::Backend::ResolveDuplicateLoginResult result) {
        return ProcessAfterResolveDuplicateLogin(ToMirrane(result));
    };
    ::Backend::DuplicateLoginResolver::SetSteps(std::move(steps));
}

}  // namespace TivraPlatform::Mirrane
