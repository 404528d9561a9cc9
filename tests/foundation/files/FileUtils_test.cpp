/*
 * Runs the file helpers against real folders and checks both the answer and what is left on disk.
 * Tests that need files build a small tree in a TempDir, call a helper and compare the outcome
 * through Tree, Items or ReadWholeFile. The host's folders, the registry file and the log settings
 * are steered by environment variables, so a ScopedEnv has to stand before the call that reads it.
 * OSName, ResultSize, the working directory and the log settings belong to the whole process, so a
 * change made in one test can reach the next.
 */
#include "FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "FileSystem.h"
#include "Registry.h"
#include "SbaOsConstants.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextUtils.h"

namespace fs = std::filesystem;
using sba::test::ReadWholeFile;
using sba::test::ScopedEnv;
using sba::test::TempDir;

namespace sba {
namespace {

std::vector<std::string> Items(const TStringList& l) { return {l.begin(), l.end()}; }

// Lists everything below a folder as sorted relative paths. The iterator promises no order, hence
// the sort, which goes by bytes and puts "Run2.mdb" before "notes.txt". Links to folders are
// listed but not entered. A folder that does not exist gives the same empty result as an empty
// one.
std::vector<std::string> Tree(const TempDir& t, const std::string& sub = "") {
    std::vector<std::string> r;
    fs::path root = t.path() / sub;
    if (!fs::exists(root)) return r;
    for (const auto& e : fs::recursive_directory_iterator(root)) r.push_back(e.path().lexically_relative(root).string());
    std::sort(r.begin(), r.end());
    return r;
}

TEST(FileUtils, EndsWithBackslash) {
    struct Case { const char* path; bool ends; };
    const Case cases[] = {{"a/", true}, {"c:\\dir\\", true}, {"a", false}, {"", false}, {"/", true},
                          {"dir\xC3\xA9", false}, {"\xC3\xA9/", true}};
    for (const auto& c : cases) EXPECT_EQ(EndsWithBackslash(c.path), c.ends) << c.path;
}

TEST(FileUtils, FoldersOfTheHost) {
    ScopedEnv home("SBA_HOME", "/opt/sba/bin");
    ScopedEnv tmp("TMPDIR", "/var/tmp/x");
    EXPECT_EQ(GetExePath(), "/opt/sba/bin/");
    EXPECT_EQ(GetHtmlPath(), "/opt/sba/bin/html/");
    EXPECT_EQ(GetSiblingDatPath(), "/opt/sba/dat/");
    EXPECT_EQ(GetTempDir(), "/var/tmp/x/");
    ScopedEnv win("SBA_WINDOWS_DIR", "/etc/sbawin");
    EXPECT_EQ(GetWindowsDir(true), "/etc/sbawin/");
    EXPECT_EQ(GetWindowsDir(false), "/etc/sbawin/");
}

TEST(FileUtils, UniqueNamesOnTheOlderPlatformComeFromTheCounter) {
    TempDir t;
    ScopedEnv registry("SBA_REGISTRY_FILE", t.file("registry.ini"));
    // OSName is a global that picks the source of unique names, so its value is kept here and put
    // back at the end.
    std::string saved = OSName;
    OSName = OSNameWin9x;
    EXPECT_EQ(GetUniqueName("a"), "1");
    // The fresh registry file starts the counter at 1, which the call above used up, so this name
    // gets 2. The folder comes without a trailing separator and one is put in.
    EXPECT_EQ(MakeUniqueFileName(t.str(), "X"), t.file("X2"));
    // A counter that is no number fails the operations that need a unique name, without raising.
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(SbaUniqIdKey, true));
        reg.WriteString("UniqId", "x");
    }
    EXPECT_THROW(GetUniqueName(), EConvertError);
    // Both this check and the overwrite need a unique name for a scratch file. They turn the
    // conversion error into false, whereas GetUniqueName lets it out, and the target must keep its
    // old content.
    EXPECT_FALSE(IsFolderWritable(t.file("f")));
    std::string f = t.write("f", "content");
    EXPECT_FALSE(OverwriteThroughTemp(f));
    EXPECT_EQ(ReadWholeFile(f), "content");
    OSName = saved;
}

