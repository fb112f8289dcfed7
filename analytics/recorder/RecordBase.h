#pragma once
// One value of type T bound to one key of a recorder, read once and cached.
#include <memory>
#include <optional>
#include <string>

#include "analytics/recorder/Recorder.h"

namespace Analytics {

template <typename T>
class RecordBase {
  public:
    explicit RecordBase(std::shared_ptr<IRecorder> recorder) : recorder_(std::move(recorder)) {}
    virtual ~RecordBase() = default;

    virtual std::string Key() const = 0;
    // Writes the cached value; flushing is the recorder's SaveAll.
    virtual bool Save() { return recorder_ != nullptr && recorder_->Set<T>(Key(), Record()); }
    // The stored value, or a new T when there is none.
    virtual T Load() {
        if (recorder_ == nullptr || !recorder_->HasKey(Key())) return T{};
        return recorder_->Get<T>(Key(), T{});
    }

    T& Record() {
        if (!record_) record_ = Load();
        return *record_;
    }
    const std::shared_ptr<IRecorder>& Recorder() const { return recorder_; }
    void SetRecorder(std::shared_ptr<IRecorder> recorder) { recorder_ = std::move(recorder); }

  private:
    std::shared_ptr<IRecorder> recorder_;
    std::optional<T> record_;
};

}  // namespace Analytics
