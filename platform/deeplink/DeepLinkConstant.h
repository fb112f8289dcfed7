#pragma once
// Deep-link schemes: the last "."-separated segment of an app's identifier + "-deeplink".
#include <string>

namespace TivraPlatform {

class DeepLinkConstant {
  public:
    // This app's segment; empty until CurrentAppUrl has been built.
    static const std::string& RepoId();
    // This app's link prefix ("<segment>-deeplink://"), built once.
    static const std::string& CurrentAppUrl();
    static std::string GetAppUrl(const std::string& appname);

    static void ResetForTests();
};

}  // namespace TivraPlatform
