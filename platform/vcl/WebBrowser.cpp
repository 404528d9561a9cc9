/*
 * Lets the before event veto an address, then stores it ahead of the completion event.
 */
#include "WebBrowser.h"

namespace sba {

void TWebBrowser::Navigate(const std::string& url) {
    bool cancel = false;
    if (OnBeforeNavigate) OnBeforeNavigate(this, url, cancel);
    if (cancel) return;
    location_ = url;
    navigations_.push_back(url);
    if (OnNavigateComplete) OnNavigateComplete(this, url);
}

}  // namespace sba
