/*
 * Checks TStringList: editing by index with bounds errors, object pointers kept beside the
 * strings, case-blind search by default, name=value lines, sorted lists and their rules for
 * duplicates, conversion to and from comma text and line text, and loading and saving files. List
 * errors raise EStringListError, and file failures EFileError.
 */
#include "platform/rtl/StringLists.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/rtl/Files.h"

namespace {

std::vector<std::string> Items(const TStringList& list) { return {list.begin(), list.end()}; }

// Builds the list with Add in the given order. The list is unsorted, so that order is kept.
TStringList ListOf(const std::vector<std::string>& items) {
  TStringList list;
  for (const std::string& s : items) list.Add(s);
  return list;
}

std::string TempPath(const char* name) { return std::string(std::getenv("HOME")) + "/" + name; }

}  // namespace

TEST(StringList, AddInsertDeleteAndBounds) {
  TStringList list;
  int a = 0;
  // Add returns the index of the new item.
  EXPECT_EQ(list.Add("one"), 0);
  EXPECT_EQ(list.AddObject("three", &a), 1);
  list.Insert(1, "two");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"one", "two", "three"}));
  // The object pointer moved with its string when "two" was inserted in front of it.
  EXPECT_EQ(list.Objects(2), &a);
  EXPECT_EQ(list.IndexOfObject(&a), 2);
  list.Delete(0);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"two", "three"}));
  // Reading at Count(), deleting at -1 and inserting beyond Count() all raise.
  EXPECT_THROW(list.Strings(2), EStringListError);
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(3, "x"), EStringListError);
  list.Insert(2, "end");  // inserting at Count() appends
  EXPECT_EQ(list[2], "end");
}

TEST(StringList, IndexOfIgnoresCaseUnlessCaseSensitive) {
  TStringList list = ListOf({"Alpha", "\u00C9T\u00C9"});
  EXPECT_EQ(list.IndexOf("ALPHA"), 0);
  // Case folding covers non-ASCII letters too.
  EXPECT_EQ(list.IndexOf("\u00E9t\u00E9"), 1);
  EXPECT_EQ(list.IndexOf("beta"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("ALPHA"), -1);
  EXPECT_EQ(list.IndexOf("Alpha"), 0);
}

TEST(StringList, NameValue) {
  TStringList list = ListOf({"Port=COM1", "plain line", "Speed=9600", "Empty=", "Eq=a=b"});
  EXPECT_EQ(list.Names(0), "Port");
  // A line without "=" has an empty name and an empty value.
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.ValueFromIndex(1), "");
  // The value is everything after the first "=".
  EXPECT_EQ(list.ValueFromIndex(4), "a=b");
  EXPECT_EQ(list.IndexOfName("SPEED"), 2);
  EXPECT_EQ(list.IndexOfName("plain line"), -1);
  EXPECT_EQ(list.Values("port"), "COM1");
  EXPECT_EQ(list.Values("missing"), "");

  list.SetValue("speed", "19200");  // replaces in place
  // The whole line is rewritten with the name as given, so its spelling changes.
  EXPECT_EQ(list[2], "speed=19200");
  list.SetValue("Parity", "N");  // new line at the end
  EXPECT_EQ(list[5], "Parity=N");
  list.SetValue("PORT", "");  // an empty value deletes the line
  EXPECT_EQ(list.IndexOfName("Port"), -1);
  // There are still five lines: Parity was added and Port removed.
  EXPECT_EQ(list.Count(), 5);
}

TEST(StringList, SortedAddFollowsDuplicates) {
  struct Case {
    TDuplicates duplicates;
    std::vector<std::string> expected;
    int indexOfSecondB;  // what Add("B") returns, -1 when it raises
  };
  const Case cases[] = {
      {dupIgnore, {"a", "b", "c"}, 1},
      {dupAccept, {"a", "b", "B", "c"}, 2},
      {dupError, {"a", "b", "c"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.duplicates));
    TStringList list;
    list.SetDuplicates(c.duplicates);
    list.SetSorted(true);
    list.Add("c");
    list.Add("a");
    list.Add("b");
    // With dupIgnore, Add returns the index of the equal item already there. With dupAccept, the
    // new item goes after it.
    if (c.indexOfSecondB < 0)
      EXPECT_THROW(list.Add("B"), EStringListError);
    else
      EXPECT_EQ(list.Add("B"), c.indexOfSecondB);
    EXPECT_EQ(Items(list), c.expected);
    int index = -1;
    // Find compares without case, so "B" matches "b".
    EXPECT_TRUE(list.Find("B", index));
    EXPECT_EQ(index, 1);  // the first of equal strings
    EXPECT_FALSE(list.Find("bb", index));
    // "bb" sorts after b and B and before c, so the index is that of c, the last item.
    EXPECT_EQ(index, int(c.expected.size()) - 1);  // where "bb" would go
    // A sorted list refuses positional Insert and Put.
    EXPECT_THROW(list.Insert(0, "z"), EStringListError);
    EXPECT_THROW(list.Put(0, "z"), EStringListError);
  }
}

