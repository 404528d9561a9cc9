#pragma once
// ESba_ResultError: the exception of the result manager and the result ("Index out of bounds", an
// import that was cancelled or failed).
#include "SysUtils.h"

namespace sba {

class ESba_ResultError : public Exception {
    using Exception::Exception;
};

}  // namespace sba
