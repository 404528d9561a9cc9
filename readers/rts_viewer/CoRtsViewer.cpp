/*
 * Turns two ini files into a one-row table in an XML report and keeps the outcome for later
 * queries. ExportToXml gathers the pairs of both files in one ordered list and hands it to
 * WriteReport. The count, path and column number that the getters return change only after the
 * report is written, so a failed export leaves them as they were and replaces just the error text.
 * Errors are thrown inside the callbacks given to Guard.
 */
#include "CoRtsViewer.h"

#include <libxml/tree.h>

#include <memory>
#include <utility>
#include <vector>

#include "FileSystem.h"
#include "IniFiles.h"
#include "SafeCall.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba {

namespace {

// The result points into s, so it lasts only as long as s does. A temporary string lives until the
// end of the full call, which is long enough because libxml2 copies names and values into its
// nodes.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

using TSettings = std::vector<std::pair<std::string, std::string>>;

// Every key=value line of the file, section by section in file order.
void ReadSettings(const std::string& file, bool required, TSettings& settings) {
    if (!FileExists(file)) {
        if (required) throw EOleSysError("The run-time settings file " + file + " does not exist", E_FAIL);
        return;
    }
    TMemIniFile ini(file);
    // A file that exists but cannot be read fails the export even when it is the optional one.
    if (!ini.ReadError().empty())
        throw EOleSysError("The run-time settings file " + file + " " + ini.ReadError(), E_FAIL);
    TStringList sections;
    ini.ReadSections(sections);
    for (int s = 0; s < sections.Count(); ++s) {
        TStringList pairs;
        ini.ReadSectionValues(sections[s], pairs);
        // Pairs are appended, not merged: a key present in both files gives two columns. The
        // section name is not kept.
        for (int i = 0; i < pairs.Count(); ++i) settings.emplace_back(pairs.Names(i), pairs.ValueFromIndex(i));
    }
}

void WriteReport(const std::string& xmlFile, const TSettings& settings) {
    // Frees the whole tree on every way out, including the throw below. The root belongs to the
    // document once it is set as root element, and the later nodes hang from it.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(xmlNewDoc(X("1.0")), &xmlFreeDoc);
    if (!doc) throw EOleSysError("No memory for the export", E_OUTOFMEMORY);
    xmlNodePtr root = xmlNewNode(nullptr, X("Report"));
    xmlDocSetRootElement(doc.get(), root);
    xmlNodePtr section = xmlNewChild(root, nullptr, X("section"), nullptr);
    xmlNewProp(section, X("role"), X("rts_vip"));
    xmlNodePtr table = xmlNewChild(section, nullptr, X("informaltable"), nullptr);
    xmlNodePtr tgroup = xmlNewChild(table, nullptr, X("tgroup"), nullptr);
    // Equals the number of entries placed in each row: three settings give cols 3, three headings
    // and three values.
    xmlNewProp(tgroup, X("cols"), X(std::to_string(settings.size())));
    xmlNodePtr head = xmlNewChild(xmlNewChild(tgroup, nullptr, X("thead"), nullptr), nullptr, X("row"), nullptr);
    xmlNodePtr body = xmlNewChild(xmlNewChild(tgroup, nullptr, X("tbody"), nullptr), nullptr, X("row"), nullptr);
    for (const auto& [key, value] : settings) {
        // xmlNewTextChild escapes special characters, where xmlNewChild would take an ampersand in
        // a value as the start of an entity. Filling both rows in one pass keeps each heading
        // above its value.
        xmlNewTextChild(head, nullptr, X("entry"), X(key));
        xmlNewTextChild(body, nullptr, X("entry"), X(value));
    }
    if (xmlSaveFileEnc(xmlFile.c_str(), doc.get(), "UTF-8") < 0)
        throw EOleSysError("Cannot write the file " + xmlFile, E_FAIL);
}

}  // namespace

HRESULT CoRtsViewer::Get_Version(BSTR* Value) {
    return Guard(IRtsViewer::InterfaceID, [&] { *Value = BstrFromUtf8("1.0"); }, Value);
}

HRESULT CoRtsViewer::Get_ExportCount(int32_t* Value) {
    return Guard(IRtsViewer::InterfaceID, [&] {
        if (!Value) throw EOleSysError("No out value", E_POINTER);
        *Value = exports_;
    });
}

HRESULT CoRtsViewer::Get_LastXmlFile(BSTR* Value) {
    return Guard(IRtsViewer::InterfaceID, [&] { *Value = BstrFromUtf8(lastXml_); }, Value);
}

HRESULT CoRtsViewer::Get_LastColumnCount(int32_t* Value) {
    return Guard(IRtsViewer::InterfaceID, [&] {
        if (!Value) throw EOleSysError("No out value", E_POINTER);
        *Value = lastColumns_;
    });
}

HRESULT CoRtsViewer::Get_LastError(BSTR* Value) {
    return Guard(IRtsViewer::InterfaceID, [&] { *Value = BstrFromUtf8(lastError_); }, Value);
}

HRESULT CoRtsViewer::ExportToXml(BSTR, BSTR, BSTR CfgFile, BSTR UspFile, BSTR, int32_t, BSTR XmlFile, int32_t) {
    return Guard(IRtsViewer::InterfaceID, [&] {
        try {
            const std::string xml = BstrToUtf8(XmlFile);
            if (xml.empty()) throw EOleSysError("No XML file to write", E_INVALIDARG);
            TSettings settings;
            // The order of these two calls sets the column order: the keys of CfgFile come before
            // those of UspFile.
            ReadSettings(BstrToUtf8(CfgFile), true, settings);
            ReadSettings(BstrToUtf8(UspFile), false, settings);
            WriteReport(xml, settings);
            ++exports_;
            lastXml_ = xml;
            lastColumns_ = static_cast<int32_t>(settings.size());
            lastError_.clear();
        } catch (const std::exception& e) {
            // The text is stored before the exception goes on to Guard, so Get_LastError can still
            // return it after the failed call.
            lastError_ = e.what();
            throw;
        }
    });
}

const TClassInfo& ClassInfo_RtsViewer() {
    // Built on the first call and shared by all later ones. The null pointer refers to no object;
    // its type alone selects the dispatch information.
    static const TClassInfo info{"RtsViewer", CLASS_RtsViewer, "RTSXDLGLib.RtsViewer", "RtsViewer Control",
                                 &DispInfoOf(static_cast<const IRtsViewer*>(nullptr))};
    return info;
}

const TTypeLibInfo& RtsViewerTypeLib() {
    static const TTypeLibInfo lib{"RTSXDLGLib",
                                  LIBID_RTSXDLGLib,
                                  1,
                                  0,
                                  0,
                                  "RTSXDLGLib Library",
                                  {&DispInfoOf(static_cast<const IRtsViewer*>(nullptr))},
                                  {&ClassInfo_RtsViewer()}};
    return lib;
}

}  // namespace sba