TEST(FileUtils, UniqueNames) {
    std::string a = GetUniqueName("x"), b = GetUniqueName("x");
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsAllDigits(a));
    EXPECT_FALSE(a.empty());
    std::string p = MakeUniqueFileName("/tmp/dir", "XAX");
    EXPECT_TRUE(StartsWith(p, "/tmp/dir/XAX"));
    // "/tmp/dir/XAX" has 12 characters, so what follows from index 12 is the unique number alone.
    EXPECT_TRUE(IsAllDigits(p.substr(12)));
    EXPECT_TRUE(StartsWith(MakeUniqueFileName("/tmp/", "tmp"), "/tmp/tmp"));
    EXPECT_TRUE(IsAllDigits(MakeUniqueFileName("", "").c_str()));
}

TEST(FileUtils, CreateDirPath) {
    TempDir t;
    EXPECT_TRUE(CreateDirPath(t.file("a/b/c")));
    EXPECT_TRUE(DirectoryExists(t.file("a/b/c")));
    EXPECT_TRUE(CreateDirPath(t.file("a/b/c/")));
    EXPECT_FALSE(CreateDirPath(""));
    EXPECT_FALSE(CreateDirPath(t.file("c:x:y")));
    EXPECT_FALSE(DirectoryExists(t.file("c:x:y")));
    t.write("f", "");
    EXPECT_FALSE(CreateDirPath(t.file("f/g")));
}

TEST(FileUtils, Checks) {
    TempDir t;
    std::string f = t.write("f.txt", "x");
    EXPECT_FALSE(IsFileInUse(f));
    EXPECT_FALSE(IsFileInUse(t.file("missing")));
    FileSetAttr(f, faReadOnly);
    EXPECT_TRUE(IsFileInUse(f));

    // The part after the last separator is taken as a file name and need not exist; the folder
    // before it is what gets tested. A path ending in a separator tests that folder itself.
    EXPECT_TRUE(IsFolderWritable(t.file("any.name")));
    EXPECT_TRUE(IsFolderWritable(t.str() + "/"));
    EXPECT_EQ(Tree(t), (std::vector<std::string>{"f.txt"}));  // the test file is gone again
    EXPECT_FALSE(IsFolderWritable(t.file("missing/x")));
    EXPECT_FALSE(IsFolderWritable(""));
}

TEST(FileUtils, DirHasFileWithExt) {
    TempDir t;
    t.write("a.html", "");
    t.write("sub/b.htm", "");
    t.write("dir.htm/c.HTM", "");
    // Nothing matches at this level: "*.htm" does not stretch to a.html, and dir.htm is a folder,
    // not a file.
    EXPECT_FALSE(DirHasFileWithExt(t.str(), "*.htm", false));
    EXPECT_TRUE(DirHasFileWithExt(t.str(), "*.htm", true));  // through the folder that matches
    EXPECT_TRUE(DirHasFileWithExt(t.str(), "*.html", false));
    EXPECT_FALSE(DirHasFileWithExt(t.file("sub"), "*.txt", true));
    EXPECT_TRUE(DirHasFileWithExt(t.file("sub/"), "*.htm", false));
    EXPECT_FALSE(DirHasFileWithExt(t.file("missing"), "*.htm", true));
}

