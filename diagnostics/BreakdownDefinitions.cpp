/*
 * Creates definition readers through a replaceable factory, with an empty reader as fallback, so
 * callers need no null check.
 */
#include "BreakdownDefinitions.h"

#include <utility>

namespace sba {

namespace {

class TNoMsrBDs : public IMsrBDsReader {
public:
    void Load(TAdoConnection&) override {}
    int32_t DefinitionCount() const override { return 0; }
};

TMsrBDsReaderFactory& Factory() {
    static TMsrBDsReaderFactory factory;
    return factory;
}

}  // namespace

void SetMsrBDsReaderFactory(TMsrBDsReaderFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IMsrBDsReader> CreateMsrBDsReader() {
    if (Factory()) {
        if (auto reader = Factory()()) return reader;
    }
    // Reached when no factory is installed or when the installed one returns null.
    return std::make_unique<TNoMsrBDs>();
}

}  // namespace sba
