/*
 * Exercises TStringList as a plain list, a name=value table, a sorted set, an owner of objects and
 * an image of a text file. Most tests build a list with Add or a text setter, then read it back
 * through another view, so parsing and writing are held against each other. Settings such as
 * Delimiter, Duplicates and LineBreak are changed on a filled list and apply from the next call
 * on.
 */
#include "StringList.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace sba {

TEST(StringList, CaseInsensitiveByDefault) {
    TStringList l;
    l.Add("Alpha");
    l.Add("beta");
    EXPECT_FALSE(l.CaseSensitive());
    EXPECT_EQ(l.IndexOf("ALPHA"), 0);
    EXPECT_EQ(l.IndexOf("gamma"), -1);
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOf("ALPHA"), -1);
    EXPECT_EQ(l.IndexOf("Alpha"), 0);
}

TEST(StringList, NameValuePairs) {
    TStringList l;
    l.Add("Key=Value");
    // The first '=' splits, so the value here is "1=2".
    l.Add("Other=1=2");
    l.Add("NoPair");
    EXPECT_EQ(l.Values("key"), "Value");
    EXPECT_EQ(l.Values("other"), "1=2");
    EXPECT_EQ(l.Values("missing"), "");
    EXPECT_EQ(l.Names(0), "Key");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(1), "1=2");
    EXPECT_EQ(l.IndexOfName("OTHER"), 1);
    // The name matches without regard to case, but the whole entry is rewritten in the caller's
    // spelling: "Key=Value" becomes "key=New".
    l.SetValue("key", "New");
    EXPECT_EQ(l[0], "key=New");
    l.SetValue("Added", "x");
    EXPECT_EQ(l.Count(), 4);
    // An empty value deletes the entry, taking the count from 4 back to 3.
    l.SetValue("Added", "");
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.IndexOfName("Added"), -1);
}

TEST(StringList, CommaTextQuoting) {
    // A lone empty item needs quotes, or its text would equal that of an empty list; between
    // commas it can stay bare.
    struct Case { std::vector<std::string> items; std::string text; } cases[] = {
        {{"a", "b", "c"}, "a,b,c"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y", "q\"uote"}, "\"x,y\",\"q\"\"uote\""},
        {{""}, "\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{}, ""},
        {{"tab\there", "\x01"}, "\"tab\there\",\"\x01\""},
        {{std::string("nul\0in", 6), "!"}, std::string("nul\0in,!", 8)},
    };
    for (const auto& c : cases) {
        TStringList l;
        for (const auto& s : c.items) l.Add(s);
        EXPECT_EQ(l.CommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(back.Items(), c.items) << c.text;
    }
    TStringList l;
    // Outside quotes, spaces separate just as commas do, a closing quote ends its item, and a
    // trailing comma adds an empty one.
    l.SetCommaText("one two, three ,\"four five\"x,");
    std::vector<std::string> expect{"one", "two", "three", "four five", "x", ""};
    EXPECT_EQ(l.Items(), expect);
    l.SetCommaText("\"unterminated");
    EXPECT_EQ(l.Items(), std::vector<std::string>{"unterminated"});
}

TEST(StringList, DelimitedTextStrict) {
    TStringList l;
    l.Delimiter = ';';
    l.StrictDelimiter = true;
    l.SetDelimitedText("a b;c;;d ");
    std::vector<std::string> expect{"a b", "c", "", "d "};
    EXPECT_EQ(l.Items(), expect);
    EXPECT_EQ(l.DelimitedText(), "a b;c;;d ");
    // The same items now need quotes around their spaces.
    l.StrictDelimiter = false;
    EXPECT_EQ(l.DelimitedText(), "\"a b\";c;;\"d \"");
    l.QuoteChar = '\'';
    l.Clear();
    l.Add("it's");
    EXPECT_EQ(l.DelimitedText(), "'it''s'");
}

TEST(StringList, SortedAndDuplicates) {
    TStringList l;
    l.SetSorted(true);
    EXPECT_EQ(l.Add("pear"), 0);
    EXPECT_EQ(l.Add("Apple"), 0);
    EXPECT_EQ(l.Add("banana"), 1);
    EXPECT_EQ(l.Add("APPLE"), 0);  // dupIgnore answers the existing entry
    EXPECT_EQ(l.Count(), 3);
    int idx;
    EXPECT_TRUE(l.Find("BANANA", idx));
    EXPECT_EQ(idx, 1);
    // A miss still sets the index, to where the item would go: after Apple and banana, so 2.
    EXPECT_FALSE(l.Find("cherry", idx));
    EXPECT_EQ(idx, 2);
    // A caller's position could break the order, so a sorted list refuses it.
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
    l.Duplicates = TDuplicates::dupError;
    EXPECT_THROW(l.Add("pear"), EStringListError);
    l.Duplicates = TDuplicates::dupAccept;
    l.Add("pear");
    EXPECT_EQ(l.Count(), 4);
    TStringList u;
    u.Add("c");
    u.Add("B");
    u.Add("a");
    u.Sort();
    EXPECT_EQ(u.CommaText(), "a,B,c");
}

TEST(StringList, IndexErrorsAndObjects) {
    TStringList l;
    EXPECT_THROW(l[0], EStringListError);
    EXPECT_THROW(l.Delete(0), EStringListError);
    // Static, so the lambda can count without a capture; the reset covers repeated runs in one
    // process.
    static int freed = 0;
    freed = 0;
    {
        TStringList owner;
        owner.SetOwnsObjects([](void* p) { ++freed; delete static_cast<int*>(p); });
        owner.AddObject("a", new int(1));
        owner.AddObject("b", new int(2));
        owner.AddObject("c", new int(3));
        EXPECT_EQ(*static_cast<int*>(owner.Objects(1)), 2);
        owner.Delete(0);
        EXPECT_EQ(freed, 1);
        TStringList copy(owner);  // shares, never frees
        EXPECT_EQ(copy.Count(), 2);
    }
    // One from Delete and two from the owner's destructor; the copy, destroyed first, adds none.
    EXPECT_EQ(freed, 3);
}

TEST(StringList, TextAndFiles) {
    TStringList l;
    // CR LF, LF and a lone CR each end a line, and the final break adds no empty item.
    l.SetText("a\r\nb\n\nc\rd\n");
    std::vector<std::string> expect{"a", "b", "", "c", "d"};
    EXPECT_EQ(l.Items(), expect);
    EXPECT_EQ(l.Text(), "a\nb\n\nc\nd\n");
    test::TempDir dir;
    l.LineBreak = "\r\n";
    l.SaveToFile(dir.file("x.txt"));
    EXPECT_EQ(test::ReadWholeFile(dir.file("x.txt")), "a\r\nb\r\n\r\nc\r\nd\r\n");
    TStringList r;
    r.LoadFromFile(dir.file("x.txt"));
    EXPECT_EQ(r.Items(), expect);
    EXPECT_THROW(r.LoadFromFile(dir.file("missing.txt")), EInOutError);
    EXPECT_THROW(r.SaveToFile(dir.file("no/such/dir/x.txt")), EInOutError);
}

}  // namespace sba
