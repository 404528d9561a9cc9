// TSba_DbLoader6: before any measurement is written, the definitions' descriptions become
// Description rows, over-long monitor names are shortened and the network data points get their
// Event_map rows.
#include "DbTypes.h"
#include "HashTables.h"
#include "SbaDbLoader6.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {
namespace {
// A comma-separated list of monitor types, used when the settings have no "LongEvents".
constexpr const char* DefaultLongEvents = "cm_j2ee";
constexpr int32_t DefaultTailSize = 26;
// Bytes set aside for the " <number> " mark when the kept head of a title is measured.
constexpr int32_t ShortenedMarkSize = 10;
}  // namespace

// Shortens the titles first, then gives each data point the id of its description row.
// WriteNetworkEventMap reads these ids, so it has to run after this method.
void TSba_DbLoader6::WriteDescriptions() {
    ShortenLongEventNames();
    TSba_DbSecondaryTable* descriptions = Secondary("Description");
    for (int s = 0; s < FDataPointMap->GetSetCount(); ++s) {
        TSba_GeneralDataPoint* set = FDataPointMap->GetSet(s);
        if (!set->HasDescriptions()) continue;
        for (int k = 0; k < set->Count(); ++k) {
            const std::string text = set->GetDescription(k);
            // A data point with an empty description writes no row and keeps the id -1.
            int32_t id = -1;
            if (!text.empty()) {
                descriptions->SetString(1, text);
                id = descriptions->WriteRow(false);
            }
            set->SetDescribeId(k, id);
        }
        set->ClearDescriptions();
    }
    CloseTable("Description", true);
}

// Replaces titles that do not fit the "Event Name" column by a head, a number and the last path
// segment. Only monitors of the listed types are touched. A title that an earlier result already
// shortened gets the same name again, so both results share one event.
void TSba_DbLoader6::ShortenLongEventNames() {
    TSba_ResourceDataPoint* monitors = FDataPointMap->GetResourceSet();
    TMemIniFile* settings = GetGeneralSettingsIni();
    TStringList types;
    SplitCommaList(settings->ReadString("Loader", "LongEvents", DefaultLongEvents), types, false);
    const int32_t tail = settings->ReadInteger("Loader", "TailSize", DefaultTailSize);
    if (!monitors || !monitors->ContainsAnyType(types)) return;

    TSba_DbSecondaryTable* map = Secondary("Event_map");
    map->Open();
    const int32_t width = map->GetColumnSize("Event Name");
    if (width <= 0) return;
    // With a width of 255 and a tail of 26, the head keeps 255 - 36 = 219 bytes. A narrow column
    // gives 0 rather than a negative length.
    const int32_t keep = std::max<int32_t>(0, width - (tail + ShortenedMarkSize));
    // Declared outside the loop over the types, as is the counter, so numbers are not reused
    // between types.
    std::unordered_map<std::string, int32_t> prefixNumbers;
    int32_t next = 0;
    for (int i = 0; i < types.Count(); ++i) {
        const std::string& type = types[i];
        // The names earlier results gave to the same long titles.
        std::vector<std::pair<std::string, std::string>> stored;
        const std::string sql =
            "Select [Event_map].[Event Name],[DescText] FROM [Description],[Event_map] Where "
            "[Description].[Describe ID]=[Event_map].[Describe ID] and [Event Type] = " +
            QuoteSqlString(type) + ";";
        // Without a result set the list stays empty and each long title gets a newly built name.
        if (TAdoDataSet* rows = LoaderMetadata->OpenLoaderQuery(sql, false)) {
            for (; !rows->Eof(); rows->Next()) stored.emplace_back(rows->Fields(0).AsString(), rows->Fields(1).AsString());
        }
        for (int k = 0; k < monitors->Count(); ++k) {
            if (monitors->GetMonitorType(k) != type) continue;
            const std::string title = monitors->GetTitle(k);
            // A title exactly as long as the column is shortened too.
            if (static_cast<int32_t>(title.size()) < width) continue;
            std::string replacement;
            for (const auto& [eventName, descText] : stored)
                if (descText == title) {
                    replacement = eventName;
                    break;
                }
            if (replacement.empty()) {
                // Titles with the same text before the last slash share a number and differ in
                // their last segment: "/a/b/m1" and "/a/b/m2" both get <0>, "/a/c/m1" gets <1>. A
                // title without a slash takes a number of its own and has no last segment.
                const size_t slash = title.rfind('/');
                const std::string last = slash == std::string::npos ? std::string() : title.substr(slash);
                int32_t number;
                if (slash != std::string::npos) {
                    auto [it, added] = prefixNumbers.emplace(title.substr(0, slash), next);
                    if (added) ++next;
                    number = it->second;
                } else {
                    number = next++;
                }
                replacement = Utf8Head(title, static_cast<size_t>(keep)) + " <" + IntToStr(number) + "> " + last;
            }
            monitors->ReplaceTitle(replacement, k);
        }
    }
}

// EventMapId is called for the row it provides; its result is not needed here. The table is closed
// even when there is no network set.
void TSba_DbLoader6::WriteNetworkEventMap() {
    TSba_NetWorkDataPoint* network = FDataPointMap->GetNetworkSet("network");
    if (network)
        for (int k = 0; k < network->Count(); ++k) EventMapId("network", network->GetTitle(k), network->GetDescribeId(k));
    CloseTable("Event_map", true);
}

}  // namespace sba
