/*
 * Reads the breakdown definitions from database tables into collections keyed by id. Load runs in
 * order of dependence: groups and graphs, the links between them, images, the UI items that show
 * them, and last the definitions, which point at groups and items. A Null id raises and ends the
 * load, while a link position out of range or an unusable image costs just its own row. The map
 * from image id to image list index lives only during Load.
 */
#include "MsrBDs.h"

#include <algorithm>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "BmpFile.h"
#include "Collections.h"
#include "FileSystem.h"
#include "Graphics.h"
#include "PathNames.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TraceLogger.h"

namespace sba {

namespace {

// InsertAt pads a group with nil up to the position, so this bounds how far one stored number can
// stretch a group.
constexpr int32_t kMaxGroupPosition = 10000;

// The whole table through a table command, read from its first row to its last.
std::unique_ptr<TAdoTable> OpenTable(TAdoConnection& connection, const std::string& name) {
    auto table = std::make_unique<TAdoTable>();
    table->SetConnection(&connection);
    // Each loader walks its table once with Next and writes nothing, so a forward-only, read-only
    // cursor is enough. Both settings have to be made before Open.
    table->CursorType = TCursorType::ctOpenForwardOnly;
    table->LockType = TLockType::ltReadOnly;
    table->SetTableName(name);
    table->Open();
    return table;
}

std::string Where(const TAdoTable& table, int32_t field) {
    return "field " + IntToStr(static_cast<int64_t>(field)) + " of table " + table.TableName();
}

// The field's value as an id or position; Null raises (the variant would read it as 0).
int32_t IdOf(TAdoTable& table, int32_t field) {
    const TAdoField& f = table.Fields(field);
    if (f.IsNull()) throw EConvertError("Null value in " + Where(table, field));
    return f.AsInteger();
}

// The field's text; Null raises unless NullIsEmpty.
std::string TextOf(TAdoTable& table, int32_t field, bool nullIsEmpty = false) {
    const TAdoField& f = table.Fields(field);
    if (f.IsNull() && !nullIsEmpty) throw EConvertError("Null value in " + Where(table, field));
    return f.AsString();
}

}  // namespace

// ---- TTemplateGroup

TTemplateGraph* TTemplateGroup::GetItem(int32_t index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(static_cast<int64_t>(index)) + ")");
    // Can be nil, because InsertAt fills gaps between positions with nil.
    return Graphs[static_cast<size_t>(index)];
}

void TTemplateGroup::InsertAt(int32_t position, TTemplateGraph* graph) {
    // A graph stands in a group at most once; a second link to it is ignored and the first
    // position holds.
    if (std::find(Graphs.begin(), Graphs.end(), graph) != Graphs.end()) return;
    if (position < 0) throw EListError("List index out of bounds (" + IntToStr(static_cast<int64_t>(position)) + ")");
    // Position 3 in a group of one graph adds nil at 1 and 2, then the graph at 3. A position
    // already taken moves its graph and the later ones up by one.
    if (static_cast<size_t>(position) >= Graphs.size()) Graphs.resize(static_cast<size_t>(position), nullptr);
    Graphs.insert(Graphs.begin() + position, graph);
}

int32_t TTemplateGroup::IndexOfGraph(const std::string& name) const {
    for (size_t i = 0; i < Graphs.size(); ++i)
        if (Graphs[i] && Graphs[i]->Name == name) return static_cast<int32_t>(i);
    return -1;
}

// ---- TMsrBDADO

TMsrBDADO::TMsrBDADO() = default;
TMsrBDADO::~TMsrBDADO() = default;

void TMsrBDADO::Load() {
    // The connection must be set before Load, as every loader dereferences it.
    if (!Connection) throw Exception("No connection to read the breakdown definitions from");
    LoadGroups();
    LoadGraphs();
    LoadGroupGraphs();
    TStringList imageIndexes;
    LoadImages(imageIndexes);
    LoadUIItems(imageIndexes);
    LoadDefinitions();
}

void TMsrBDADO::LoadGroups() {
    auto table = OpenTable(*Connection, "TempalteGroups");
    for (; !table->Eof(); table->Next()) TemplateGroups.FindOrAdd(IdOf(*table, 0))->Name = TextOf(*table, 1);
}

void TMsrBDADO::LoadGraphs() {
    auto table = OpenTable(*Connection, "TemplateGraphs");
    for (; !table->Eof(); table->Next()) TemplateGraphs.FindOrAdd(IdOf(*table, 0))->Name = TextOf(*table, 1);
}

