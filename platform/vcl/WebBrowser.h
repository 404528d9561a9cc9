#pragma once
// A web browser control: headless, Navigate records the address and runs the navigation events.
#include <functional>
#include <string>
#include <vector>

#include "Controls.h"

namespace sba {

using TBeforeNavigateEvent = std::function<void(TObject* Sender, const std::string& url, bool& cancel)>;
using TNavigateCompleteEvent = std::function<void(TObject* Sender, const std::string& url)>;

class TWebBrowser : public TWinControl {
public:
    explicit TWebBrowser(TComponent* AOwner = nullptr) : TWinControl(AOwner) {}
    std::string ClassName() const override { return "TWebBrowser"; }

    // OnBeforeNavigate may cancel; otherwise the address becomes LocationURL, is recorded and
    // OnNavigateComplete runs.
    void Navigate(const std::string& url);
    const std::string& LocationURL() const { return location_; }
    const std::vector<std::string>& Navigations() const { return navigations_; }

    TBeforeNavigateEvent OnBeforeNavigate;
    TNavigateCompleteEvent OnNavigateComplete;

private:
    std::string location_;
    std::vector<std::string> navigations_;
};

}  // namespace sba
