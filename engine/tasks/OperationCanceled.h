#pragma once
// Thrown into an awaiter whose wait was cancelled through its token, or that awaited a
// cancelled task.
#include <exception>

namespace engine {

class OperationCanceled : public std::exception {
  public:
    const char* what() const noexcept override { return "The operation was canceled."; }
};

}  // namespace engine
