/*
 * Maps class names to factory functions, so that a dimension can be made from a name held as text.
 * Both create functions look the name up in one constant table and call the function pointer of
 * the row they find, either with a name and table or with an ini section. A null pointer in the
 * row and an unknown name give the same result, nullptr.
 */
#include "SbaDimensionClasses.h"

#include "SbaContinuousDimension.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaRelatedContinuousDimension.h"
#include "SysUtils.h"

namespace sba {

namespace {

// A constructor has no address to store in the table, so this wraps it in a plain function and
// returns the object as its base type.
template <class T>
std::unique_ptr<TSba_Dimension> Make(const std::string& name, const std::string& tableName,
                                     TSba_MetadataDataModule* module) {
    return std::make_unique<T>(name, tableName, module);
}

// The wrapper converts the result to the base pointer: a function returning a unique_ptr to the
// concrete type does not fit TCreateFromIni.
template <class T>
std::unique_ptr<TSba_Dimension> MakeFromIni(TCustomIniFile& ini, const std::string& section,
                                            TSba_MetadataDataModule* module) {
    return T::CreateFromIni(ini, section, module);
}

template <class T>
constexpr TDimensionClass Entry(const char* name) {
    return TDimensionClass{name, &Make<T>, &MakeFromIni<T>};
}

// FindDimensionClass returns pointers into this table, which stay valid because it is constant and
// static.
const TDimensionClass dimensionClasses[] = {
    {"TSba_Dimension", nullptr, nullptr},
    Entry<TSba_DiscreteDimension>("TSba_DiscreteDimension"),
    Entry<TSba_IdsDimension>("TSba_IdsDimension"),
    Entry<TSba_ContinuousDimension>("TSba_ContinuousDimension"),
    Entry<TSba_RelatedContinuousDimension>("TSba_RelatedContinuousDimension"),
};

}  // namespace

const TDimensionClass* FindDimensionClass(const std::string& className) {
    for (const TDimensionClass& c : dimensionClasses)
        if (SameText(c.ClassName, className)) return &c;
    return nullptr;
}

std::unique_ptr<TSba_Dimension> CreateDimensionByClassName(const std::string& className, const std::string& name,
                                                           const std::string& tableName,
                                                           TSba_MetadataDataModule* module) {
    const TDimensionClass* c = FindDimensionClass(className);
    return c && c->Create ? c->Create(name, tableName, module) : nullptr;
}

std::unique_ptr<TSba_Dimension> CreateDimensionFromIniByClassName(const std::string& className, TCustomIniFile& ini,
                                                                  const std::string& section,
                                                                  TSba_MetadataDataModule* module) {
    const TDimensionClass* c = FindDimensionClass(className);
    return c && c->CreateFromIni ? c->CreateFromIni(ini, section, module) : nullptr;
}

}  // namespace sba
