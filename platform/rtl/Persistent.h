#pragma once
// Objects that copy themselves from another object of a compatible class through Assign.
#include "SysUtils.h"

namespace sba {

class TPersistent {
public:
    TPersistent() = default;
    virtual ~TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;

    // A class overrides this for the sources it accepts; the base accepts none (EConvertError).
    virtual void Assign(const TPersistent& source);
};

}  // namespace sba
