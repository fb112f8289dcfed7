/*
 * Holds the fixed texts and a few numbers that analytics code uses as event names, parameter names
 * and counter keys, grouped by the system or feature they belong to. Apart from TallyxUrl, which
 * looks up a setting at run time, the members are compile-time constants, so there is no state and
 * no order of calls to keep. The same member name can appear in several groups with different
 * text, so the enclosing struct decides what is sent: PURCHASE is "AEO_PURCHASE",
 * "AEO_PURCHASE_CV30", "purchase" or "af_purchase". Changing a text starts a new name; data
 * recorded earlier keeps the old one.
 */
#pragma once
// The names the analytics module shares between the hub, the action-event counters and the
// senders. Some member names keep their historical spelling; their values are spelled right.
#include <array>
#include <cstdint>
#include <string>

#include "platform/config/PlatformServiceAddresses.h"

namespace Analytics {

// The texts are const char pointers, so == between two of them compares addresses, not characters;
// compare through std::string or std::string_view. Static constexpr members are implicitly inline,
// so many source files can include this header without a separate definition elsewhere.
struct Constants {
    static constexpr std::int32_t DEFAULT_ANALYTICS_TYPE = 3;
    static constexpr const char* SESSION_EVENT = "session";
    static constexpr const char* AGREED_AD_TARGETING = "agreed_ad_targeting";
    static constexpr const char* AGREED_TOS = "agreed_tos";
    static constexpr const char* ACCOUNT_DELETION = "account_deletion";
    static constexpr const char* ENTER_LEVEL = "enter_level";
    static constexpr const char* CLEARED_LEVEL = "cleared_level";
    static constexpr std::int32_t MAX_FUNNEL_LEVEL = 5;
    // The common logs' event names.
    static constexpr const char* ChanceInfoEventName = "Chanceinfo";
    // Only the first letter is a capital, unlike in the member's name: "Clearinfo", not
    // "ClearInfo". Firebase Analytics treats names that differ in case as different events, so use
    // the constant instead of typing the text.
    static constexpr const char* ClearInfoEventName = "Clearinfo";
    // Repeats the text of ClearInfoEventName with "_Narrowness" added. It is a literal of its own,
    // so a change to one does not reach the other.
    static constexpr const char* ClearInfoNarrownessEventName = "Clearinfo_Narrowness";
    // The text is "Coffero" alone, without the "info" that the chance, clear and performance
    // events carry.
    static constexpr const char* CofferoInfoEventName = "Coffero";
    static constexpr const char* PerformanceInfoEventName = "Performanceinfo";
    static constexpr const char* LoadingTimeEventName = "Loadingtime";
    // Has a capital T inside, while LoadingTimeEventName is "Loadingtime"; the casing cannot be
    // worked out from one name to the next.
    static constexpr const char* BootTimeEventName = "BootTime";
    static constexpr const char* VID = "vid";
    static constexpr const char* IV = "iv";
    static constexpr const char* IT = "it";
    static constexpr const char* V = "v";
    // The in-house log service's base address (ends in "/"): a deployment setting of the
    // packaged services asset, empty when it is missing.
    static constexpr const char* TallyxUrlKey = "tallyx_url";
    // Asks for the setting on each call and returns a string of its own, so the caller may keep or
    // extend it. As the base ends in "/", a path is added without a leading slash. Test for empty
    // first: with no base, adding "log" gives just "log", which is no usable address.
    static std::string TallyxUrl() { return TivraPlatform::PlatformServiceAddresses::Get(TallyxUrlKey); }

