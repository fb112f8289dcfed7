#pragma once
// Raised while a web request is built or used wrongly (a malformed address, an invalid
// header, a second send); failures of the transfer itself are results, not exceptions.
#include <stdexcept>
#include <string>

namespace engine {

class WebRequestException : public std::runtime_error {
  public:
    explicit WebRequestException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
