#pragma once
// A smart-analysis document: made for one request, asked once and freed. It owns the handler
// chain down to the statistics engine.
#include <memory>

#include "ApplicationRequestHandler.h"

namespace sba {

class TSmartDoc : public TPersistent {
public:
    TSmartDoc();

    std::unique_ptr<TApplicationRequestHandler> Handler;
};

}  // namespace sba
