/*
 * Keeps one shared, ini-backed map of names and answers caption lookups from it.
 * UINamesMapInitialize has to run first, then a successful Load, and only then RGName; a lookup
 * before that throws.
 */
#include "Sba_UINamesMap.h"

#include "FileSystem.h"
#include "IniFiles.h"
#include "SysUtils.h"

namespace sba {

namespace {
std::shared_ptr<ISba_UINamesMap>& Instance() {
    static std::shared_ptr<ISba_UINamesMap> map;
    return map;
}
}  // namespace

TSba_UINamesMap::TSba_UINamesMap() = default;
TSba_UINamesMap::~TSba_UINamesMap() = default;

void TSba_UINamesMap::Load(const std::string& fileName) {
    // Names are compared first, so edits to a file already loaded are not picked up by loading it
    // again.
    if (!FileExists(fileName) || fileName == fileName_) return;
    // Read into a local first: if this throws, the old contents and their file name stay together.
    auto ini = std::make_unique<TMemIniFile>(fileName);
    ini_ = std::move(ini);
    fileName_ = fileName;
}

std::string TSba_UINamesMap::GetName(const std::string& section, const std::string& ident) const {
    if (!ini_) throw Exception(kNamesMapNotLoaded);
    return ini_->ReadString(section, ident, "");
}

std::shared_ptr<ISba_UINamesMap> TSba_UINamesMapFactory::CreateNamesMap() { return std::make_shared<TSba_UINamesMap>(); }

ISba_UINamesMap* UINamesMap() { return Instance().get(); }

void UINamesMapInitialize() {
    if (!Instance()) Instance() = TSba_UINamesMapFactory::CreateNamesMap();
}

void UINamesMapFinalize() { Instance().reset(); }

std::string RGName(const std::string& ident) {
    const ISba_UINamesMap* map = UINamesMap();
    if (!map) throw Exception(kNamesMapNotLoaded);
    return map->GetName(kReportGeneratorSection, ident);
}

}  // namespace sba