TEST(FileUtils, ListFilesByExt) {
    TempDir t;
    t.write("a.htm", "");
    t.write("b.html", "");
    t.write("C.HTM", "");
    fs::create_directory(t.path() / "d.htm");
    struct Case { const char* pattern; bool exact; std::vector<std::string> names; };
    // With exact set, the extension has to equal the pattern's, ignoring case, so "*.ht*" then
    // finds nothing. The order is compared too: C.HTM comes last, where a sort by bytes would put
    // it first.
    const Case cases[] = {
        {"*.htm", true, {"a.htm", "C.HTM"}},
        {"*.ht*", false, {"a.htm", "b.html", "C.HTM"}},
        {"*.ht*", true, {}},
        {"*.txt", false, {}},
        // A pattern that leads out of the folder lists nothing.
        {"../victim/*.htm", false, {}},
        {"d.htm/*", false, {}},
        {"/etc/*", false, {}},
    };
    t.write("victim/v.htm", "");
    t.write("d.htm/inside.htm", "");
    TStringList outside;
    // Seen from d.htm this pattern would reach the existing victim/v.htm, so the empty list comes
    // from the refusal and not from a lack of matches.
    ListFilesByExt(t.file("d.htm"), "../victim/*.htm", outside, false);
    EXPECT_EQ(outside.Count(), 0);
    for (const auto& c : cases) {
        TStringList l;
        ListFilesByExt(t.str(), c.pattern, l, c.exact);
        std::vector<std::string> expected;
        for (const auto& n : c.names) expected.push_back(t.file(n));
        EXPECT_EQ(Items(l), expected) << c.pattern;
    }
    TStringList l;
    l.Add("kept");
    ListFilesByExt(t.file("missing"), "*.htm", l, true);
    EXPECT_EQ(Items(l), (std::vector<std::string>{"kept"}));
}

TEST(FileUtils, ListRawEventFiles) {
    TempDir t;
    // The names cover the selection rules: a.eve gives way to its compressed twin a.eve.gzl,
    // _T_REP.EVE is left out, .eve and .gzl match in either case, and of the subfolders sbl_bd and
    // J2EE_BD are searched but other is not.
    for (const char* f : {"a.eve", "a.eve.gzl", "_T_REP.EVE", "b.EVE", "c.txt", "d.gz", "sbl_bd/x.eve",
                          "J2EE_BD/y.GZL", "J2EE_BD/y", "other/z.eve"})
        t.write(std::string("res/") + f, "");
    fs::create_directory(t.path() / "res/folder.eve");
    TStringList files;
    ListRawEventFiles(t.file("res"), files);
    std::string res = t.file("res/");
    EXPECT_EQ(Items(files), (std::vector<std::string>{res + "a.eve.gzl", res + "b.EVE", res + "sbl_bd/x.eve",
                                                      res + "J2EE_BD/y.GZL"}));
    for (const std::string& bad : {std::string(), t.file("missing"), t.file("res/a.eve")}) {
        TStringList none;
        ListRawEventFiles(bad, none);
        EXPECT_EQ(none.Count(), 0) << bad;
    }
}

