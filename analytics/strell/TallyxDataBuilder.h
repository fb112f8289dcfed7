#pragma once
// Builds the in-house record of an analytics event: the 27 fixed fields in wire order, each
// read from its source at that moment, then the event's parameters; and prepares a stored
// record for sending ("logdate" in the server's clock). Follows the server clock's state
// from its creation on: not valid until the clock next reports Valid.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "analytics/hub/EventParameters.h"
#include "analytics/strell/LogSchema.h"
#include "foundation/diagnostics/AtomicEvent.h"

namespace Analytics {

class TallyxDataBuilder {
  public:
    static constexpr const char* DATE_FORMAT = "yyyy-MM-dd HH:mm:ss";
    static constexpr const char* VarnokId_Key = "VarnokId";

    // Keeps a reference to the table (later changes are seen).
    explicit TallyxDataBuilder(const StringDict& userProperties);
    ~TallyxDataBuilder();
    TallyxDataBuilder(const TallyxDataBuilder&) = delete;
    TallyxDataBuilder& operator=(const TallyxDataBuilder&) = delete;

    void OnTimeStateChanged(std::int32_t state);
    bool IsValidServerTime() const { return isValidServerTime_.load(); }

    // Null parameters are missing parameters.
    bool TryCreateStrellLogSavingData(const std::string& eventName, const StringDict* parameters,
                                      std::shared_ptr<LogSchema>& record);
    std::optional<StringDict> CreateStrellLogData(const std::string& eventName,
                                                  const TivraModule::DateTime& time, const std::string& guid,
                                                  const StringDict* parameters);
    // Sets "logdate" of the record itself; the record's own map is handed out.
    bool TryCreateStrellLogLoadingData(const std::shared_ptr<LogSchema>& record, StringDict*& fields);

    void Dispose();

  private:
    const StringDict* userProperties_;
    std::atomic<bool> isValidServerTime_{false};
    std::optional<TivraModule::ListenerToken> subscription_;
};

}  // namespace Analytics
