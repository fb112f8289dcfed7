#pragma once
// The store popup, its price labels and the random gift box popups, known to templates by
// name, with their drawn art; the packaged store catalogue behind the catalogue's loader.
namespace Screens::StorePopups {

class StoreModule {
  public:
    // Idempotent; the sprites are registered again on every call, so a test that cleared the
    // sprite library gets them back. A catalogue loader already installed (a test's) stays.
    static void Install();
};

}  // namespace Screens::StorePopups
