#pragma once
// Which analytics back-end the analytics start-up chooses ("Implemented" or "Mock").
namespace TivraPlatform {

struct FirebaseHelper {
    static constexpr const char* ImplementationType = "Implemented";
};

}  // namespace TivraPlatform
