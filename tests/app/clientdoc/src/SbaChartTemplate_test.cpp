/*
 * Checks how a chart template is read from a graph definition file, saved to an ini and copied to
 * another template. The fixture writes definition files into a temporary folder, where the
 * BasicInfo section carries the name, type and descriptive fields and Graph Definitions carries
 * the display settings. CreateFromFile turns such a file into an object the caller owns and
 * reports bad input as EIniFileException with the path in its message. Saving and copying each
 * carry over a different subset of the fields. The last test covers the defaults of a plain
 * document.
 */
#include "SbaChartTemplate.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "SbaConstants.h"
#include "TestSupport.h"

namespace sba {

class ChartTemplateTest : public ::testing::Test {
protected:
    // A definition file of these lines below the folder.
    std::string Def(const std::string& name, const std::string& text) { return dir.write(name, text); }
    // Each call overwrites the same sub/G.def, so the path in messages and the fallback name G
    // stay fixed. Both sections are written even when their text is empty, which is still a valid
    // definition.
    std::unique_ptr<TSba_ChartTemplate> Read(const std::string& basicInfo, const std::string& graphDefs = "") {
        return TSba_ChartTemplate::CreateFromFile(
            Def("sub/G.def", "[BasicInfo]\n" + basicInfo + "\n[Graph Definitions]\n" + graphDefs + "\n"));
    }
    test::TempDir dir;
};

// BasicInfo alone is enough for loading: this file has no Graph Definitions section, and the
// display settings take their defaults. Without a TemplateName key, the name comes from the file
// name.
TEST_F(ChartTemplateTest, ReadsTheTemplatePartWithDefaults) {
    auto t = TSba_ChartTemplate::CreateFromFile(Def("a/b/Hits per Second.def", "[BasicInfo]\nTitle=Hits\n"));
    EXPECT_EQ(t->TemplateName, "Hits per Second");
    EXPECT_EQ(t->Title, "Hits");
    EXPECT_EQ(t->ChartType, 0);
    EXPECT_EQ(t->HelpContext, 537);
    EXPECT_EQ(t->Description, "");
    EXPECT_EQ(t->EventType, "");
    EXPECT_FALSE(t->View3D);
    EXPECT_EQ(t->Chart3dPercent, 1);
    EXPECT_FALSE(t->IntLegendVisible);
    EXPECT_FALSE(t->DisplayAsStairs);
    EXPECT_EQ(t->ChartFile, "");
    EXPECT_FALSE(t->IsMonitorGraph);
    EXPECT_EQ(t->Filter, nullptr);
    EXPECT_EQ(t->GroupByItems, "");
    EXPECT_FALSE(t->GetSaved());

    t = Read("TemplateName=Mine\nChartType=ExtDepend\nDescription=d\nHelpContext=12\nEventType=e\nEventName=n\n"
             "ChartGroup=grp",
             "DisplayAsStairs=1\nIntLegendVisible=1");
    EXPECT_EQ(t->TemplateName, "Mine");
    EXPECT_EQ(t->GetChartType(), 7);
    std::string text;
    t->GetDescription(text);
    EXPECT_EQ(text, "d");
    t->GetTemplateName(text);
    EXPECT_EQ(text, "Mine");
    EXPECT_EQ(t->HelpContext, 12);
    EXPECT_EQ(t->EventType, "e");
    EXPECT_EQ(t->EventName, "n");
    EXPECT_EQ(t->ChartGroup, "grp");
    EXPECT_TRUE(t->DisplayAsStairs);
    EXPECT_TRUE(t->IntLegendVisible);
}

// The name is what stands between the last separator, of either kind, and the extension. Whatever
// the extension is, it is cut off, but a name without a dot, such as "abc", gives an empty result.
TEST_F(ChartTemplateTest, TemplateNameFromTheFileName) {
    struct Case { const char* file; const char* name; };
    const Case cases[] = {
        {"C:\\dat\\Hits per Second.def", "Hits per Second"}, {"/x/y/G.def", "G"}, {"G.txt", "G"},
        {"abc", ""}, {"a\\b/.def", ""}, {"dir/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TemplateNameOfFile(c.file), c.name) << c.file;
}

// Leaving the key out means Simple, type 0, but a key that is present must match a known name
// exactly. An empty value, another letter case, extra characters or a plain number all raise.
TEST_F(ChartTemplateTest, ChartTypesAreComparedExactly) {
    struct Case { const char* line; int type; };
    const Case cases[] = {{"", 0}, {"ChartType=Simple", 0}, {"ChartType=Schema", 4}, {"ChartType=ExtDepend", 7},
                          {"ChartType=Correlate", 1}, {"ChartType=MultiDisp", 6}};
    for (const auto& c : cases) EXPECT_EQ(Read(c.line)->ChartType, c.type) << c.line;
    for (const char* bad : {"ChartType=simple", "ChartType=", "ChartType=Simple2", "ChartType=8"}) {
        try {
            Read(bad);
            // Reached only if Read did not throw, so a value accepted by mistake fails the test
            // instead of passing silently.
            ADD_FAILURE() << bad;
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.Message(), "Chart Type not set for " + dir.file("sub/G.def")) << bad;
        }
    }
}

TEST_F(ChartTemplateTest, MissingOrMalformedFilesRaise) {
    const std::string missing = dir.file("none.def");
    try {
        TSba_ChartTemplate::CreateFromFile(missing);
        ADD_FAILURE();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Missing graph definition file " + missing);
    }
    // The file exists and parses, but without BasicInfo it is refused with a different message
    // from that of a missing file.
    const std::string noBasic = Def("x.def", "[Graph Definitions]\nView3D=1\n");
    try {
        TSba_ChartTemplate::CreateFromFile(noBasic);
        ADD_FAILURE();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Incorrect format for graph definition file " + noBasic);
    }
    EXPECT_THROW(TSba_ChartTemplate::CreateFromFile(dir.str()), EIniFileException);  // a folder is no file
}

// The stored percentage counts only while View3D is on. With it off the value is 1 even if 35 is
// stored; with it on, a missing value becomes 20.
TEST_F(ChartTemplateTest, ThreeDPercent) {
    EXPECT_EQ(Read("", "View3D=0\nChart3dPercent=35")->Chart3dPercent, 1);
    EXPECT_EQ(Read("", "View3D=1")->Chart3dPercent, 20);
    EXPECT_EQ(Read("", "View3D=1\nChart3dPercent=35")->Chart3dPercent, 35);
    EXPECT_TRUE(Read("", "View3D=1")->View3D);
}

// Only the last part of the stored path is used, with either kind of separator, and it is placed
// in the definition file's folder. So "..\..\w.cfg" becomes w.cfg in sub, and a path cannot lead
// out of that folder. If the last part is empty, "." or "..", the result is an empty string.
TEST_F(ChartTemplateTest, ChartFileStaysInTheDefinitionsFolder) {
    const std::string folder = dir.file("sub/");
    struct Case { const char* stored; std::string file; };
    const Case cases[] = {
        {"C:\\other\\x.cfg", folder + "x.cfg"}, {"/etc/y.cfg", folder + "y.cfg"}, {"z.cfg", folder + "z.cfg"},
        {"..\\..\\w.cfg", folder + "w.cfg"},    {"", ""},                        {"C:\\other\\", ""},
        {"..", ""},                             {"a/..", ""},                     {"x/.", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Read("", std::string("ChartFile=") + c.stored)->ChartFile, c.file) << c.stored;
}

// A monitor graph has the fact table monitor_meter, in any letter case, and an event type other
// than ejb_class, comp_interface or dotnet_class. The event type is compared exactly, so
// "EJB_CLASS" does not exclude the graph.
TEST_F(ChartTemplateTest, MonitorGraphs) {
    struct Case { const char* eventType; const char* table; bool monitor; };
    const Case cases[] = {
        {"", "monitor_meter", true},       {"", "MONITOR_METER", true},     {"ejb_class", "monitor_meter", false},
        {"comp_interface", "Monitor_Meter", false}, {"dotnet_class", "monitor_meter", false},
        {"EJB_CLASS", "monitor_meter", true},       {"", "monitor_meter2", false}, {"", "", false},
    };
    for (const auto& c : cases) {
        auto t = Read(std::string("EventType=") + c.eventType, std::string("MainFactTableName=") + c.table);
        EXPECT_EQ(t->IsMonitorGraph, c.monitor) << c.eventType << " " << c.table;
    }
}

TEST_F(ChartTemplateTest, SaveWritesTheTemplatePart) {
    auto t = Read("TemplateName=T\nChartType=Overlay\nTitle=Ti\nDescription=De\nHelpContext=5\nEventType=E\n"
                  "EventName=N\nChartGroup=C",
                  "View3D=1\nChart3dPercent=30\nIntLegendVisible=1\nDisplayAsStairs=1\nMainFactTableName=monitor_meter");
    t->Filter = std::make_unique<TSba_FilterData>();
    t->GroupByItems = "Host,Script";
    const std::string path = dir.file("out/G.def");
    // The target folder has to be there before the ini is saved into it.
    std::filesystem::create_directories(dir.file("out"));
    {
        // The inner block ends the ini object's life before the file is read, so the comparison
        // sees the finished file.
        TIniFile ini(path);
        t->SaveToIni(ini, true);
    }
    EXPECT_EQ(test::ReadWholeFile(path),
              "[Graph Definitions]\nChartFile=" + dir.file("out/G.cfg") +
                  "\nView3D=1\nIntLegendVisible=1\nChart3dPercent=30\n\n"
                  "[BasicInfo]\nTemplateName=T\nChartType=Overlay\nTitle=Ti\nDescription=De\nHelpContext=5\n"
                  "EventType=E\nEventName=N\nChartGroup=C\n");
    // Read back.
    auto back = TSba_ChartTemplate::CreateFromFile(path);
    EXPECT_EQ(back->ChartFile, dir.file("out/G.cfg"));
    EXPECT_EQ(back->ChartType, 2);
    EXPECT_EQ(back->Chart3dPercent, 30);
    EXPECT_FALSE(back->DisplayAsStairs);
    // The flag is worked out from the fact table name on loading. As that name was not saved, a
    // monitor graph comes back as an ordinary one.
    EXPECT_FALSE(back->IsMonitorGraph);
}

// Copying keeps the monitor flag, which saving loses, but leaves the chart file, the stairs and
// legend settings, the filter and the group-by items at their defaults. The source sets all of
// these except the template's own fields to values that differ from the defaults, so an accidental
// copy would show.
TEST_F(ChartTemplateTest, CopiesTheTemplateFieldsOnly) {
    auto t = Read("TemplateName=T\nChartType=Tile\nTitle=Ti\nDescription=De\nHelpContext=5\nEventType=E\n"
                  "EventName=N\nChartGroup=C",
                  "View3D=1\nChartFile=g.cfg\nIntLegendVisible=1\nDisplayAsStairs=1\nMainFactTableName=monitor_meter");
    t->Filter = std::make_unique<TSba_FilterData>();
    t->GroupByItems = "Host";
    auto copy = TSba_ChartTemplate::CreateCopy(*t);
    EXPECT_EQ(copy->ChartType, 3);
    EXPECT_EQ(copy->Title, "Ti");
    EXPECT_EQ(copy->Description, "De");
    EXPECT_EQ(copy->TemplateName, "T");
    EXPECT_EQ(copy->HelpContext, 5);
    EXPECT_EQ(copy->EventType, "E");
    EXPECT_EQ(copy->EventName, "N");
    EXPECT_TRUE(copy->IsMonitorGraph);
    // The source has View3D on and no stored percentage, so the copied value is the 20 it was
    // given on loading.
    EXPECT_EQ(copy->Chart3dPercent, 20);
    EXPECT_TRUE(copy->View3D);
    EXPECT_EQ(copy->ChartGroup, "C");
    EXPECT_EQ(copy->ChartFile, "");
    EXPECT_FALSE(copy->DisplayAsStairs);
    EXPECT_FALSE(copy->IntLegendVisible);
    EXPECT_EQ(copy->Filter, nullptr);
    EXPECT_EQ(copy->GroupByItems, "");

    // Assign brings an already existing template to the same chart type that CreateCopy gives a
    // new one.
    TSba_ChartTemplate other(5);
    other.Assign(*t);
    EXPECT_EQ(other.ChartType, 3);

    // A destination that is no template stays as it is.
    TSba_Document plain;
    // The flag is set beforehand so that a reset by Assign would be noticed.
    plain.SetSaved(true);
    EXPECT_NO_THROW(plain.Assign(*t));
    EXPECT_TRUE(plain.GetSaved());
    EXPECT_EQ(plain.GetChartType(), NoChartType);
}

TEST(DocumentTest, Defaults) {
    TSba_Document doc;
    EXPECT_EQ(doc.Build(), 0);
    EXPECT_EQ(doc.GetChartData(), nullptr);
    EXPECT_EQ(doc.GetChartType(), 8);
    std::string text = "x";
    doc.GetDescription(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(doc.Notes(), nullptr);
    TStringList lines;
    lines.Add("a");
    lines.Add("b");
    // The document keeps its own lines, and a second call replaces them: after "a", "b" and then
    // "c", only "c" is left.
    doc.SetNotes(lines);
    lines.Clear();
    lines.Add("c");
    doc.SetNotes(lines);
    ASSERT_NE(doc.Notes(), nullptr);
    EXPECT_EQ(doc.Notes()->Items(), std::vector<std::string>{"c"});
    // Passing the document its own notes must not empty them, as clearing the list before copying
    // from it would.
    doc.SetNotes(*doc.Notes());
    EXPECT_EQ(doc.Notes()->Count(), 1);
    ISba_Document& itf = doc;
    itf.SetSaved(true);
    EXPECT_TRUE(itf.GetSaved());
    TMemIniFile ini;
    // A plain document adds nothing to the ini, not even an empty section.
    itf.SaveToIni(ini, false);
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.Count(), 0);
}

}  // namespace sba