TEST(FileUtils, CopyDirRenamingDB) {
    TempDir t;
    t.write("src/x.mdb", "db");
    t.write("src/y.MDB", "other");
    t.write("src/s.sba", "sba");
    t.write("src/notes.txt", "notes");
    t.write("src/sub/z.mdb", "subdb");
    std::string ro = t.write("src/ro.dat", "ro");
    FileSetAttr(ro, faReadOnly);
    fs::create_directory(t.path() / "dst");
    fs::create_symlink("/etc", t.path() / "src/etclink");
    ASSERT_TRUE(CopyDirRenamingDB(t.file("src/"), t.file("dst/"), "Run2", true));
    // x.mdb and s.sba take the new name with their own extension, and z.mdb in the subfolder does
    // too. Case counts, so y.MDB keeps its name. The link is skipped without making the copy fail.
    EXPECT_EQ(Tree(t, "dst"), (std::vector<std::string>{"Run2.mdb", "Run2.sba", "notes.txt", "ro.dat", "sub",
                                                        "sub/Run2.mdb", "y.MDB"}));
    EXPECT_EQ(ReadWholeFile(t.file("dst/Run2.mdb")), "db");
    EXPECT_EQ(ReadWholeFile(t.file("dst/sub/Run2.mdb")), "subdb");
    EXPECT_EQ(FileGetAttr(t.file("dst/ro.dat")), faArchive);  // the copy is writable

    // The last argument decides about targets that exist: true makes the copy fail, false
    // overwrites them.
    EXPECT_FALSE(CopyDirRenamingDB(t.file("src/"), t.file("dst/"), "Run2", true));  // targets exist
    EXPECT_TRUE(CopyDirRenamingDB(t.file("src/"), t.file("dst/"), "Run2", false));
    // A source that does not exist counts as nothing to copy and succeeds, but an empty source or
    // target name is an error.
    EXPECT_TRUE(CopyDirRenamingDB(t.file("missing/"), t.file("dst/"), "Run2", true));
    EXPECT_FALSE(CopyDirRenamingDB("", t.file("dst/"), "Run2", true));
    EXPECT_FALSE(CopyDirRenamingDB(t.file("src/"), "", "Run2", true));

    // Never into its own tree.
    EXPECT_FALSE(CopyDirRenamingDB(t.file("src/"), t.file("src/sub/"), "Run2", false));
    EXPECT_FALSE(CopyDirRenamingDB(t.file("src"), t.file("src"), "Run2", false));
    EXPECT_FALSE(fs::exists(t.path() / "src/sub/sub"));

    fs::create_directory(t.path() / "dst2");
    // The new name becomes part of a path: dst2/../escaped.mdb would land beside dst2, so a name
    // with a separator is refused.
    EXPECT_FALSE(CopyDirRenamingDB(t.file("src/"), t.file("dst2/"), "../escaped", false));
    EXPECT_FALSE(fs::exists(t.path() / "escaped.mdb"));

    // Links standing in the destination are refused, never written through.
    t.write("outside/keep.txt", "outside");
    // Each round starts with an empty dst3 and plants one link where the copy has to write: a
    // folder link for the subfolder, a file link for the renamed database and one for a file that
    // keeps its name. remove_all deletes the previous link, not its target.
    for (const std::string entry : {"sub", "Run2.mdb", "notes.txt"}) {
        fs::remove_all(t.path() / "dst3");
        fs::create_directory(t.path() / "dst3");
        fs::create_symlink(t.path() / (entry == "sub" ? "outside" : "outside/keep.txt"), t.path() / "dst3" / entry);
        EXPECT_FALSE(CopyDirRenamingDB(t.file("src/"), t.file("dst3/"), "Run2", false)) << entry;
        EXPECT_EQ(Tree(t, "outside"), std::vector<std::string>{"keep.txt"}) << entry;
        EXPECT_EQ(ReadWholeFile(t.file("outside/keep.txt")), "outside") << entry;
    }
}

