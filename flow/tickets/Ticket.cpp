/*
 * Holds a ticket that is valid either until a point in time or for a number of uses, and mirrors
 * it in the saved game record. UseTicket sets the ticket's fields and writes them to the record;
 * IsAvailable then answers from the fields, spending a use or expiring the ticket as it goes.
 * EntryOf finds the place in the record by ticketKind, so that field must be set before a save.
 * Missing records throw, and the guards of UseTicket and IsAvailable supply their failure results.
 */
#include "flow/tickets/Ticket.h"

#include <limits>
#include <string>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"

namespace Flow {

using TivraModule::DateTime;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;
using TivraModule::TivraException;

namespace {

constexpr std::size_t kKinds = static_cast<std::size_t>(Ticket::KIND::MAX);

struct RecordEntry {
    std::shared_ptr<Puzzle::SaveData> record;
    std::size_t index;
};

// The saved record and this kind's entry in it; the entry lists are grown to one entry per
// kind when a stored record has fewer.
RecordEntry EntryOf(Ticket::KIND kind) {
    // The number of the kind is its index in both saved lists, so reordering KIND would make
    // stored entries belong to other tickets. MAX is the size of the lists and has no entry
    // itself.
    const auto value = static_cast<std::int32_t>(kind);
    if (value < 0 || value >= static_cast<std::int32_t>(kKinds))
        throw TivraException("Ticket: no saved entry for kind " + std::to_string(value));
    auto record = Puzzle::GameData::Record();
    if (!record) throw TivraException("Ticket: no saved record");
    if (record->ticketPeriodKind.size() < kKinds)
        record->ticketPeriodKind.resize(kKinds, static_cast<std::int32_t>(Ticket::PERIODKIND::NONE));
    if (record->ticketPeriod.size() < kKinds) record->ticketPeriod.resize(kKinds);
    return {std::move(record), static_cast<std::size_t>(value)};
}

void SaveRecord() {
    auto root = Puzzle::Root::Data();
    if (!root || !root->gameData) throw TivraException("Ticket: no saved record holder");
    root->gameData->SaveContext();
}

}  // namespace

std::shared_ptr<Ticket> Ticket::CreateTicket(KIND kind) {
    switch (kind) {
        case KIND::COIN:
            return std::make_shared<CoinTicket>();
        case KIND::GARBAGE:
            return std::make_shared<GarbageTicket>();
        case KIND::SCORE:
            return std::make_shared<ScoreTicket>();
        // Callers have to test for null, which is the result for MAX and for other values without
        // a ticket class.
        default:
            return nullptr;
    }
}

void Ticket::Store(KIND kind, PERIODKIND period, std::optional<std::int64_t> value) {
    TivraModule::GuardRun(TivraModule::GuardStyle::Game, "SetTicket", [&] {
        if (!value) throw TivraException("Ticket.SetTicket: no period value");
        if (period == PERIODKIND::COUNT && (*value < std::numeric_limits<std::int32_t>::min() ||
                                            *value > std::numeric_limits<std::int32_t>::max()))
            throw TivraException("Ticket.SetTicket: use count out of range: " + std::to_string(*value));
        // Reached only after the checks, so a refused value changes nothing. 2147483648 is refused
        // as a use count, since it would not fit the 32-bit field, but accepted as an end time.
        // The field of the other period kind keeps its old value.
        periodKind = period;
        ticketKind = kind;
        if (period == PERIODKIND::TIME) endTime = *value;
        if (period == PERIODKIND::COUNT) during = static_cast<std::int32_t>(*value);
    });
}

void Ticket::Store(KIND kind, PERIODKIND period, std::int64_t end, std::int32_t uses) {
    periodKind = period;
    ticketKind = kind;
    endTime = end;
    during = uses;
}

std::int32_t Ticket::UseTicket(PERIODKIND kind, const DateTime& start, std::int32_t hours) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        // Both throw past the range of ticks, before anything is set.
        const TimeSpan span(0, hours, 0, 0);
        const std::int64_t end = start.Add(span).Ticks();
        SetTicket(kind, end, hours);
        // Must follow SetTicket, because the entry is looked up by the ticketKind it leaves
        // behind.
        auto [record, index] = EntryOf(ticketKind);
        record->ticketPeriodKind[index] = static_cast<std::int32_t>(kind);
        if (kind == PERIODKIND::COUNT) record->ticketPeriod[index] = during;
        if (kind == PERIODKIND::TIME) record->ticketPeriod[index] = endTime;
        SaveRecord();
        return TivraConstants::Success;
    };
}

bool Ticket::IsAvailable() {
    return TIVRA_GUARD(Game, false) {
        switch (periodKind) {
            case PERIODKIND::TIME:
                // The end is exclusive: at exactly endTime the ticket has expired. A ticket still
                // running writes nothing to the record.
                if (DateTime::Now().Ticks() < endTime) return true;
                Expire();
                return false;
            case PERIODKIND::COUNT:
                if (during >= 1) {
                    // A true answer costs one use. With during at 2, two calls return true and the
                    // third expires the ticket. The entry is fetched before the decrement, so a
                    // missing record throws with the count untouched.
                    auto [record, index] = EntryOf(ticketKind);
                    --during;
                    record->ticketPeriod[index] = during;
                    SaveRecord();
                    return true;
                }
                Expire();
                return false;
            case PERIODKIND::NONE:
                break;
        }
        return false;
    };
}

void Ticket::Expire() {
    auto [record, index] = EntryOf(ticketKind);
    record->ticketPeriodKind[index] = static_cast<std::int32_t>(PERIODKIND::NONE);
    SaveRecord();
    // Set last, so if the save throws, the ticket keeps its period kind and the next IsAvailable
    // tries to expire it again. Once it is NONE, IsAvailable returns false without touching the
    // record.
    periodKind = PERIODKIND::NONE;
}

}  // namespace Flow
