/*
 * Gathers the scripts of the scenario document, sorts them by type and has the settings viewer
 * export each one to a temporary XML file. The file is loaded, its table is located and a group
 * entry is put in front of the row. The first usable table of a type is copied into the type's
 * sub-section, and later scripts of that type only add their row to that copy.
 */
#include "RG_RunTimeSettingsIP.h"

#include <algorithm>

#include "BvkRtsDlg1.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "Forms.h"
#include "RG_XmlDocument.h"
#include "ReportProcessorRefs.h"
#include "Sba_UINamesMap.h"
#include "ScenarioDoc.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Deletes the file when it goes, on every path.
struct TFileGone {
    std::string file;
    ~TFileGone() { DeleteFile(file); }
};

// The parts of an exported table; all empty unless the export has its "rts_vip" section with a
// table holding a tgroup with a thead row and a tbody row.
struct TExported {
    TRG_Node table, tgroup, headRow, bodyRow;
    // Testing bodyRow is enough, because ExportedTable fills the four nodes together or not at
    // all.
    explicit operator bool() const { return static_cast<bool>(bodyRow); }
};

// Goes down one level at a time and passes an empty node on when a level is missing, so one test
// at the end covers every gap.
TExported ExportedTable(const TRG_Node& report) {
    TExported found;
    if (!report || report.Name() != "Report") return found;
    TRG_Node section;
    for (TRG_Node node = report.FirstChild(); node; node = node.NextSibling())
        if (node.Name() == "section" && node.Attribute("role") == "rts_vip") {
            section = node;
            break;
        }
    if (!section) return found;
    const TRG_Node table = section.Find("informaltable");
    const TRG_Node tgroup = table ? table.Find("tgroup") : TRG_Node();
    const TRG_Node thead = tgroup ? tgroup.Find("thead") : TRG_Node();
    const TRG_Node tbody = tgroup ? tgroup.Find("tbody") : TRG_Node();
    const TRG_Node headRow = thead ? thead.Find("row") : TRG_Node();
    const TRG_Node bodyRow = tbody ? tbody.Find("row") : TRG_Node();
    if (headRow && bodyRow) found = {table, tgroup, headRow, bodyRow};
    return found;
}

}  // namespace

HRESULT TRG_RunTimeSettingsIP::Run() {
    if (!ResultManagerRef) throw Exception("No session");
    const std::string datFile = GetSiblingDatPath() + "scriptmaker.dat";
    TSba_ScenarioDoc doc(*ResultManagerRef);
    const TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TBvkRtsDlg1* viewer = Create<TBvkRtsDlg1>(form.get());  // freed with the form
    const TScenarioItem& root = doc.Build();
    if (root.Count() == 0) return S_OK;
    std::vector<const TScenarioItem*> scripts;
    CollectScripts(root, scripts);
    // Brings equal types together, as the loop starts a sub-section whenever the type changes.
    // Being stable, the sort keeps scripts of one type in the order of the walk.
    std::stable_sort(scripts.begin(), scripts.end(), [](const TScenarioItem* a, const TScenarioItem* b) {
        return CompareText(a->FScriptType, b->FScriptType) < 0;
    });
    TRG_Node sub;
    bool first = true;
    for (size_t i = 0; i < scripts.size(); ++i) {
        const TScenarioItem& script = *scripts[i];
        if (i == 0 || script.FScriptType != scripts[i - 1]->FScriptType) {
            sub = NewSubSection(FSectionNode, script.FScriptType);
            first = true;
        }
        const std::string base = doc.GetRtsFilePath(script);
        // Never named after the data: a script name may hold "/" or "..".
        const TFileGone xml{MakeUniqueFileName(GetTempDir(), "rts") + ".xml"};
        try {
            viewer->ExportToXml(script.FScriptType, datFile, base + ".cfg", base + ".usp", script.FScriptName, 0,
                                xml.file, viewer->WindowHandle());
        } catch (const std::exception&) {
            // One failed export does not stop the report. The flag first stays set, so the next
            // script of the type supplies the table.
            continue;
        }
        const std::shared_ptr<TRG_XmlDocument> exported = TRG_XmlDocument::LoadFromFile(xml.file);
        const TRG_Node report = TRG_Node(XmlNodeOf(exported)).Find("Report");
        const TExported table = ExportedTable(report);
        if (!table) continue;
        const std::string group = script.FParent ? script.FParent->FName : std::string();
        // Done before either branch copies anything, so both the whole table and the single row
        // carry the group.
        table.bodyRow.NewFirstChild("entry").SetText(group);
        if (first) {
            const std::string cols = table.tgroup.Attribute("cols");
            // An export with "13" columns becomes "14", matching the entry added to both rows. The
            // sum is made in 64 bits so that it cannot overflow.
            table.tgroup.SetAttribute("cols", std::to_string(int64_t{StrToInt(cols)} + 1));
            table.headRow.NewFirstChild("entry").SetText(RGName("rgGroup"));
            sub.AppendCopyOf(table.table);
            first = false;
        } else {
            // The path exists by now, since the first table of the type was copied here whole.
            sub.Find("informaltable").Find("tgroup").Find("tbody").AppendCopyOf(table.bodyRow);
        }
    }
    return S_OK;
}

}  // namespace sba
