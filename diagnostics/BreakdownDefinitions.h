#pragma once
// The measurement-breakdown definitions that the breakdown manager reads once, when it is made,
// from "MsrBDs.mdb" of the data directory. Their reader belongs to the breakdown definitions'
// own module, which installs its factory here; until it does, a manager holds no definitions.
#include <cstdint>
#include <functional>
#include <memory>

namespace sba {

class TAdoConnection;

class IMsrBDsReader {
public:
    virtual ~IMsrBDsReader() = default;
    // Reads every definition through the open connection; may raise.
    virtual void Load(TAdoConnection& connection) = 0;
    // The breakdown definitions held.
    virtual int32_t DefinitionCount() const = 0;
};

using TMsrBDsReaderFactory = std::function<std::unique_ptr<IMsrBDsReader>()>;

// Replaces the factory; an empty one stands for the reader without definitions.
void SetMsrBDsReaderFactory(TMsrBDsReaderFactory factory);
std::unique_ptr<IMsrBDsReader> CreateMsrBDsReader();

}  // namespace sba
