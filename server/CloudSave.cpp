// The cloud copy of an account: one set of items, an opaque stamp that changes on every
// write, and the current device, which owns the data. Another device writes only after
// it has made itself current with UpdateDeviceId.
#include "server/AccountCommon.h"

namespace TivraBackend::Accounts {
namespace {

// Both writing routes, Replace and Update, send this as the refusal's reason when the uploading
// device is not the row's current one.
constexpr const char* kUnauthorizedDevice = "Unauthorized device";

// A row may exist before anything was uploaded, because UpdateDevice creates one just to record
// the device. hasData keeps that case apart from an uploaded but empty set, and an empty deviceId
// means that no device has claimed the account yet.
struct CloudRow {
    bool hasData = false;
    nlohmann::json items = nlohmann::json::object();
    std::string stamp;
    std::string deviceId;
};

// Returns nullopt when the account has no row, and a row with hasData false when its items column
// is SQL NULL. Callers that need stored data must test both. The indexes follow the column order
// of the SELECT.
std::optional<CloudRow> FindCloud(Store& store, const std::string& userId) {
    auto rows = store.Query("SELECT items, stamp, device_id FROM cloud_data WHERE user_id = ?", {userId});
    if (rows.empty()) return std::nullopt;
    CloudRow row;
    row.hasData = !std::holds_alternative<std::nullptr_t>(rows[0][0]);
    if (row.hasData) row.items = nlohmann::json::parse(Store::Text(rows[0][0]));
    row.stamp = Store::Text(rows[0][1]);
    row.deviceId = Store::Text(rows[0][2]);
    return row;
}

// Replaces the whole row, so a caller that changes one field must start from the row FindCloud
// returned, or the others are lost. Item texts come from clients, and the replace handler keeps
// dump from throwing on invalid UTF-8 by substituting the bad bytes.
void WriteCloud(Store& store, const std::string& userId, const CloudRow& row) {
    store.Execute(
        "INSERT OR REPLACE INTO cloud_data(user_id, items, stamp, device_id) VALUES(?, ?, ?, ?)",
        {userId,
         row.hasData ? SqlValue(row.items.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
                     : SqlValue(nullptr),
         row.stamp, row.deviceId});
}

// Serves both load routes and writes nothing. The device is compared but not refused, so a device
// that is not current can still fetch the data.
Answer Load(const Call& call, const Services& services, bool onlyWhenNotEqual) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    auto body = JsonBody(call);
    std::string deviceId;
    std::string stamp;
    if (!body || !ReadText(*body, "deviceId", deviceId) || !ReadText(*body, "lastUpdatedAt", stamp))
        return InvalidInput();
    std::optional<std::int64_t> keyCounts;
    // LoadDataIfNotEqual must bring an integer keyCounts. For LoadData it stays empty, which drops
    // the count from the comparison below.
    if (onlyWhenNotEqual) {
        if (!body->contains("keyCounts") || !(*body)["keyCounts"].is_number_integer()) return InvalidInput();
        keyCounts = (*body)["keyCounts"].get<std::int64_t>();
    }
    auto row = FindCloud(call.backend.store(), caller->userId);
    if (!row || !row->hasData) {
        if (onlyWhenNotEqual) return Refusal("firstSync", "");
        return Success({{"isEqual", false}, {"lastUpdatedAt", ""}, {"serverData", nlohmann::json::object()}});
    }
    // Stamp, device and item count must all agree. With three items stored and keyCounts 2 the
    // answer is not equal even if the stamp matches, so the client receives the full set again.
    bool equal = row->stamp == stamp && row->deviceId == deviceId &&
                 (!keyCounts || static_cast<std::int64_t>(row->items.size()) == *keyCounts);
    nlohmann::json members = {{"isEqual", equal}, {"lastUpdatedAt", row->stamp}};
    // LoadData gets the items in either case, while LoadDataIfNotEqual is spared them when its
    // copy already matches.
    if (!onlyWhenNotEqual || !equal) members["serverData"] = row->items;
    return Success(std::move(members));
}

// The form's deviceId, lastUpdatedAt and the items under the member's brackets; none
// when a pair does not belong to the form.
struct UploadForm {
    std::string deviceId;
    std::string stamp;
    nlohmann::json items = nlohmann::json::object();
};

// Strict on purpose of keeping half-understood uploads out: one unknown name, a second deviceId or
// a repeated item key rejects the whole form. With withStamp false, lastUpdatedAt counts as an
// unknown name too.
std::optional<UploadForm> ReadUpload(const Call& call, const std::string& member, bool withStamp) {
    auto pairs = FormBody(call);
    if (!pairs) return std::nullopt;
    UploadForm form;
    bool hasDevice = false;
    std::string open = member + "[";
    for (auto& [name, value] : *pairs) {
        if (name == "deviceId" && !hasDevice) {
            form.deviceId = value;
            hasDevice = true;
        } else if (withStamp && name == "lastUpdatedAt") {
            form.stamp = value;
        } else if (name.size() > open.size() + 1 && name.compare(0, open.size(), open) == 0 &&
                   name.back() == ']') {
            // For member clientData, open has 11 characters, so clientData[level] with its 17
            // gives substr(11, 5), which is level. The size test above needs at least one
            // character between the brackets, so clientData[] is rejected.
            std::string key = name.substr(open.size(), name.size() - open.size() - 1);
            if (form.items.contains(key)) return std::nullopt;
            form.items[key] = value;
        } else {
            return std::nullopt;
        }
    }
    if (!hasDevice || form.deviceId.empty()) return std::nullopt;
    return form;
}

// Swaps the stored set for the uploaded one, so keys absent from the upload disappear. This is
// also how an account gets its first data, since Update refuses when there is none.
Answer Replace(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    // Answered with 200 so the client reaches its reason mapping.
    auto form = ReadUpload(call, "clientData", true);
    if (!form) return InvalidInput(200);
    Store& store = call.backend.store();
    Answer answer;
    // Lookup, device check and write share one transaction, so that the decision rests on the same
    // row that is then overwritten. Returning early from the lambda leaves the row untouched and
    // the refusal in answer.
    store.Transaction([&] {
        CloudRow row = FindCloud(store, caller->userId).value_or(CloudRow{});
        if (!row.deviceId.empty() && row.deviceId != form->deviceId) {
            answer = Refusal("failure", kUnauthorizedDevice);
            return;
        }
        // Without the hasData test, a first upload of an empty set would equal the default empty
        // object and never be stored.
        if (row.hasData && row.items == form->items) {
            answer = Refusal("No Need for Data Sync", "");
            // The refusal carries the current stamp, so the client can bring its own up to date
            // without a load.
            answer.record->emplace("lastUpdatedAt", row.stamp);
            return;
        }
        row.hasData = true;
        row.items = std::move(form->items);
        row.stamp = NewStamp(call.backend);
        // The first upload claims an unowned account. Otherwise the device already matches, as
        // checked above.
        if (row.deviceId.empty()) row.deviceId = form->deviceId;
        WriteCloud(store, caller->userId, row);
        CheckStoredBytes(call, caller->userId);
        answer = Success({{"lastUpdatedAt", row.stamp}});
    });
    return answer;
}

// Merges the upload into the stored set and removes nothing: stored a=1, b=2 with maps[b]=3 and
// maps[c]=4 becomes a=1, b=3, c=4. The stamp changes even if the values were the same.
Answer Update(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    auto form = ReadUpload(call, "maps", false);
    if (!form) return InvalidInput(200);
    Store& store = call.backend.store();
    Answer answer;
    store.Transaction([&] {
        auto row = FindCloud(store, caller->userId);
        if (!row || !row->hasData) {
            answer = Refusal("failure", "Error occured in update data");
            return;
        }
        if (!row->deviceId.empty() && row->deviceId != form->deviceId) {
            answer = Refusal("failure", kUnauthorizedDevice);
            return;
        }
        for (auto& [key, value] : form->items.items()) row->items[key] = value;
        row->stamp = NewStamp(call.backend);
        row->deviceId = form->deviceId;
        WriteCloud(store, caller->userId, *row);
        CheckStoredBytes(call, caller->userId);
        answer = Success({{"lastUpdatedAt", row->stamp}});
    });
    return answer;
}

// Makes the given device current whoever held the account before, creating an empty row if needed.
// Items and stamp stay as they are, yet the former device now loads isEqual false, and its uploads
// are refused.
Answer UpdateDevice(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    auto body = JsonBody(call);
    std::string deviceId;
    if (!body || !ReadText(*body, "deviceId", deviceId) || deviceId.empty()) return InvalidInput();
    Store& store = call.backend.store();
    store.Transaction([&] {
        CloudRow row = FindCloud(store, caller->userId).value_or(CloudRow{});
        row.deviceId = deviceId;
        WriteCloud(store, caller->userId, row);
        CheckStoredBytes(call, caller->userId);
    });
    return Success();
}

// An entry without items becomes a row without data. Values must be strings because uploaded form
// values are strings: a seeded number 5 would never compare equal to an uploaded "5" in Replace.
void ReadSeed(Backend& backend, const nlohmann::json& seed) {
    for (const auto& entry : Member(seed, "cloudData")) {
        CloudRow row;
        row.hasData = entry.contains("items");
        if (row.hasData) {
            row.items = entry["items"];
            if (!row.items.is_object()) throw std::invalid_argument("cloud items are a JSON object");
            for (const auto& [key, value] : row.items.items()) {
                if (!value.is_string()) throw std::invalid_argument("a cloud item is a JSON text");
            }
        }
        row.stamp = SeedText(entry, "lastUpdatedAt");
        row.deviceId = SeedText(entry, "deviceId");
        WriteCloud(backend.store(), SeedText(entry, "userId"), row);
    }
}

// Writes the same member names that ReadSeed reads, ordered by user so that equal states give
// equal dumps. Leaving items out when there is no data preserves the difference from an empty set.
void DumpState(Backend& backend, nlohmann::json& state) {
    state["cloudData"] = nlohmann::json::array();
    for (const auto& row : backend.store().Query("SELECT user_id FROM cloud_data ORDER BY user_id")) {
        std::string userId = Store::Text(row[0]);
        auto cloud = FindCloud(backend.store(), userId);
        nlohmann::json entry = {
            {"userId", userId}, {"lastUpdatedAt", cloud->stamp}, {"deviceId", cloud->deviceId}};
        if (cloud->hasData) entry["items"] = cloud->items;
        state["cloudData"].push_back(std::move(entry));
    }
}

}  // namespace

// The handlers capture services by value, because they run long after this call's reference may
// have ended.
void RegisterCloudSave(Backend& backend, const Services& services) {
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS cloud_data(user_id TEXT PRIMARY KEY, items TEXT, stamp TEXT NOT NULL, "
        "device_id TEXT NOT NULL)");
    backend.AddSeedReader(ReadSeed);
    backend.AddStateDumper(DumpState);
    backend.Route("POST", "/mirrane/LoadDataIfNotEqual",
                  [services](const Call& call) { return Load(call, services, true); });
    backend.Route("POST", "/mirrane/LoadData",
                  [services](const Call& call) { return Load(call, services, false); });
    backend.Route("POST", "/mirrane/ReplaceDataIfNotEqual",
                  [services](const Call& call) { return Replace(call, services); });
    backend.Route("POST", "/mirrane/UpdateData",
                  [services](const Call& call) { return Update(call, services); });
    backend.Route("POST", "/mirrane/UpdateDeviceId",
                  [services](const Call& call) { return UpdateDevice(call, services); });
}

}  // namespace TivraBackend::Accounts
