#include "store/YulenHelper.h"

#include <fmt/format.h>

#include <utility>

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"

namespace Store {

using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {
struct Ports {
    YulenHelper::LoadPort load;
    YulenHelper::ReceivePort receive;
};
Ports& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::YulenHelper", &YulenHelper::ResetForTests);
    static Ports ports;
    return ports;
}
}  // namespace

std::int32_t ItemInfo::Gain() const {
    return TivraModule::GuardRun(GuardStyle::Game, "ItemInfo.Gain", TivraConstants::Fail, [this] {
        TivraLogger::Log("------- ItemInfo.Gain : type : " + type);
        if (type == "shop") {
            std::optional<ShopItem> shopItem = CofferoInstance::Instance().GetShopItemByID(itemId);
            if (!shopItem) {
                TivraLogger::LogWarning("wrong itemId (shop item) : " + itemId);
                return TivraConstants::Success;
            }
            for (std::int32_t i = 0; i < itemCount; ++i)
                for (const ShopItem::Package& reward : shopItem->rewards)
                    Wallet::Gain(reward.itemId, reward.count, GainReason);
        } else if (type == "inventory") {
            Wallet::Gain(itemId, itemCount, GainReason);
        } else {
            TivraLogger::LogWarning("not support type : " + type);
        }
        return TivraConstants::Success;
    });
}

engine::Task<std::optional<YulenHelper::Items>> YulenHelper::LoadItems() {
    // A copy: the port may be replaced while its answer is pending.
    LoadPort port = Current().load;
    if (!port) co_return std::nullopt;
    engine::Task<std::optional<Items>> answer = port();
    std::optional<Items> items = co_await answer;
    co_return items;
}

engine::Task<bool> YulenHelper::ReceiveMultipleItems(Items items) {
    ReceivePort port = Current().receive;
    if (!port) co_return false;
    engine::Task<bool> answer = port(items);
    bool received = co_await answer;
    co_return received;
}

std::optional<std::string> YulenHelper::GetTitle(const Items& items) {
    return TivraModule::GuardRun(GuardStyle::Game, "YulenHelper.GetTitle", std::optional<std::string>{}, [&] {
        if (items.empty()) throw TivraModule::ArgumentException("YulenHelper.GetTitle: no items", "items");
        const std::string& title = items.front().inGameNotiTitle;
        return std::optional<std::string>(title.empty() ? GetDefaultTitle() : title);
    });
}

std::string YulenHelper::GetDefaultDescription(const Items& items) {
    std::string text;
    for (const ItemInfo& item : items)
        text += fmt::format("- [{}] {} : {}\n", item.type, item.itemName, item.itemCount);
    return text;
}

void YulenHelper::SetLoadPort(LoadPort port) {
    Current().load = std::move(port);
}

void YulenHelper::SetReceivePort(ReceivePort port) {
    Current().receive = std::move(port);
}

void YulenHelper::ResetForTests() {
    Current() = Ports{};
}

}  // namespace Store
