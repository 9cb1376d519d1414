// Tests of editing in memory: SetValue and the typed setters with their text forms, the
// comment setters, the delimiter, removals, and the refusal of line breaks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "inifile/ini_file.h"
#include "test_files.h"

namespace {

using inifile::IniFile;
using inifile::IniSection;
using testfiles::LoadText;
using testsupport::TempDir;

// Drives the in-memory edits of an INI document and reads the outcome back through its getters or
// straight from the section that FindSection returns. Small helpers turn the getters' output
// arguments into return values, so a check fits on one line. A test starts either from text loaded
// through a temporary file, which brings an unnamed section with it, or from a fresh document,
// which has no section at all; expected name lists differ for that reason. Tests of refused edits
// check the code, the message and that the document stayed as it was.
std::vector<std::string> Names(IniFile* doc) {
  std::vector<std::string> names;
  doc->GetSectionNames(&names);
  return names;
}

// The return code is dropped. The starting text is one that no test stores, so a call that writes
// nothing shows up as a mismatch and is not mistaken for an empty value.
std::string Value(IniFile* doc, const std::string& section, const std::string& key) {
  std::string value = "<missing>";
  doc->GetStringValue(section, key, &value);
  return value;
}

// An empty key asks for the comment of the section itself, not of an entry whose key is empty.
std::string Comment(IniFile* doc, const std::string& section, const std::string& key) {
  std::string comment = "<missing>";
  doc->GetComment(section, key, &comment);
  return comment;
}

std::string RightComment(IniFile* doc, const std::string& section, const std::string& key) {
  std::string comment = "<missing>";
  doc->GetRightComment(section, key, &comment);
  return comment;
}

// Entries of the unnamed section have no header, so they must stand before the first named one;
// placed later, they would read back as part of the section above them. Other new sections go to
// the end.
TEST(SetValue, CreatesSectionsAtTheEndAndTheUnnamedOneAtTheFront) {
  TempDir dir;
  IniFile doc;
  ASSERT_EQ(LoadText(&doc, dir, "[a]\nx=1\n"), inifile::Ok);
  EXPECT_EQ(doc.SetValue("new", "k", "v", ""), inifile::Ok);
  EXPECT_EQ(Names(&doc), (std::vector<std::string>{"", "a", "new"}));
  IniSection* created = doc.FindSection("new");
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(created->items.size(), 1u);
  EXPECT_EQ(created->items[0].key, "k");
  EXPECT_EQ(created->items[0].value, "v");
  EXPECT_EQ(created->items[0].comment, "");
  EXPECT_EQ(created->items[0].rightComment, "");
  EXPECT_EQ(created->comment, "");
  EXPECT_EQ(created->rightComment, "");

  // With the unnamed section gone, setting a value in it must create it again, at the front and
  // not behind "new".
  doc.RemoveSection("");
  EXPECT_EQ(Names(&doc), (std::vector<std::string>{"a", "new"}));
  EXPECT_EQ(doc.SetValue("", "top", "1", ""), inifile::Ok);
  EXPECT_EQ(Names(&doc), (std::vector<std::string>{"", "a", "new"}));

  // Never loaded, this document has no unnamed section yet. "b" is added first and still ends up
  // second.
  IniFile fresh;
  fresh.SetValue("b", "k", "v", "");
  fresh.SetValue("", "k", "v", "");
  EXPECT_EQ(Names(&fresh), (std::vector<std::string>{"", "b"}));
}

// The delimiter is added without looking at the text, so "#note" becomes "##note". An empty
// comment stays empty and does not turn into a lone "#".
TEST(SetValue, PutsTheDelimiterBeforeEveryNonEmptyComment) {
  IniFile doc;
  struct Case {
    const char* key;
    const char* given;
    const char* stored;
  } const cases[] = {
      {"a", "note", "#note"}, {"b", "#note", "##note"}, {"c", "", ""}, {"d", " x", "# x"}};
  for (const Case& c : cases) {
    ASSERT_EQ(doc.SetValue("s", c.key, "v", c.given), inifile::Ok);
    EXPECT_EQ(Comment(&doc, "s", c.key), c.stored) << c.given;
  }
  // A new delimiter counts for later edits only: the comment of "a", stored earlier, keeps its
  // "#".
  doc.SetCommentDelimiter(";");
  doc.SetValue("s", "later", "v", "x");
  EXPECT_EQ(Comment(&doc, "s", "later"), ";x");
  EXPECT_EQ(Comment(&doc, "s", "a"), "#note");
  doc.SetCommentDelimiter("//");
  doc.SetValue("s", "two", "v", "x");
  EXPECT_EQ(Comment(&doc, "s", "two"), "//x");
  // With the empty delimiter every line loads as a comment line: no entry could come back.
  doc.SetCommentDelimiter("");
  EXPECT_EQ(doc.SetValue("s", "bare", "v", "x"), inifile::InvalidText);
  EXPECT_EQ(doc.GetErrMsg(), "invalid text in key: reads back as a comment line");
  EXPECT_FALSE(doc.HasKey("s", "bare"));
}

// The new comment takes the place of "# old" on the first k, while the second k keeps both its
// value and its empty comment. The lists from GetAllValues run in parallel, so index 1 is the
// second entry in both.
TEST(SetValue, ReplacesTheFirstEntryOnlyAndKeepsItsRightComment) {
  TempDir dir;
  IniFile doc;
  ASSERT_EQ(LoadText(&doc, dir, "[s]\n# old\nk=1 # right\nk=2\n"), inifile::Ok);
  EXPECT_EQ(doc.SetValue("s", "k", "one", "new"), inifile::Ok);
  std::vector<std::string> values, comments;
  doc.GetAllValues("s", "k", &values, &comments);
  EXPECT_EQ(values, (std::vector<std::string>{"one", "2"}));
  EXPECT_EQ(comments, (std::vector<std::string>{"#new", ""}));
  EXPECT_EQ(RightComment(&doc, "s", "k"), "right");

  // "=" in a value, brackets in a name and an empty key come back as they are.
  EXPECT_EQ(doc.SetValue("[x", "", "a=b]", ""), inifile::Ok);
  EXPECT_EQ(Value(&doc, "[x", ""), "a=b]");
}

// Every setter stores its text with the empty comment, which drops an existing comment;
// the right comment survives.
TEST(TypedSetters, DropTheCommentAndKeepTheRightComment) {
  using Set = int (*)(IniFile*);
  // Lambdas without captures convert to plain function pointers, which lets one table hold setters
  // whose value types differ.
  struct Case {
    const char* name;
    Set set;
    const char* stored;
  } const cases[] = {
      {"SetValue", [](IniFile* d) { return d->SetValue("s", "k", "v", ""); }, "v"},
      {"SetStringValue", [](IniFile* d) { return d->SetStringValue("s", "k", "text"); }, "text"},
      {"SetIntValue", [](IniFile* d) { return d->SetIntValue("s", "k", 5); }, "5"},
      {"SetDoubleValue", [](IniFile* d) { return d->SetDoubleValue("s", "k", 0.5); }, "0.500000"},
      {"SetBoolValue", [](IniFile* d) { return d->SetBoolValue("s", "k", true); }, "true"},
  };
  for (const Case& c : cases) {
    // Each setter needs a newly loaded document, because the setter before it has already dropped
    // the comment.
    TempDir dir;
    IniFile doc;
    ASSERT_EQ(LoadText(&doc, dir, "[s]\n# about k\nk=old # right\n"), inifile::Ok);
    EXPECT_EQ(c.set(&doc), inifile::Ok) << c.name;
    EXPECT_EQ(Value(&doc, "s", "k"), c.stored) << c.name;
    EXPECT_EQ(Comment(&doc, "s", "k"), "") << c.name;
    EXPECT_EQ(RightComment(&doc, "s", "k"), "right") << c.name;
  }
}

// Every write goes to the same key, so each text replaces the one before it and the getter sees
// the latest.
TEST(TypedSetters, TextForms) {
  IniFile doc;
  struct IntCase {
    int value;
    const char* text;
  } const ints[] = {{-42, "-42"}, {0, "0"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const IntCase& c : ints) {
    doc.SetIntValue("s", "i", c.value);
    EXPECT_EQ(Value(&doc, "s", "i"), c.text);
  }
  const double inf = std::numeric_limits<double>::infinity();
  // Texts have six decimals, rounded from the binary value and not from the literal: 0.0000015
  // lies just above the half and becomes 0.000002, while 123456.7890125 lies just below it and
  // ends in 012. The limit shows at 1e55: 56 digits, the point and 6 decimals make exactly 63
  // characters, so the minus sign of -1e55 costs it the last zero.
  struct DoubleCase {
    double value;
    const char* text;
  } const doubles[] = {
      {2.5, "2.500000"},
      {0.1, "0.100000"},
      {1e20, "100000000000000000000.000000"},
      {1e-7, "0.000000"},
      {-0.5, "-0.500000"},
      {0.0000005, "0.000000"},  // the binary value lies just below the half
      {0.0000015, "0.000002"},
      {-1e-7, "-0.000000"},
      {123456.7890125, "123456.789012"},
      // Up to 63 characters fit; longer texts keep their first 63.
      {1e55, "10000000000000000102350670204085511496304388135324745728.000000"},
      {-1e55, "-10000000000000000102350670204085511496304388135324745728.00000"},
      {1e70, "100000000000000007253143638152923512615837440964652195551821015"},
      {-1e70, "-10000000000000000725314363815292351261583744096465219555182101"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const DoubleCase& c : doubles) {
    doc.SetDoubleValue("s", "d", c.value);
    EXPECT_EQ(Value(&doc, "s", "d"), c.text) << c.value;
  }
  doc.SetBoolValue("s", "b", true);
  EXPECT_EQ(Value(&doc, "s", "b"), "true");
  doc.SetBoolValue("s", "b", false);
  EXPECT_EQ(Value(&doc, "s", "b"), "false");

  // Six decimals cannot hold 1e-7, which is stored as "0.000000" and reads back as exactly zero.
  // Starting at -1.0 proves that the zero was written by the getter.
  double back = -1.0;
  doc.SetDoubleValue("s", "d", 1e-7);
  EXPECT_EQ(doc.GetDoubleValue("s", "d", &back), inifile::Ok);
  EXPECT_EQ(back, 0.0);
}

// These setters store the text as given, where SetValue would put the delimiter in front. An empty
// key addresses the section, even though this one also has an entry with an empty key.
TEST(CommentSetters, ReplaceSectionOrFirstEntryFieldAsGiven) {
  TempDir dir;
  IniFile doc;
  ASSERT_EQ(LoadText(&doc, dir, "[s]\n=empty key\nk=1\nk=2\n"), inifile::Ok);

  EXPECT_EQ(doc.SetComment("s", "", "#section\n"), inifile::Ok);
  EXPECT_EQ(doc.SetRightComment("s", "", "about s"), inifile::Ok);
  EXPECT_EQ(doc.SetComment("s", "k", "#no delimiter added"), inifile::Ok);
  EXPECT_EQ(doc.SetRightComment("s", "k", "bare"), inifile::Ok);
  // Items follow the file order: 0 is the entry with the empty key, 1 the first k, 2 the second k.
  // Only the section and item 1 may have changed.
  const IniSection* s = doc.FindSection("s");
  EXPECT_EQ(s->comment, "#section\n");
  EXPECT_EQ(s->rightComment, "about s");
  EXPECT_EQ(s->items[0].comment, "");  // the entry with the empty key is not the section
  EXPECT_EQ(s->items[0].rightComment, "");
  EXPECT_EQ(s->items[1].comment, "#no delimiter added");
  EXPECT_EQ(s->items[1].rightComment, "bare");
  EXPECT_EQ(s->items[2].comment, "");
  EXPECT_EQ(s->items[2].rightComment, "");

  // Whole comment lines may hold line breaks.
  EXPECT_EQ(doc.SetComment("s", "k", "#one\n#two\n"), inifile::Ok);
  EXPECT_EQ(Comment(&doc, "s", "k"), "#one\n#two\n");
}

TEST(CommentSetters, MissingSectionOrKeyCreatesNothing) {
  using Set = int (IniFile::*)(const std::string&, const std::string&, const std::string&);
  // Each setter gets a text it accepts, a whole comment line or a bare right comment, so the
  // missing name is the sole cause of the failure.
  const std::pair<Set, const char*> setters[] = {{&IniFile::SetComment, "#x\n"},
                                                 {&IniFile::SetRightComment, "x"}};
  for (const auto& [set, text] : setters) {
    IniFile doc;
    doc.SetValue("s", "k", "v", "");
    EXPECT_EQ((doc.*set)("t", "k", text), inifile::SectionNotFound);
    // The setters write "Not" with a capital for a missing section, unlike the getters' "not find
    // the section"; the message for a missing key is the same in both.
    EXPECT_EQ(doc.GetErrMsg(), "Not find the section t");
    // The section is looked up first, so an empty key does not help when the section itself is
    // missing.
    EXPECT_EQ((doc.*set)("t", "", text), inifile::SectionNotFound);
    EXPECT_EQ((doc.*set)("s", "other", text), inifile::KeyNotFound);
    EXPECT_EQ(doc.GetErrMsg(), "not find the key other");
    EXPECT_EQ(Names(&doc), (std::vector<std::string>{"s"}));
    EXPECT_EQ(doc.FindSection("s")->items.size(), 1u);
  }
}

// Removing k from "a" takes out k=1, and k=2 then becomes the first match; a second removal is
// needed before the key is gone. The k in "b" must survive all of this.
TEST(Remove, FirstMatchOnlyAndNothingForUnknownNames) {
  TempDir dir;
  IniFile doc;
  ASSERT_EQ(LoadText(&doc, dir, "top=1\n[a]\nk=1\nx=0\nk=2\n=e\n[b]\nk=3\n"), inifile::Ok);
  std::string scratch;
  // This failed lookup leaves a message in the document. The removals return nothing, so comparing
  // that message later is how the test shows that unknown names are not reported as errors.
  doc.GetStringValue("zz", "k", &scratch);
  const std::string message = doc.GetErrMsg();

  doc.RemoveKey("a", "k");
  EXPECT_EQ(Value(&doc, "a", "k"), "2");
  EXPECT_EQ(Value(&doc, "a", "x"), "0");
  doc.RemoveKey("a", "k");
  EXPECT_FALSE(doc.HasKey("a", "k"));
  // Here the empty key means the entry "=e", not the section as it does for the comment setters.
  doc.RemoveKey("a", "");
  EXPECT_FALSE(doc.HasKey("a", ""));
  EXPECT_EQ(Value(&doc, "b", "k"), "3");

  doc.RemoveKey("a", "k");
  doc.RemoveKey("nope", "k");
  doc.RemoveSection("nope");
  // Names are compared with case, so "A" must not remove "a".
  doc.RemoveSection("A");
  EXPECT_EQ(Names(&doc), (std::vector<std::string>{"", "a", "b"}));
  EXPECT_EQ(doc.GetErrMsg(), message);

  doc.RemoveSection("a");
  EXPECT_EQ(Names(&doc), (std::vector<std::string>{"", "b"}));
  EXPECT_EQ(Value(&doc, "b", "k"), "3");
  doc.RemoveSection("");
  EXPECT_EQ(Names(&doc), (std::vector<std::string>{"b"}));
  EXPECT_EQ(doc.GetErrMsg(), message);
}

// With ";" as the delimiter, "#" is ordinary text and stays in the value "a#b". A comment above an
// entry or header keeps its delimiter and line feed, while a right comment is stored without
// delimiter and blanks.
TEST(CommentDelimiter, GovernsTheNextLoad) {
  TempDir dir;
  IniFile doc;
  doc.SetCommentDelimiter(";");
  ASSERT_EQ(LoadText(&doc, dir, "; c\n[s]\nk=v ; r\nh=a#b\n"), inifile::Ok);
  EXPECT_EQ(Comment(&doc, "s", ""), "; c\n");
  EXPECT_EQ(RightComment(&doc, "s", "k"), "r");
  EXPECT_EQ(Value(&doc, "s", "h"), "a#b");

  // Now "[s]" itself is a comment line, so the load makes no such section. The section from the
  // earlier load is gone too, as a load replaces the content.
  doc.SetCommentDelimiter("");
  ASSERT_EQ(LoadText(&doc, dir, "[s]\nk=v\n"), inifile::Ok);
  EXPECT_EQ(Names(&doc), (std::vector<std::string>{""}));
}

// A line break saved inside one of these texts would read back as new lines of the file.
TEST(LineBreaks, RefusedInNamesKeysValuesAndComments) {
  using Edit = int (*)(IniFile*, const std::string&);
  // The field named in "what" is also the word expected in the error message. The integer, double
  // and boolean setters appear with section name and key only, because they produce the value text
  // themselves.
  struct Case {
    const char* what;
    Edit edit;
  } const cases[] = {
      {"section name",
       [](IniFile* d, const std::string& t) { return d->SetValue(t, "k", "v", "c"); }},
      {"key", [](IniFile* d, const std::string& t) { return d->SetValue("s", t, "v", "c"); }},
      {"value", [](IniFile* d, const std::string& t) { return d->SetValue("s", "k", t, "c"); }},
      {"comment", [](IniFile* d, const std::string& t) { return d->SetValue("s", "k", "w", t); }},
      {"comment", [](IniFile* d, const std::string& t) { return d->SetValue("s", "new", "", t); }},
      {"section name",
       [](IniFile* d, const std::string& t) { return d->SetStringValue(t, "k", "v"); }},
      {"key", [](IniFile* d, const std::string& t) { return d->SetStringValue("s", t, "v"); }},
      {"value", [](IniFile* d, const std::string& t) { return d->SetStringValue("s", "k", t); }},
      {"section name", [](IniFile* d, const std::string& t) { return d->SetIntValue(t, "k", 1); }},
      {"key", [](IniFile* d, const std::string& t) { return d->SetIntValue("s", t, 1); }},
      {"section name",
       [](IniFile* d, const std::string& t) { return d->SetDoubleValue(t, "k", 1); }},
      {"key", [](IniFile* d, const std::string& t) { return d->SetDoubleValue("s", t, 1); }},
      {"section name",
       [](IniFile* d, const std::string& t) { return d->SetBoolValue(t, "k", true); }},
      {"key", [](IniFile* d, const std::string& t) { return d->SetBoolValue("s", t, true); }},
      {"right comment",
       [](IniFile* d, const std::string& t) { return d->SetRightComment("s", "k", t); }},
      {"right comment",
       [](IniFile* d, const std::string& t) { return d->SetRightComment("s", "", t); }},
  };
  for (const Case& c : cases) {
    // A lone carriage return is refused like a line feed, and so is a break at the very end. The
    // last two texts would add a header and an entry of their own to a saved file.
    for (const char* text : {"a\nb", "a\rb", "\n", "end\r", "\r\n[x]\nk=v", "x\n[admin]\nk=v"}) {
      TempDir dir;
      IniFile doc;
      ASSERT_EQ(LoadText(&doc, dir, "[s] # r\n# c\nk=v # r\n"), inifile::Ok);
      EXPECT_EQ(c.edit(&doc, text), inifile::InvalidText) << c.what;
      EXPECT_EQ(doc.GetErrMsg(), std::string("invalid text in ") + c.what + ": line break");
      // An edit with a new section name must be refused before the section is created, and one
      // with a new key before the entry is; the names and the item count would show either.
      EXPECT_EQ(Names(&doc), (std::vector<std::string>{"", "s"}));
      ASSERT_EQ(doc.FindSection("s")->items.size(), 1u);
      EXPECT_EQ(Value(&doc, "s", "k"), "v");
      EXPECT_EQ(RightComment(&doc, "s", "k"), "r");
      EXPECT_EQ(RightComment(&doc, "s", ""), "r");
      EXPECT_EQ(Comment(&doc, "s", "k"), "# c\n");
    }
  }
}

// SetComment takes whole lines in their stored form; a line that is no comment line would
// load as a header or an entry, or fail the load, and one with blanks at an end would come
// back trimmed. A section's comment ends its own last line: its header follows on it.
TEST(CommentSetters, RefuseLinesThatWouldNotComeBack) {
  // Section and entry have separate reasons because they differ in one case: "#note" without a
  // line feed is accepted above an entry but refused for a section. The check of the single lines
  // comes first: "x\n[admin]\nk=v" also lacks the final line feed, yet is reported as "not a
  // comment line". An empty line passes, while a line of blanks does not, and a carriage return
  // counts as a blank only at the end of a line.
  struct Case {
    const char* delimiter;
    const char* comment;
    const char* sectionReason;  // null: accepted
    const char* entryReason;
  } const cases[] = {
      {"#", "", nullptr, nullptr},
      {"#", "#note\n", nullptr, nullptr},
      {"#", "#note", "no line break at its end", nullptr},
      {"#", "#one\n\n#two\n", nullptr, nullptr},
      {"#", "#a\r[x]\n", nullptr, nullptr},  // one line, as the reader splits only at line feeds
      {"#", "  # indented\n", "blank at an end", "blank at an end"},
      {"#", "#x\n \t\n", "blank at an end", "blank at an end"},
      {"#", "#crlf\r\n", "blank at an end", "blank at an end"},
      {"#", "note\n", "not a comment line", "not a comment line"},
      {"#", "#note\nmore\n", "not a comment line", "not a comment line"},
      {"#", "x\n[admin]\nk=v", "not a comment line", "not a comment line"},
      {"#", "#ok\n[admin]\n", "not a comment line", "not a comment line"},
      {"#", "; other\n", "not a comment line", "not a comment line"},
      {";", "; semicolon\n", nullptr, nullptr},
      {";", "# hash\n", "not a comment line", "not a comment line"},
      {"//", "// two\n", nullptr, nullptr},
      {"//", "/ one\n", "not a comment line", "not a comment line"},
      {"", "note\n[admin]\nk=v\n", nullptr, nullptr},  // every line is a comment line
  };
  for (const Case& c : cases) {
    for (const char* key : {"", "k"}) {
      TempDir dir;
      IniFile doc;
      ASSERT_EQ(LoadText(&doc, dir, "[s]\nk=v\n"), inifile::Ok);
      // The start value is put directly into both fields, so it does not depend on the setter
      // under test. It has to be there for a refused call to show that it changed nothing.
      doc.FindSection("s")->comment = doc.FindSection("s")->items[0].comment = "#old\n";
      doc.SetCommentDelimiter(c.delimiter);
      int code = doc.SetComment("s", key, c.comment);
      // Reads the field that the key addressed: the section's own comment for the empty key, the
      // entry's for "k".
      std::string stored = *key == '\0' ? doc.FindSection("s")->comment : Comment(&doc, "s", key);
      const char* reason = *key == '\0' ? c.sectionReason : c.entryReason;
      if (reason == nullptr) {
        EXPECT_EQ(code, inifile::Ok) << c.comment;
        EXPECT_EQ(stored, c.comment);
      } else {
        EXPECT_EQ(code, inifile::InvalidText) << c.comment;
        EXPECT_EQ(doc.GetErrMsg(), std::string("invalid text in comment: ") + reason);
        EXPECT_EQ(stored, "#old\n") << c.comment;
      }
    }
  }
}

TEST(LineBreaks, OtherBytesAreStillAccepted) {
  IniFile doc;
  // The length is given because the literal holds a NUL, where a plain conversion would stop. Its
  // 15 bytes include a tab, a vertical tab, 0x7f and 0xff, and the text serves as section name,
  // key, value and comment at once.
  const std::string odd = std::string("tab\there\vnul\0\x7f\xff", 15);
  EXPECT_EQ(doc.SetValue(odd, odd, odd, odd), inifile::Ok);
  EXPECT_EQ(Value(&doc, odd, odd), odd);
  EXPECT_EQ(doc.SetRightComment(odd, odd, odd), inifile::Ok);
}

}  // namespace
