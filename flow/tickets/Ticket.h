#pragma once
// A limited entitlement of one kind (coin, garbage, score), valid until a moment or for a
// number of uses. A ticket keeps its validity, tests it and copies it into the saved record
// (entries indexed by kind); what a valid ticket grants is up to the feature using it.
#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/time/DateTime.h"

namespace Flow {

class Ticket {
  public:
    enum class KIND : std::int32_t { NONE = -1, COIN = 0, GARBAGE = 1, SCORE = 2, MAX = 3 };
    enum class PERIODKIND : std::int32_t { NONE = -1, TIME = 0, COUNT = 1 };

    virtual ~Ticket() = default;

    // A ticket of a real kind; null for NONE, MAX and anything else.
    static std::shared_ptr<Ticket> CreateTicket(KIND kind);

    PERIODKIND GetPeriodKind() const { return periodKind; }
    KIND GetTicketKindd() const { return ticketKind; }
    std::int64_t EndTime() const { return endTime; }
    std::int32_t During() const { return during; }

    // With TIME the number is the end time in ticks, with COUNT the uses left; an empty
    // or (for COUNT) out-of-range number changes nothing and is logged.
    virtual void SetTicket(PERIODKIND kind, std::optional<std::int64_t> value) = 0;
    virtual void SetTicket(PERIODKIND kind, std::int64_t end, std::int32_t uses) = 0;

    // Valid from `start` for `hours` hours (TIME) or for `hours` uses (COUNT), saved at
    // once. An end beyond the calendar fails: logged, nothing set or saved.
    std::int32_t UseTicket(PERIODKIND kind, const TivraModule::DateTime& start, std::int32_t hours);
    // TIME: before the end. COUNT: a use is left, and is taken. An expired ticket turns NONE,
    // in the saved record too.
    bool IsAvailable();

  protected:
    void Store(KIND kind, PERIODKIND period, std::optional<std::int64_t> value);
    void Store(KIND kind, PERIODKIND period, std::int64_t end, std::int32_t uses);

    PERIODKIND periodKind = PERIODKIND::NONE;
    KIND ticketKind = KIND::NONE;
    std::int64_t endTime = 0;
    std::int32_t during = 0;

  private:
    void Expire();
};

class CoinTicket final : public Ticket {
  public:
    void SetTicket(PERIODKIND kind, std::optional<std::int64_t> value) override {
        Store(KIND::COIN, kind, value);
    }
    void SetTicket(PERIODKIND kind, std::int64_t end, std::int32_t uses) override {
        Store(KIND::COIN, kind, end, uses);
    }
};

class GarbageTicket final : public Ticket {
  public:
    void SetTicket(PERIODKIND kind, std::optional<std::int64_t> value) override {
        Store(KIND::GARBAGE, kind, value);
    }
    void SetTicket(PERIODKIND kind, std::int64_t end, std::int32_t uses) override {
        Store(KIND::GARBAGE, kind, end, uses);
    }
};

class ScoreTicket final : public Ticket {
  public:
    void SetTicket(PERIODKIND kind, std::optional<std::int64_t> value) override {
        Store(KIND::SCORE, kind, value);
    }
    void SetTicket(PERIODKIND kind, std::int64_t end, std::int32_t uses) override {
        Store(KIND::SCORE, kind, end, uses);
    }
};

}  // namespace Flow