TEST(FileUtils, CopyFileClearAttrAndList) {
    TempDir t;
    std::string ro = t.write("src/a.txt", "a");
    FileSetAttr(ro, faReadOnly);
    t.write("src/b.txt", "b");
    fs::create_directory(t.path() / "dst");
    // The source's read-only attribute is dropped on the copy. As the last argument is true, the
    // same call fails the second time, when the target exists.
    EXPECT_TRUE(CopyFileClearAttr(ro, t.file("dst/a.txt"), true));
    EXPECT_EQ(FileGetAttr(t.file("dst/a.txt")), faArchive);
    EXPECT_FALSE(CopyFileClearAttr(ro, t.file("dst/a.txt"), true));
    EXPECT_FALSE(CopyFileClearAttr(t.file("src/missing"), t.file("dst/m.txt"), false));

    t.write("secret.txt", "secret");
    TStringList names;
    fs::create_symlink(t.file("secret.txt"), t.path() / "src/link.txt");
    for (const char* n : {"b.txt", "missing.txt", "../secret.txt", "sub/b.txt", "", "link.txt"}) names.Add(n);
    // Names that cannot be copied are passed over without failing the call. Of the six, b.txt is
    // copied; the absent file, the two names with a separator, the empty name and the link are
    // skipped. a.txt stems from the copy above.
    EXPECT_TRUE(CopyFileList(names, t.file("src"), t.file("dst")));
    EXPECT_EQ(Tree(t, "dst"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(FileUtils, DeleteDirContentsAndDirectory) {
    TempDir outside;
    outside.write("keep/k.txt", "k");
    TempDir t;
    t.write("d/a.txt", "a");
    std::string ro = t.write("d/ro.txt", "r");
    FileSetAttr(ro, faReadOnly);
    t.write("d/sub/b.txt", "b");
    fs::create_symlink(outside.path() / "keep", t.path() / "d/link");

    // Without recursion files and links go, read-only files included, while subfolders stay with
    // their content.
    DeleteDirContents(t.file("d"), false);
    EXPECT_EQ(Tree(t, "d"), (std::vector<std::string>{"sub", "sub/b.txt"}));  // the link went, not its target
    EXPECT_EQ(ReadWholeFile(outside.file("keep/k.txt")), "k");
    DeleteDirContents(t.file("d/"), true);
    EXPECT_EQ(Tree(t, "d"), std::vector<std::string>{});
    EXPECT_EQ(ReadWholeFile(outside.file("keep/k.txt")), "k");

    t.write("e/sub/c.txt", "c");
    EXPECT_FALSE(DeleteDirectory(t.file("e"), false));  // the subfolder stays, so does the folder
    EXPECT_TRUE(DeleteDirectory(t.file("e/"), true));
    EXPECT_FALSE(fs::exists(t.path() / "e"));
    EXPECT_FALSE(DeleteDirectory(t.file("missing"), true));
    EXPECT_FALSE(DeleteDirectory("", true));

    // An empty folder name never means the current folder.
    std::string cwd = fs::current_path().string();
    // The working directory belongs to the process. It is moved to where a wrong deletion would
    // take here.txt, and moved back before the temporary folder is removed.
    ASSERT_EQ(chdir(t.str().c_str()), 0);
    t.write("here.txt", "h");
    DeleteDirContents("", true);
    EXPECT_TRUE(fs::exists(t.path() / "here.txt"));
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

TEST(FileUtils, PrepareFileForWriteAndOverwrite) {
    TempDir t;
    // The temporary folder is placed inside the test's own, so that Tree can show a scratch file
    // left behind.
    ScopedEnv tmp("TMPDIR", t.file("tmp"));
    fs::create_directory(t.path() / "tmp");
    std::string f = t.write("f.txt", "content");
    EXPECT_TRUE(PrepareFileForWrite(f));
    EXPECT_FALSE(fs::exists(f));
    EXPECT_TRUE(PrepareFileForWrite(f));  // missing is fine
    // A folder, or a link to one, in the file's place is refused and stays.
    fs::create_directory(t.path() / "folder.txt");
    fs::create_directory_symlink(t.path() / "folder.txt", t.path() / "linkdir.txt");
    EXPECT_FALSE(PrepareFileForWrite(t.file("folder.txt")));
    EXPECT_FALSE(PrepareFileForWrite(t.file("linkdir.txt")));
    EXPECT_TRUE(fs::is_directory(t.path() / "folder.txt"));

    t.write("f.txt", "content");
    // The content is replaced by the single letter D, and the scratch file is gone afterwards, on
    // failure as on success.
    EXPECT_TRUE(OverwriteThroughTemp(f));
    EXPECT_EQ(ReadWholeFile(f), "D");
    EXPECT_EQ(Tree(t, "tmp"), std::vector<std::string>{});
    EXPECT_FALSE(OverwriteThroughTemp(t.file("nodir/f.txt")));
    EXPECT_EQ(Tree(t, "tmp"), std::vector<std::string>{});

    // A read-only file can neither be deleted nor overwritten.
    FileSetAttr(f, faReadOnly);
    EXPECT_FALSE(PrepareFileForWrite(f));
    EXPECT_EQ(ReadWholeFile(f), "D");
}

TEST(FileUtils, DeleteResultGraphFiles) {
    TempDir t;
    // No files are made for graph 3. The deletion counts upwards and ends at that gap, so graphs 4
    // and 10 survive the call for 1 to 10.
    for (int g : {1, 2, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}) {
        t.write("Result0_Graph" + std::to_string(g) + ".png", "");
        t.write("Result0_Graph" + std::to_string(g) + "_data.txt", "");
    }
    t.write("Result0_Graph1", "");
    t.write("Result1_Graph1.png", "");
    DeleteResultGraphFiles(t.str(), 1, 10);
    std::vector<std::string> left = Tree(t);
    // 15 graphs with two files each and two extra names make 32. Gone are the two files of graph
    // 1, the bare name Result0_Graph1 and the two files of graph 2, so 27 remain.
    EXPECT_EQ(left.size(), 27u);
    for (const auto& name : left) {
        EXPECT_FALSE(StartsWith(name, "Result0_Graph1.") || StartsWith(name, "Result0_Graph1_")) << name;
        EXPECT_FALSE(StartsWith(name, "Result0_Graph2.") || StartsWith(name, "Result0_Graph2_")) << name;
    }
    EXPECT_TRUE(fs::exists(t.path() / "Result0_Graph4.png"));
    EXPECT_TRUE(fs::exists(t.path() / "Result0_Graph10.png"));
    EXPECT_TRUE(fs::exists(t.path() / "Result0_Graph19_data.txt"));
    EXPECT_TRUE(fs::exists(t.path() / "Result1_Graph1.png"));

    // Both ends belong to the range: 10 and 20 are deleted, 21 stays.
    DeleteResultGraphFiles(t.str(), 10, 20);
    EXPECT_EQ(Tree(t), (std::vector<std::string>{"Result0_Graph21.png", "Result0_Graph21_data.txt",
                                                 "Result0_Graph4.png", "Result0_Graph4_data.txt",
                                                 "Result1_Graph1.png"}));
    DeleteResultGraphFiles(t.file("missing"), 1, 3);
}

TEST(FileUtils, ReadFileTail) {
    TempDir t;
    std::string f = t.write("f.sbr", "0123456789");
    struct Case { int count; const char* before; const char* after; };
    // A count up to the file's size takes that many last bytes: 4 of 10 gives "6789". One beyond
    // the size leaves the caller's text as it was and still returns true, and zero or a negative
    // count empties it.
    const Case cases[] = {{4, "old", "6789"}, {10, "old", "0123456789"}, {11, "old", "old"}, {0, "old", ""},
                          {-5, "old", ""}};
    for (const auto& c : cases) {
        std::string text = c.before;
        EXPECT_TRUE(ReadFileTail(f, text, c.count));
        EXPECT_EQ(text, c.after) << c.count;
    }
    // The marks at 100 and 199 lie outside the last 300 bytes, which begin at 500 - 300 = 200, so
    // one byte too many would bring in the c. The request of 1000 is cut to 300 before it is
    // compared with the size; otherwise it would exceed 500 and leave the text unchanged.
    std::string big(500, 'a');
    big.replace(100, 1, "b");
    big.replace(199, 1, "c");
    std::string g = t.write("g.sbr", big);
    std::string text;
    EXPECT_TRUE(ReadFileTail(g, text, 1000));  // clamped to 300
    EXPECT_EQ(text, big.substr(200));
    // The length is given because the literal holds a zero byte. The result ends before that byte
    // although five were asked for.
    std::string z = t.write("z.sbr", std::string("ab\0cd", 5));
    EXPECT_TRUE(ReadFileTail(z, text, 5));
    EXPECT_EQ(text, "ab");
    EXPECT_THROW(ReadFileTail(t.file("missing"), text, 4), EInOutError);
    EXPECT_THROW(ReadFileTail("", text, 4), EInOutError);
    EXPECT_THROW(ReadFileTail(t.str(), text, 4), EInOutError);  // a folder
    try {
        ReadFileTail(t.file("missing.sbr"), text, 4);
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + t.file("missing.sbr") + "\". No such file or directory");
    }
}

TEST(FileUtils, DataDirectoryReaders) {
    TempDir t;
    ScopedEnv registry("SBA_REGISTRY_FILE", t.file("registry.ini"));
    // Sets the data folder through the registry, where the readers look it up. ASSERT_TRUE leaves
    // by a plain return, so the lambda has to return void, and a failure ends the lambda, not the
    // test.
    auto setDataPath = [](const std::string& path) {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(SbaRegKey, true));
        reg.WriteString("DataPath", path);
    };
    setDataPath(t.str());
    // Lines with a meta, title or link tag are kept just as they stand. Case and blanks inside the
    // tag do not matter, and the paragraph line is dropped.
    t.write("META.txt",
            "<meta name=\"x\">\r\n<TITLE>Report</TITLE>\r\n<link rev=\"made\">\r\n<p>other\r\n < title > x\r\n"
            "<META  NAME=y>\r\n");
    TStringList lines;
    ReadMetaLines(lines, false);
    EXPECT_EQ(Items(lines), (std::vector<std::string>{"<meta name=\"x\">", "<TITLE>Report</TITLE>",
                                                      "<link rev=\"made\">", " < title > x", "<META  NAME=y>"}));
    TStringList noTitle;
    ReadMetaLines(noTitle, true);
    EXPECT_EQ(Items(noTitle), (std::vector<std::string>{"<meta name=\"x\">", "<link rev=\"made\">", "<META  NAME=y>"}));

    t.write("Trans.def", "[BasicInfo]\nTitle = Average Response Time\n");
    t.write("NoTitle.def", "[Other]\nTitle=x\n");
    fs::create_directory(t.path() / "sub");
    t.write("sub/In.def", "[BasicInfo]\nTitle=Inner\n");
    EXPECT_EQ(GetGraphTitle("Trans"), "Average Response Time");
    EXPECT_EQ(GetGraphTitle("NoTitle"), "");
    EXPECT_EQ(GetGraphTitle("Missing"), "");
    // sub/In.def exists with a title, and the next path leads out and back to Trans.def. Both give
    // an empty title because a name with a separator is refused, not because a file is lacking.
    EXPECT_EQ(GetGraphTitle("sub/In"), "");
    EXPECT_EQ(GetGraphTitle("../" + t.path().filename().string() + "/Trans"), "");
    EXPECT_EQ(GetGraphTitle(""), "");

    setDataPath(t.file("missing"));
    TStringList empty;
    ReadMetaLines(empty, false);
    EXPECT_EQ(empty.Count(), 0);
}

TEST(FileUtils, GetResultSize) {
    TempDir t;
    t.write("r/a.gzl", std::string(100, 'x'));
    t.write("r/b.EVE", std::string(1000, 'x'));
    t.write("r/c.eve", std::string(10, 'x'));
    t.write("r/d.sbr", std::string(1, 'x'));
    t.write("r/e.txt", std::string(2, 'x'));
    t.write("r/f.dat", std::string(3, 'x'));
    t.write("r/g.bin", std::string(1000, 'x'));
    t.write("r/sub/h.dat", std::string(4, 'x'));
    t.write("r/sum_data/i.dat", std::string(1000, 'x'));
    t.write("r/Log/j.txt", std::string(1000, 'x'));
    fs::create_directory_symlink(t.path() / "r/sum_data", t.path() / "r/link");
    // The function adds to the caller's value, so the 5 must show in the sum. a.gzl counts
    // threefold, 3 * 100 = 300. The 1000-byte files stay out: b.EVE for its upper-case extension,
    // g.bin for its type, the others for their folder, and the link is not followed. The total is
    // 325.
    int64_t size = 5;
    GetResultSize(t.file("r"), size);
    EXPECT_EQ(size, 5 + 300 + 10 + 1 + 2 + 3 + 4);
    int64_t none = 0;
    GetResultSize(t.file("missing"), none);
    GetResultSize("", none);
    EXPECT_EQ(none, 0);
}

TEST(FileUtils, CheckDiskSpace) {
    TempDir t;
    t.write("r/a.eve", std::string(100, 'x'));
    int64_t missing = -7;
    // -1 marks the size as not known yet, so the first call walks the folder and stores 100 here
    // and in ResultSize. With enough space the result is 0 and missing is not written.
    int64_t cache = -1;
    ResultSize = 0;
    EXPECT_EQ(CheckDiskSpace(t.file("r"), t.str(), missing, cache, 1), 0);
    EXPECT_EQ(cache, 100);
    EXPECT_EQ(ResultSize, 100);
    EXPECT_EQ(missing, -7);

    // The cached size is used without walking the folder again.
    t.write("r/b.eve", std::string(1000, 'x'));
    EXPECT_EQ(CheckDiskSpace(t.file("r"), t.str(), missing, cache, 1), 0);
    EXPECT_EQ(ResultSize, 100);

    // Drive letters name drives this platform does not know: no free space, either case.
    struct Case { int64_t size; int32_t divisor; const char* target; int result; int64_t missing; };
    // The need is size / divisor * 3.75, rounded: 12 / 5 gives 9. An unknown drive has -1 free, so
    // for 100 bytes the shortfall is 375 - (-1) = 376. Result 2 means too little space. Result 1
    // stands for a network, relative or empty target; the shortfall then keeps its starting value
    // of -1.
    const Case cases[] = {
        {100, 1, "c:\\data", 2, 376},   // 375 needed, -1 free
        {100, 1, "C:\\data", 2, 376},
        {3, 2, "d:\\", 2, 7},           // 5.625 -> 6
        {4, 2, "d:\\", 2, 9},           // 7.5 -> 8 (halves to even)
        {12, 5, "d:\\", 2, 10},         // 9
        {2, 0, "d:\\", 2, 9},           // divisor 0 counts as 1: 7.5 -> 8
        {2, -3, "d:\\", 2, 9},
        {0, 1, "d:\\", 2, 1},
        {100, 1, "\\\\server\\share\\dir", 1, -1},
        {100, 1, "//server/share/dir", 1, -1},
        {100, 1, "relative/dir", 1, -1},
        {100, 1, "", 1, -1},
        {100, 1, "c:relative", 1, -1},
    };
    for (const auto& c : cases) {
        int64_t m = -1;
        int64_t sc = c.size;
        EXPECT_EQ(CheckDiskSpace(t.file("r"), c.target, m, sc, c.divisor), c.result) << c.target << " " << c.size;
        EXPECT_EQ(m, c.missing) << c.target << " " << c.size;
        EXPECT_EQ(ResultSize, c.size);
    }

    // More than the file system holds.
    int64_t huge = int64_t{1} << 60;
    int64_t m = 0;
    // The target folder does not exist yet, and its free space is still found. The need is 3.75 *
    // 2^60, or 1.875 * 2^61, so the shortfall stays above 2^61 on a disk of ordinary size.
    EXPECT_EQ(CheckDiskSpace(t.file("r"), t.file("not/yet"), m, huge, 1), 2);
    EXPECT_GT(m, (int64_t{1} << 61));
}

TEST(FileUtils, NamesThatLeaveTheirFolderAreLogged) {
    TempDir t;
    ScopedEnv windows("SBA_WINDOWS_DIR", t.file("win"));
    ScopedEnv registry("SBA_REGISTRY_FILE", t.file("registry.ini"));
    std::string log = t.file("settings.log");
    // The ini file has to lie in the folder named by the variable before LoadLogSettings runs,
    // since that call reads it.
    t.write("win/RORudozaro80.ini", "[Log]\nEnabled=1\nFileName=" + log + "\nLogMsgs=wrn\n");
    LoadLogSettings();
    t.write("src/x.mdb", "db");
    fs::create_directory(t.path() / "dst");
    TStringList names;
    names.Add("../x.mdb");
    CopyFileList(names, t.file("src"), t.file("dst"));
    EXPECT_FALSE(CopyDirRenamingDB(t.file("src"), t.file("dst"), "a/b", false));
    EXPECT_EQ(GetGraphTitle(".."), "");
    EXPECT_EQ(ReadWholeFile(log),
              "CopyFileList: not a plain file name: \"../x.mdb\"\r\n"
              "CopyDirRenamingDB: not a plain file name: \"a/b\"\r\n"
              "GetGraphTitle: not a plain file name: \"..\"\r\n");
    // An emptied ini file is loaded so that the settings do not go on naming a log file in a
    // folder about to vanish.
    t.write("win/RORudozaro80.ini", "");
    LoadLogSettings();
}

}  // namespace
}  // namespace sba
