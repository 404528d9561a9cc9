#include "GenRun.h"

#include <gtest/gtest.h>

#include "IniFiles.h"
#include "SysUtils.h"
#include "TestSupport.h"

using namespace sba;
using namespace sba::gen;

TEST(GenRun, SameKnobsGiveTheSameBytesAndAManifestBesideTheFolder) {
    test::TempDir dir;
    const TGenKnobs knobs = KnobsFromArgs({"seed=42", "wan=1", "rendezvous=2"});
    GenerateRun(knobs, dir.file("a"));
    GenerateRun(knobs, dir.file("b") + "/");
    for (const char* name : {"_t_rep.eve", "offl_mon1.def", "net_delay/paths.def", "anpt_timeout/timeouts.def"})
        EXPECT_EQ(test::ReadWholeFile(dir.file("a/") + name), test::ReadWholeFile(dir.file("b/") + name)) << name;

    TMemIniFile manifest(dir.file("a.manifest.ini"));
    EXPECT_EQ(manifest.ReadString("Knobs", "seed", ""), "42");
    const int vusers = knobs.groups * knobs.vusers;
    EXPECT_EQ(manifest.ReadInteger("ControllerEvents", "VuserLoad", -1), vusers);
    EXPECT_EQ(manifest.ReadInteger("ControllerEvents", "VuserEnd", -1), vusers);
    EXPECT_EQ(manifest.ReadInteger("ControllerEvents", "ScenarioStart", -1), 1);
    EXPECT_EQ(manifest.ReadInteger("ControllerEvents", "RendezvousRelease", -1), 2);
    EXPECT_EQ(manifest.ReadInteger("ControllerEvents", "WANEmulationStart", -1), knobs.hosts);
    EXPECT_EQ(manifest.ReadInteger("DataPointDefinitions", "Timeout", -1), knobs.timeouts);
}

TEST(GenRun, BadKnobsAndOutputKindsAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"bogus=1"}, {"groups=0"}, {"generation=8"}, {"vusers=x"}, {"seed=-1"}, {"noequals"}, {"=5"}};
    for (const auto& args : bad) EXPECT_THROW(KnobsFromArgs(args), EConvertError) << args[0];
    test::TempDir dir;
    EXPECT_THROW(GenerateRun(KnobsFromArgs({"outputs=controller,nothing"}), dir.file("r")), EConvertError);
    EXPECT_THROW(GenerateRun(KnobsFromArgs({}), ""), EInOutError);
}
