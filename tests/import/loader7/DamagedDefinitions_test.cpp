// Generated runs of the current generation whose user-defined points or network paths definition
// is damaged or emptied: the file is named with the offset of its damage (or as empty), the
// definitions before it stay, and the data points that no set knows are held back with one line
// each instead of being written as points of their own, so that no table holds a row the
// undamaged run lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Loader7Fixture.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// One host file with 12 data points (web, "dp_plain" and the user-defined point in turn) and two
// network paths.
const std::vector<std::string> DefinitionsRun = {
    "generation=7",      "seed=3",            "groups=1",         "vusers=2",          "hosts=1",
    "pauses=0",          "duration=600",      "start=1700000000", "eve_datapoints=12", "eve_traceroutes=2",
    "eve_segments=0",    "eve_errors=0",      "eve_sqlinfo=0",    "eve_transactions=4", "eve_web=0",
    "network=2"};
const char* const DefinitionTables[] = {"Event_meter", "Event_map", "WebEvent_meter", "DataPoint_meter",
                                        "Monitor_meter"};

enum class TDefinitionDamage { Zeroed, Cut, Emptied };

struct TDefinitionCase {
    const char* file;  // in the session folder: the run's "run/..." or the installation's "data/..."
    TDefinitionDamage damage;  // Cut: in the middle of a line
    bool userPointLost;  // the user-defined point's definition is gone with the damage
};

void PrintTo(const TDefinitionCase& c, std::ostream* os) {
    const char* const names[] = {" zeroed", " cut", " emptied"};
    *os << c.file << names[static_cast<int>(c.damage)];
}

const TDefinitionCase DefinitionCases[] = {
    {"data/UserDefinedDP.ini", TDefinitionDamage::Zeroed, true},
    // Cut after the label of the point.
    {"data/UserDefinedDP.ini", TDefinitionDamage::Cut, false},
    {"data/UserDefinedDP.ini", TDefinitionDamage::Emptied, true},
    {"run/net_delay/paths.def", TDefinitionDamage::Zeroed, false},
    {"run/net_delay/paths.def", TDefinitionDamage::Cut, false},
    {"run/net_delay/paths.def", TDefinitionDamage::Emptied, false},
};

class DamagedDefinitions : public test::Loader7Base, public ::testing::WithParamInterface<TDefinitionCase> {};

TEST_P(DamagedDefinitions, TheFileIsNamedAndNoRowIsMadeUp) {
    const TDefinitionCase& c = GetParam();
    const std::string sbr = GenerateRun(DefinitionsRun);
    const std::string path = session_.Dir().file(c.file);
    const auto size = fs::file_size(path);
    switch (c.damage) {
    case TDefinitionDamage::Zeroed: std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, '\0'); break;
    case TDefinitionDamage::Cut: fs::resize_file(path, size / 2 + 3); break;
    case TDefinitionDamage::Emptied: fs::resize_file(path, 0); break;
    }
    TSba_DbLoader7* loader = ImportWithReaders(sbr);
    ASSERT_NE(loader, nullptr);
    const std::string log = Log(*loader);
    ASSERT_EQ(loader->Status(), 0) << log;
    const std::string problem = c.damage == TDefinitionDamage::Emptied ? "is empty." : "is damaged at byte ";
    EXPECT_NE(log.find("File :<" + path + ">: " + problem), std::string::npos) << log;
    for (const char* table : DefinitionTables)
        EXPECT_LE(Rows(table), manifest_.Count("Tables", table)) << table << "\n" << log;
    const auto heldBack = [&](const std::string& name) {
        return test::CountOf(log, "Data Point : " + name + " has no definition while a definition file is damaged");
    };
    EXPECT_EQ(heldBack("dp_plain"), 1) << log;
    EXPECT_EQ(heldBack("user_defined_point"), c.userPointLost ? 1 : 0) << log;
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'DataPoint'"), 0);
    // The web points, which need no definition file, stay.
    EXPECT_EQ(Rows("WebEvent_meter"), manifest_.Count("Tables", "WebEvent_meter"));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedDefinitions, ::testing::ValuesIn(DefinitionCases));

}  // namespace
}  // namespace sba
