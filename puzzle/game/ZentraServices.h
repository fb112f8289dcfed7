#pragma once
// The wallet and the ad manager as the controller asks them.
#include <cstdint>
#include <string>

#include "ads/AdManager.h"
#include "store/Wallet.h"

namespace Puzzle::View::services {

inline std::int64_t CoinCount() {
    return Store::Wallet::GetItemCount(Store::Wallet::Coin);
}

inline bool GainCoins(std::int64_t count, const std::string& where) {
    return Store::Wallet::Gain(Store::Wallet::Coin, count, where);
}

inline bool HasCoin2x() {
    return Store::Wallet::GetItemCount(Store::Wallet::Coin2x) > 0;
}

inline bool IsVideoReady() {
    return Ads::AdManager::IsPossibleToShowVideo();
}

}  // namespace Puzzle::View::services
