#pragma once
// The game's message bus as the puzzle reaches it: `MessageManager::Send(key, param)` over a
// replaceable port. Until the flow subsystem installs its bus, a send goes nowhere.
#include <any>
#include <cstdint>
#include <memory>
#include <utility>

namespace Flow {

enum class MessageKey : std::int32_t { OnClickRotate = 0, ResetHammer = 6 };

class IMessagePort {
  public:
    virtual ~IMessagePort() = default;
    virtual void Send(MessageKey key, const std::any& param) = 0;
};

class MessageManager {
  public:
    static void Send(MessageKey key, const std::any& param = {}) {
        if (auto& port = Port()) port->Send(key, param);
    }
    // Null restores the silent default.
    static void SetPort(std::shared_ptr<IMessagePort> port) { Port() = std::move(port); }

  private:
    static std::shared_ptr<IMessagePort>& Port() {
        static std::shared_ptr<IMessagePort> port;
        return port;
    }
};

}  // namespace Flow
