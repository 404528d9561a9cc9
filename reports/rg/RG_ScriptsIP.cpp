/*
 * Walks the scenario document and writes one table row for each distinct script path, below a
 * header row of three captions.
 */
#include "RG_ScriptsIP.h"

#include "ReportProcessorRefs.h"
#include "Sba_UINamesMap.h"
#include "ScenarioDoc.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

namespace {
constexpr char kScriptsStyle[] = "1";
}  // namespace

HRESULT TRG_ScriptsIP::Run() {
    if (!ResultManagerRef) throw Exception("No session");
    TSba_ScenarioDoc doc(*ResultManagerRef);
    const TScenarioItem& root = doc.Build();
    // Leaves before BeginTable, so a session without scripts adds no empty table.
    if (root.Count() == 0) return S_FALSE;
    const TRG_Node tgroup = BeginTable(FSectionNode, kScriptsStyle, 3);
    const TRG_Node header = HeaderRow(tgroup);
    for (const char* key : {"rgScriptName", "rgScriptType", "rgScriptFile"}) AddEntry(header, RGName(key));
    std::vector<const TScenarioItem*> scripts;
    CollectScripts(root, scripts);
    TStringList seen;  // without regard to case
    for (const TScenarioItem* script : scripts) {
        // The first script met wins: with "C:\a\x.usr" listed, "c:\A\X.usr" is passed over even if
        // its name or type differs.
        if (seen.IndexOf(script->FPathToScript) >= 0) continue;
        seen.Add(script->FPathToScript);
        const TRG_Node row = BodyRow(tgroup);
        AddEntry(row, script->FScriptName, "Left");
        AddEntry(row, script->FScriptType, "Left");
        AddEntry(row, script->FPathToScript, "Left");
    }
    return S_OK;
}

}  // namespace sba