void TMsrBDADO::LoadGroupGraphs() {
    struct TLink {
        int32_t Group, Graph, Position;
    };
    std::vector<TLink> links;
    {
        auto table = OpenTable(*Connection, "TemplateGroupGraphs");
        for (; !table->Eof(); table->Next()) {
            const TLink link{IdOf(*table, 1), IdOf(*table, 2), IdOf(*table, 3)};
            // Checked here because a negative position would make InsertAt raise and end the whole
            // load.
            if (link.Position < 0 || link.Position > kMaxGroupPosition) {
                LogTraceError("MsrBDs.mdb: TemplateGroupGraphs position " + IntToStr(static_cast<int64_t>(link.Position)) +
                              " of group " + IntToStr(static_cast<int64_t>(link.Group)) + " skipped");
                continue;
            }
            links.push_back(link);
        }
    }
    // In position order; rows of one position keep their stored order.
    std::stable_sort(links.begin(), links.end(), [](const TLink& a, const TLink& b) { return a.Position < b.Position; });
    // Ascending order keeps graphs at their positions. Were A inserted at 2 before B at 0, B would
    // push A to 3; in order, B takes 0 and A takes 2.
    for (const TLink& link : links) {
        TTemplateGroup* group = TemplateGroups.Find(link.Group);
        TTemplateGraph* graph = TemplateGraphs.Find(link.Graph);
        // A link whose group or graph was not loaded is dropped without a trace entry.
        if (group && graph) group->InsertAt(link.Position, graph);
    }
}

void TMsrBDADO::LoadImages(TStringList& imageIndexes) {
    const std::string folder = GetDataPath() + "images/";
    auto table = OpenTable(*Connection, "Images");
    TBitmap bitmap;
    for (; !table->Eof(); table->Next()) {
        const int32_t id = IdOf(*table, 0);
        const std::string name = TextOf(*table, 2);
        // The name becomes part of a path, so one that fails this check is not opened.
        if (!IsPlainFileName(name)) {
            LogTraceError("MsrBDs.mdb: image " + IntToStr(static_cast<int64_t>(id)) + " names no file of " + folder);
            continue;
        }
        const std::string file = folder + name + ".bmp";
        // A missing file is passed over without a trace entry; its id gets no pair, and UI items
        // that name it keep -1.
        if (!FileExists(file)) continue;
        try {
            LoadBmpFile(file, bitmap);
        } catch (const EInvalidGraphic& e) {
            LogTraceError(e.what());
            continue;
        }
        const int index = Images.AddMasked(bitmap, clSilver);
        // The list index can differ from the id, since skipped images take no place. With an empty
        // image list, ids 5, 7 and 9 without a file for 7 give "5=0" and "9=1".
        imageIndexes.Add(IntToStr(static_cast<int64_t>(id)) + "=" + IntToStr(static_cast<int64_t>(index)));
    }
}

void TMsrBDADO::LoadUIItems(const TStringList& imageIndexes) {
    auto table = OpenTable(*Connection, "UIItem");
    for (; !table->Eof(); table->Next()) {
        TUIItem* item = UIItems.FindOrAdd(IdOf(*table, 0));
        item->Caption = TextOf(*table, 1);
        item->Category = TextOf(*table, 2);
        // Set before the lookup, so it also holds when the image id is known but its image was not
        // loaded.
        item->ImageIndex = -1;
        // An item without an image id has no icon.
        if (table->Fields(3).IsNull()) continue;
        const std::string imageId = IntToStr(static_cast<int64_t>(table->Fields(3).AsInteger()));
        for (int i = 0; i < imageIndexes.Count(); ++i)
            if (imageIndexes.Names(i) == imageId) {
                // The first pair with the id wins.
                item->ImageIndex = StrToInt(imageIndexes.ValueFromIndex(i));
                break;
            }
    }
}

void TMsrBDADO::LoadDefinitions() {
    auto table = OpenTable(*Connection, "MsrBD");
    for (; !table->Eof(); table->Next()) {
        TMsrBD* d = MsrBDs.FindOrAdd(IdOf(*table, 0));
        // Passing true lets a Null text count as empty; the ids in this row must still not be
        // Null.
        d->Name = TextOf(*table, 1, true);
        // An id without a loaded group leaves nil here, so SourceGroup and TargetGroup need a test
        // before use.
        d->SourceGroup = TemplateGroups.Find(IdOf(*table, 2));
        d->KeyDimension = TextOf(*table, 3, true);
        // One field holds several values: "a,b" becomes two entries.
        d->KeyValues.SetCommaText(TextOf(*table, 4, true));
        d->TargetGroup = TemplateGroups.Find(IdOf(*table, 5));
        d->ValueDimension = TextOf(*table, 6, true);
        d->BreakdownDimension = TextOf(*table, 7, true);
        d->UIItem1 = UIItems.Find(IdOf(*table, 8));
        d->UIItem2 = UIItems.Find(IdOf(*table, 9));
        const int32_t parent = IdOf(*table, 10);
        // A negative id means no parent. The parent's row may come later in the table, so its
        // entry is made now and filled when that row is read.
        d->Parent = parent >= 0 ? MsrBDs.FindOrAdd(parent) : nullptr;
        // Null counts as not enabled, and is tested first so that it is not read as a Boolean.
        d->Enabled = !table->Fields(11).IsNull() && table->Fields(11).AsBoolean();
    }
}

}  // namespace sba
