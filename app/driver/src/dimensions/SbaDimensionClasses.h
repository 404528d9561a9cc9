#pragma once
// The dimension classes by name: the five classes of the dimension unit are registered; the four
// concrete ones make objects, the abstract base makes none.
#include <memory>
#include <string>

#include "SbaDimension.h"

namespace sba {

struct TDimensionClass {
    using TCreate = std::unique_ptr<TSba_Dimension> (*)(const std::string& name, const std::string& tableName,
                                                        TSba_MetadataDataModule* module);
    using TCreateFromIni = std::unique_ptr<TSba_Dimension> (*)(TCustomIniFile& ini, const std::string& section,
                                                               TSba_MetadataDataModule* module);
    const char* ClassName;
    TCreate Create;                // nullptr for the abstract base
    TCreateFromIni CreateFromIni;  // nullptr for the abstract base
};

// The registered class of that name (without regard to case), else nullptr.
const TDimensionClass* FindDimensionClass(const std::string& className);
// A new dimension of the named concrete class; nullptr for the base and for unknown names.
std::unique_ptr<TSba_Dimension> CreateDimensionByClassName(const std::string& className, const std::string& name,
                                                           const std::string& tableName,
                                                           TSba_MetadataDataModule* module);
// The same, read from a section (the errors of LoadFromIni reach the caller).
std::unique_ptr<TSba_Dimension> CreateDimensionFromIniByClassName(const std::string& className, TCustomIniFile& ini,
                                                                  const std::string& section,
                                                                  TSba_MetadataDataModule* module);

}  // namespace sba
