#pragma once
// An ordered list of handlers, each kept with the class and operation names its subscriber
// gave (for the start-up runner's "Called" lines). Duplicates and empty handlers are kept;
// callers skip empty ones. Main thread only: no lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/diagnostics/AtomicEvent.h"
#include "foundation/diagnostics/Checks.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraPlatform {

using TivraModule::ListenerToken;

template <typename Handler>
class NamedListenerList {
  public:
    struct Entry {
        ListenerToken token = 0;
        Handler handler;
        std::string className;
        std::string methodName;
    };

    ListenerToken Add(Handler handler, std::string className, std::string methodName) {
        ListenerToken token = ++lastToken_;
        entries_.push_back(Entry{token, std::move(handler), std::move(className), std::move(methodName)});
        ++version_;
        return token;
    }

    bool Remove(ListenerToken token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->token == token) {
                entries_.erase(it);
                ++version_;
                return true;
            }
        }
        return false;
    }

    std::size_t Count() const { return entries_.size(); }
    // A copy, so a handler that changes the list never runs from a moved entry; an index past
    // the end (the list shrank) throws IndexOutOfRangeException.
    Entry At(std::size_t index) const { return TivraModule::Checks::At(entries_, index); }
    void Clear() {
        entries_.clear();
        ++version_;
    }

    // Calls visit(entry) for each entry in order; a change to the list during a visit ends the
    // walk with InvalidOperationException, as an enumerator over a changed list would.
    template <typename Visit>
    void Traverse(Visit visit) {
        const unsigned long version = version_;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            Entry entry = entries_[i];
            visit(entry);
            if (version_ != version)
                throw TivraModule::InvalidOperationException(
                    "Collection was modified; enumeration operation may not execute.");
        }
    }

  private:
    std::vector<Entry> entries_;
    ListenerToken lastToken_ = 0;
    unsigned long version_ = 0;
};

}  // namespace TivraPlatform