TEST(StringList, SortingKeepsObjectsWithTheirStrings) {
  int x = 0, y = 0, z = 0;
  TStringList list;
  list.AddObject("zulu", &z);
  list.AddObject("X-ray", &x);
  list.AddObject("yankee", &y);
  // Sorting moves each object along with its string.
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"X-ray", "yankee", "zulu"}));
  EXPECT_EQ(list.Objects(0), &x);
  EXPECT_EQ(list.Objects(1), &y);
  EXPECT_EQ(list.Objects(2), &z);
  list.SetCaseSensitive(true);  // upper case sorts first byte-wise
  list.Add("Zebra");
  // Zebra comes before yankee because 'Z' is below 'y' byte-wise.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"X-ray", "Zebra", "yankee", "zulu"}));
  list.Add("m=1");
  // Byte-wise, m sorts between Zebra and yankee.
  EXPECT_EQ(list.IndexOf("m=1"), 2);
  list.SetValue("M", "2");  // on a sorted list the line moves to its new place
  // M=2 now sorts first, since 'M' is below 'X'.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"M=2", "X-ray", "Zebra", "yankee", "zulu"}));
}

TEST(StringList, CommaTextRoundTrip) {
  struct Case {
    std::vector<std::string> items;
    std::string text;
  };
  // An item is quoted when it holds a blank, a comma, a quote or a tab, or when it is the only
  // item and empty, and quotes inside it are doubled. An empty item among others is written as
  // nothing between commas.
  const Case cases[] = {
      {{}, ""},
      {{"a", "b"}, "a,b"},
      {{"a b", "c,d", "say \"hi\""}, "\"a b\",\"c,d\",\"say \"\"hi\"\"\""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{"a", ""}, "a,"},
      {{"", "a"}, ",a"},
      {{"\u00E9t\u00E9", "tab\there"}, "\u00E9t\u00E9,\"tab\there\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListOf(c.items).CommaText(), c.text);
    TStringList back;
    // Parsing the written text must give back exactly the same items.
    back.SetCommaText(c.text);
    EXPECT_EQ(Items(back), c.items) << c.text;
  }
}

TEST(StringList, CommaTextSeparatesAtBlanksOutsideQuotes) {
  TStringList list;
  // Blanks outside quotes also split items, and a comma with blanks around it counts as one
  // separator. An unclosed quote runs to the end, and its doubled quote reads as one.
  list.SetCommaText("  one two , \"three four\"  ,\"un\"\"closed");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"one", "two", "three four", "un\"closed"}));
}

TEST(StringList, TextSplitsAtAnyLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> items;
  };
  // CR LF, lone CR and LF each end a line. A final line end adds no empty item, but a text that is
  // only a line end gives one empty item.
  const Case cases[] = {
      {"a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
      {"x\r\n", {"x"}},
      {"\r\n", {""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Items(list), c.items) << testing::PrintToString(c.text);
  }
  // Text ends every item with LF, the last one included, and an empty list gives an empty text.
  EXPECT_EQ(ListOf({"a", "", "b"}).Text(), "a\n\nb\n");
  EXPECT_EQ(TStringList().Text(), "");
}

TEST(StringList, Files) {
  std::string path = TempPath("list.txt");
  ListOf({"\u00E9t\u00E9", "b"}).SaveToFile(path);
  // Saved as UTF-8 with an LF after each line.
  EXPECT_EQ(ReadFileBytes(path), "\xC3\xA9t\xC3\xA9\nb\n");

  WriteFileAtomic(path, "caf\xE9\r\n\x80\r\n");  // not UTF-8: read as Windows-1252
  TStringList list;
  list.LoadFromFile(path);
  // CR LF ends lines when loading.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"caf\u00E9", "\u20AC"}));

  std::string missing = TempPath("missing.txt");
  // The error message names the missing path.
  try {
    list.LoadFromFile(missing);
    FAIL() << "no exception";
  } catch (const EFileError& e) {
    EXPECT_NE(e.Message().find(missing), std::string::npos) << e.Message();
  }
}
