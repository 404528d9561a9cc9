#pragma once
// TDBNotificationRec: one row of the Notifications table of an analysis database.
#include <cstdint>
#include <string>

namespace sba {

struct TDBNotificationRec {
    std::string PropertyName;
    std::string Value;  // [Property Value1] + [Property Value2], trimmed
    double FVal1 = 0;
    double FVal2 = 0;
    int32_t IntVal = 0;
    std::string AddInfo;
};

}  // namespace sba
