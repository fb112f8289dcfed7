#pragma once
// Stand-in for the AppsFlyer attribution SDK as the game calls it: start-up (initSDK, TCF
// collection, startSDK, stopSDK), the device id (a stable id kept in a file of its own in the
// data folder), in-app events, ad-revenue reports, the uninstall token and the SDK's debug
// log. After startSDK with a listener, the conversion callbacks arrive by message name at the
// object named by the listener ("AppsFlyerObject"), after the settings' delay in unscaled
// time, on the main thread. Delays, texts and failures come from the packaged asset
// "AppsFlyerStandIn" and from tests. Nothing leaves the machine: every call is recorded.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace AppsFlyerSdk {

// The SDK's mediation networks, by number.
enum class MediationNetwork : int {
    GoogleAdMob = 1,
    IronSource = 2,
    ApplovinMax = 3,
    Fyber = 4,
    Appodeal = 5,
    Admost = 6,
    Topon = 7,
    Tradplus = 8,
    Yandex = 9,
    ChartBoost = 10,
    Unity = 11,
    ToponPte = 12,
    Custom = 13,
    DirectMonetization = 14
};

struct AFAdRevenueData {
    std::string monetizationNetwork;
    int mediationNetwork = 0;
    std::string currencyIso4217Code;
    double eventRevenue = 0;
};

struct StandInSettings {
    double conversionDelaySeconds = 0.5;
    // The conversion data (an organic install by default), or its failure when set.
    std::string conversionData =
        R"({"af_status":"Organic","af_message":"organic install","is_first_launch":true})";
    std::string conversionError;
    std::string appOpenAttribution;  // delivered when set
    std::string appOpenError;        // delivered when set
};

class AppsFlyer {
  public:
    static constexpr const char* IdFileName = "appsflyer_device_id";

    struct Event {
        std::string name;
        std::map<std::string, std::string> values;
        bool operator==(const Event&) const = default;
    };
    struct Call {
        std::string method;
        std::vector<std::string> args;
        bool operator==(const Call&) const = default;
    };

    // The listener is the name of the object that receives the callbacks; "" for none.
    static void initSDK(const std::string& devKey, const std::string& appId,
                        const std::string& listenerObject);
    static void enableTCFDataCollection(bool enable);
    static void startSDK();
    static void stopSDK(bool stop);
    static bool isStopped();
    // The SDK's id of this install, made once and kept in the data folder.
    static std::string getAppsFlyerId();
    static void sendEvent(const std::string& name, const std::map<std::string, std::string>& values);
    static void SendEvent(const std::string& name, const std::map<std::string, std::string>& values) {
        sendEvent(name, values);
    }
    static void logAdRevenue(const AFAdRevenueData& data, const std::map<std::string, std::string>& values);
    static void updateServerUninstallToken(const std::string& token);
    // The SDK's debug log (to the console and the recorder).
    static void AFLog(const std::string& method, const std::string& text);

    // Every event sent since start-up (or the last reset), in order.
    static std::vector<Event> SentEvents();
    static std::vector<Call> Calls();
    static std::vector<Call> CallsTo(const std::string& method);
    // Called with each event as it goes out (tests check what was done before it).
    static void SetObserver(std::function<void(const Event& event)> observer);
    static StandInSettings Settings();
    static void Configure(const std::function<void(StandInSettings&)>& change);
    // No events, calls or observer; the settings read again, nothing pending.
    static void ResetForTests();
};

}  // namespace AppsFlyerSdk