    // Keys of the action-event counters.
    struct AEO_Events {
        // The text does not echo the member's name, so look for "AEO_SKAN" in stored data.
        // PLAY_TIME has a different key, so the two values are kept apart.
        static constexpr const char* FIRSTDAY_PLAY_TIME = "AEO_SKAN";
        static constexpr const char* PLAY_TIME = "AEO_PTIME";
        static constexpr const char* SESSION = "AEO_SESS";
        static constexpr const char* CLEAR_LEVEL = "AEO_LEVEL";
        static constexpr const char* CONTINUE = "AEO_CONT";
        static constexpr const char* INTERSTITIAL = "AEO_INADS";
        static constexpr const char* VIDEO = "AEO_RVADS";
        static constexpr const char* PURCHASE = "AEO_PURCHASE";
        static constexpr const char* GAIN_COIN_PRICE = "AEO_GETC";
        static constexpr const char* USE_COIN_PRICE = "AEO_USEC";
        // This key and the three after it name particular purchases and stand beside the general
        // PURCHASE key, which has a text of its own.
        static constexpr const char* PREMIUMPASS_PURCHASE = "AEO_PREMIUMPASS_PURCHASE";
        static constexpr const char* STARTER_BUNDLE_PURCHASE = "AEO_STARTER_BUNDLE_PURCHASE";
        static constexpr const char* NEW_HARD_LEVEL_BUNDLE_PURCHASE = "AEO_NEW_HARD_LEVEL_BUNDLE_PURCHASE";
        // A C++ name cannot begin with a digit, so the number follows COINS in the member, while
        // the text has "500_COINS".
        static constexpr const char* COINS_500_PURCHASE = "AEO_500_COINS_PURCHASE";
    };
    // The first-day counters' keys: the plain key + "_CV30".
    struct AEO_CV30_Events {
        static constexpr const char* PLAY_TIME = "AEO_PTIME_CV30";
        static constexpr const char* SESSION = "AEO_SESS_CV30";
        static constexpr const char* CLEAR_LEVEL = "AEO_LEVEL_CV30";
        static constexpr const char* CONTINUE = "AEO_CONT_CV30";
        static constexpr const char* INTERSTITIAL = "AEO_INADS_CV30";
        static constexpr const char* VIDEO = "AEO_RVADS_CV30";
        static constexpr const char* PURCHASE = "AEO_PURCHASE_CV30";
        static constexpr const char* GAIN_COIN_PRICE = "AEO_GETC_CV30";
        static constexpr const char* USE_COIN_PRICE = "AEO_USEC_CV30";
    };
    // Store event names.
    struct IAP_Events {
        static constexpr const char* USE = "Coffero_Use";
        static constexpr const char* BUY = "Coffero_Buy";
        static constexpr const char* EARN = "Coffero_Earn";
        static constexpr const char* PREPARE_STORE = "Coffero_PrepareStore";
        // Has the same text as FirRecommendEvents::PURCHASE and lacks the "Coffero_" prefix of its
        // neighbours, so both constants name the same event.
        static constexpr const char* PURCHASE = "purchase";
        static constexpr const char* RESTORE = "Coffero_Restore";
        // Carries the prefix "IAPHelper_", so a filter on "Coffero_" finds neither this event nor
        // PURCHASE.
        static constexpr const char* INITIALIZED = "IAPHelper_Initialized";
    };
    // Firebase Analytics' recommended events.
    struct FirRecommendEvents {
        static constexpr const char* AD_IMPRESSION = "ad_impression";
        static constexpr const char* EARN_VIRTUAL_CURRENCY = "earn_virtual_currency";
        static constexpr const char* JOIN_GROUP = "join_group";
        static constexpr const char* LOGIN = "login";
        static constexpr const char* PURCHASE = "purchase";
        static constexpr const char* REFUND = "refund";
        static constexpr const char* SEARCH = "search";
        static constexpr const char* SELECT_CONTENT = "select_content";
        static constexpr const char* SHARE = "share";
        static constexpr const char* SIGN_UP = "sign_up";
        static constexpr const char* SPEND_VIRTUAL_CURRENCY = "spend_virtual_currency";
        static constexpr const char* TUTORIAL_BEGIN = "tutorial_begin";
        static constexpr const char* TUTORIAL_COMPLETE = "tutorial_complete";
        static constexpr const char* ADD_PAYMENT_INFO = "add_payment_info";
        static constexpr const char* ADD_SHIPPING_INFO = "add_shipping_info";
        static constexpr const char* ADD_TO_CART = "add_to_cart";
        static constexpr const char* ADD_TO_WISHLIST = "add_to_wishlist";
        static constexpr const char* BEGIN_CHECKOUT = "begin_checkout";
        static constexpr const char* GENERATE_LEAD = "generate_lead";
        static constexpr const char* REMOVE_FROM_CART = "remove_from_cart";
        static constexpr const char* SELECT_ITEM = "select_item";
        static constexpr const char* SELECT_PROMOTION = "select_promotion";
        static constexpr const char* VIEW_CART = "view_cart";
        static constexpr const char* VIEW_ITEM = "view_item";
        static constexpr const char* VIEW_ITEM_LIST = "view_item_list";
        static constexpr const char* VIEW_PROMOTION = "view_promotion";
        static constexpr const char* LEVEL_END = "level_end";
        static constexpr const char* LEVEL_START = "level_start";
        static constexpr const char* LEVEL_UP = "level_up";
        static constexpr const char* POST_SCORE = "post_score";
        static constexpr const char* UNLOCK_ACHIEVEMENT = "unlock_achievement";
        // Lists the 31 names above in the order of their declaration and has to be kept in step by
        // hand. For a new name, add the constant and the entry and raise the size to 32. An entry
        // too many does not compile, but a size raised without an entry does, and leaves a null
        // pointer at the end that a loop comparing texts would trip over. Search it by text, not
        // by pointer.
        static constexpr std::array<const char*, 31> All = {AD_IMPRESSION,
                                                            EARN_VIRTUAL_CURRENCY,
                                                            JOIN_GROUP,
                                                            LOGIN,
                                                            PURCHASE,
                                                            REFUND,
                                                            SEARCH,
                                                            SELECT_CONTENT,
                                                            SHARE,
                                                            SIGN_UP,
                                                            SPEND_VIRTUAL_CURRENCY,
                                                            TUTORIAL_BEGIN,
                                                            TUTORIAL_COMPLETE,
                                                            ADD_PAYMENT_INFO,
                                                            ADD_SHIPPING_INFO,
                                                            ADD_TO_CART,
                                                            ADD_TO_WISHLIST,
                                                            BEGIN_CHECKOUT,
                                                            GENERATE_LEAD,
                                                            REMOVE_FROM_CART,
                                                            SELECT_ITEM,
                                                            SELECT_PROMOTION,
                                                            VIEW_CART,
                                                            VIEW_ITEM,
                                                            VIEW_ITEM_LIST,
                                                            VIEW_PROMOTION,
                                                            LEVEL_END,
                                                            LEVEL_START,
                                                            LEVEL_UP,
                                                            POST_SCORE,
                                                            UNLOCK_ACHIEVEMENT};
    };
    // The attribution service's event and parameter names, with some of the game's own.
    struct AFInAppEvents {
        static constexpr const char* LEVEL_ACHIEVED = "af_level_achieved";
        static constexpr const char* ADD_PAYMENT_INFO = "af_add_payment_info";
        static constexpr const char* ADD_TO_CART = "af_add_to_cart";
        // Written WISH_LIST here but ADD_TO_WISHLIST in FirRecommendEvents, so code that switches
        // between the two structs must change the member name as well; the texts differ only by
        // "af_".
        static constexpr const char* ADD_TO_WISH_LIST = "af_add_to_wishlist";
        static constexpr const char* COMPLETE_REGISTRATION = "af_complete_registration";
        static constexpr const char* TUTORIAL_COMPLETION = "af_tutorial_completion";
        static constexpr const char* INITIATED_CHECKOUT = "af_initiated_checkout";
        static constexpr const char* PURCHASE = "af_purchase";
        static constexpr const char* RATE = "af_rate";
        static constexpr const char* SEARCH = "af_search";
        // Singular in the member's name, plural in the text: "af_spent_credits".
        static constexpr const char* SPENT_CREDIT = "af_spent_credits";
        static constexpr const char* ACHIEVEMENT_UNLOCKED = "af_achievement_unlocked";
        static constexpr const char* CONTENT_VIEW = "af_content_view";
        static constexpr const char* TRAVEL_BOOKING = "af_travel_booking";
        static constexpr const char* SHARE = "af_share";
        static constexpr const char* INVITE = "af_invite";
        static constexpr const char* LOGIN = "af_login";
        static constexpr const char* RE_ENGAGE = "af_re_engage";
        static constexpr const char* UPDATE = "af_update";
        static constexpr const char* OPENED_FROM_PUSH_NOTIFICATION = "af_opened_from_push_notification";
        static constexpr const char* LOCATION_CHANGED = "af_location_changed";
        static constexpr const char* LOCATION_COORDINATES = "af_location_coordinates";
        static constexpr const char* ORDER_ID = "af_order_id";
        static constexpr const char* LEVEL_CLEAR = "af_level_clear";
        // The level number is part of the name, so this is an event of its own beside LEVEL_CLEAR,
        // whose text names no level.
        static constexpr const char* LEVEL3_CLEAR = "af_level3_clear";
        // Has no "af_" prefix, and it is not the same text as FirRecommendEvents::AD_IMPRESSION,
        // which is "ad_impression".
        static constexpr const char* IMPRESSION = "impression";
        static constexpr const char* AD_CLICKED = "af_ad_clicked";
        static constexpr const char* LEVEL = "af_level";
        static constexpr const char* SCORE = "af_score";
        static constexpr const char* SUCCESS = "af_success";
        static constexpr const char* PRICE = "af_price";
        static constexpr const char* CONTENT_TYPE = "af_content_type";
        static constexpr const char* CONTENT_ID = "af_content_id";
        static constexpr const char* CONTENT_LIST = "af_content_list";
        static constexpr const char* CURRENCY = "af_currency";
        static constexpr const char* QUANTITY = "af_quantity";
        static constexpr const char* REGSITRATION_METHOD = "af_registration_method";
        static constexpr const char* PAYMENT_INFO_AVAILIBLE = "af_payment_info_available";
        static constexpr const char* MAX_RATING_VALUE = "af_max_rating_value";
        static constexpr const char* RATING_VALUE = "af_rating_value";
        static constexpr const char* SEARCH_STRING = "af_search_string";
        static constexpr const char* DATE_A = "af_date_a";
        static constexpr const char* DATE_B = "af_date_b";
        static constexpr const char* DESTINATION_A = "af_destination_a";
        static constexpr const char* DESTINATION_B = "af_destination_b";
        static constexpr const char* DESCRIPTION = "af_description";
        static constexpr const char* CLASS = "af_class";
        static constexpr const char* EVENT_START = "af_event_start";
        static constexpr const char* EVENT_END = "af_event_end";
        // Both coordinates use short texts, "af_lat" here and "af_long" for the next one, although
        // the member names are written out.
        static constexpr const char* LATITUDE = "af_lat";
        static constexpr const char* LONGTITUDE = "af_long";
        static constexpr const char* CUSTOMER_USER_ID = "af_customer_user_id";
        static constexpr const char* VALIDATED = "af_validated";
        static constexpr const char* REVENUE = "af_revenue";
        static constexpr const char* RECEIPT_ID = "af_receipt_id";
        // The numbered parameters run from 1 to 10, with no 0. Code that builds the text from an
        // index must add 1 to a zero-based one: index 0 gives "af_param_1" and index 9 gives
        // "af_param_10".
        static constexpr const char* PARAM_1 = "af_param_1";
        static constexpr const char* PARAM_2 = "af_param_2";
        static constexpr const char* PARAM_3 = "af_param_3";
        static constexpr const char* PARAM_4 = "af_param_4";
        static constexpr const char* PARAM_5 = "af_param_5";
        static constexpr const char* PARAM_6 = "af_param_6";
        static constexpr const char* PARAM_7 = "af_param_7";
        static constexpr const char* PARAM_8 = "af_param_8";
        static constexpr const char* PARAM_9 = "af_param_9";
        static constexpr const char* PARAM_10 = "af_param_10";
        static constexpr const char* TOTAL_CLEAR_COUNT = "af_total_clear_count";
        // From here on the texts begin with "ad_" while the member names stay general: TYPE is
        // "ad_type", the type of an ad and not of an event. AD_CLICKED above goes the other way,
        // with "af_ad_clicked" as its text.
        static constexpr const char* TYPE = "ad_type";
        static constexpr const char* NETWORK = "ad_network";
        static constexpr const char* ZONE = "ad_zone";
        static constexpr const char* STATUS = "ad_status";
        static constexpr const char* DELAY = "ad_delay";
    };
};

}  // namespace Analytics
