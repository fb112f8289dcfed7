/*
 * Fills the error record either from a finished request, whose single result sets at most one
 * flag, or from values the caller picks, as for a timeout.
 */
#include "foundation/network/WebRequestError.h"

namespace TivraModule::Network {

WebRequestError::WebRequestError(const engine::WebRequest& www)
    : isNetworkError(www.result() == engine::WebRequestResult::ConnectionError),
      isHttpError(www.result() == engine::WebRequestResult::ProtocolError),
      text(www.error()) {}

WebRequestError::WebRequestError(bool isNetworkError, bool isHttpError, std::optional<std::string> text)
    : isNetworkError(isNetworkError), isHttpError(isHttpError), text(std::move(text)) {}

}  // namespace TivraModule::Network
