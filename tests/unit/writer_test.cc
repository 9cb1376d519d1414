// Tests of the exact bytes that SaveTo writes and the exact dump that Print shows, against
// golden files under tests/data and a table of small documents.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

#include "inifile/ini_file.h"
#include "test_files.h"

namespace {

using inifile::IniFile;
using testfiles::DataPath;
using testfiles::InTextForm;
using testfiles::LoadText;
using testsupport::ReadFile;
using testsupport::TempDir;

// A failed save is only recorded by EXPECT_EQ and the read still runs, so the caller's comparison
// may fail as well. The name in the folder is fixed: a second call with the same dir saves over
// the first result.
std::string SavedText(IniFile* doc, const TempDir& dir) {
  std::string path = dir.File("saved.ini");
  EXPECT_EQ(doc->SaveTo(path), inifile::Ok) << doc->GetErrMsg();
  return ReadFile(path);
}

// Only one stdout capture can be active at a time, so the capture is started and ended here and a
// caller must not hold one of its own.
std::string Dump(const IniFile& doc) {
  testing::internal::CaptureStdout();
  doc.Print();
  return testing::internal::GetCapturedStdout();
}

// The dump shows the path the document was loaded from, which depends on where the test data lies,
// so the golden file holds a marker in its place. Only the first marker is replaced; a text
// without one comes back unchanged.
std::string WithPath(std::string golden, const std::string& path) {
  const std::string marker = "@PATH@";
  size_t at = golden.find(marker);
  if (at != std::string::npos) golden.replace(at, marker.size(), path);
  return golden;
}

// The edits behind tests/data/edited.saved and edited.dump.
void BuildEdited(IniFile* doc) {
  doc->SetValue("", "top", "1", "first");
  doc->SetValue("net", "host", "example.org", "");
  doc->SetValue("net", "port", "", "");
  // An empty key addresses the section's own comment. SetComment takes the text complete with "#"
  // and line break, while SetValue above is given the bare word "first".
  doc->SetComment("net", "", "#the network\n");
  doc->SetRightComment("net", "port", "empty");
  // Setting a key and removing it again leaves these edits with no entry in "empty"; the calls
  // below then give that section comments of its own.
  doc->SetValue("empty", "gone", "x", "");
  doc->RemoveKey("empty", "gone");
  doc->SetComment("empty", "", "#two\n\n#lines\n");
  doc->SetValue("net", "timeout", "30", "seconds");
  doc->SetRightComment("empty", "", "nothing here");
}

TEST(Golden, WorkedExampleSavesAndPrintsExactly) {
  TempDir dir;
  IniFile doc;
  const std::string fixture = DataPath("worked_example.ini");
  ASSERT_EQ(doc.Load(fixture), inifile::Ok) << doc.GetErrMsg();
  EXPECT_EQ(SavedText(&doc, dir), InTextForm(ReadFile(DataPath("worked_example.saved"))));
  EXPECT_EQ(Dump(doc), WithPath(ReadFile(DataPath("worked_example.dump")), fixture));
}

TEST(Golden, EditedDocumentSavesAndPrintsExactly) {
  TempDir dir;
  IniFile doc;
  BuildEdited(&doc);
  EXPECT_EQ(SavedText(&doc, dir), InTextForm(ReadFile(DataPath("edited.saved"))));
  // The golden dump is compared without WithPath although a save came first, so the path given to
  // SaveTo must not show up in the dump.
  EXPECT_EQ(Dump(doc), ReadFile(DataPath("edited.dump")));
}

// The expected bytes are written with "\n" line ends and converted by the loop that runs the
// cases. They are a std::string because one case holds a NUL, where a plain C string would end.
struct SaveCase {
  const char* name;
  std::function<void(IniFile*, const TempDir&)> build;
  std::string bytes;
};

TEST(SaveTo, WritesTheHeaderAndCommentRules) {
  const SaveCase cases[] = {
      {"never loaded", [](IniFile*, const TempDir&) {}, ""},
      {"failed open", [](IniFile* d, const TempDir& t) { d->Load(t.File("missing.ini")); }, ""},
      {"empty file", [](IniFile* d, const TempDir& t) { LoadText(d, t, "\n# only\n\n"); }, ""},
      {"section without entries",
       [](IniFile* d, const TempDir& t) { LoadText(d, t, "# c\n[s]\n"); }, "# c\n[s]\n"},
      {"right comment on the header",
       [](IniFile* d, const TempDir& t) { LoadText(d, t, "[window]#main\nk=v\n"); },
       "[window] #main\nk=v\n"},
      {"delimiter with nothing after it is gone",
       [](IniFile* d, const TempDir& t) { LoadText(d, t, "[s] #\nk=v #  \n"); }, "[s]\nk=v\n"},
      {"text after the bracket is gone",
       [](IniFile* d, const TempDir& t) { LoadText(d, t, "[s] extra\n"); }, "[s]\n"},
      {"blanks around keys and values are gone",
       [](IniFile* d, const TempDir& t) { LoadText(d, t, "  a  =  b = c  \n\t=x\n"); },
       "a=b = c\n=x\n"},
      {"trailing comments are gone",
       [](IniFile* d, const TempDir& t) { LoadText(d, t, "k=v\n\n# end\n"); }, "k=v\n"},
      {"entry comment set by SetValue gets a line break",
       [](IniFile* d, const TempDir&) { d->SetValue("s", "k", "v", "note"); }, "[s]\n#note\nk=v\n"},
      {"section comment is written as stored",
       [](IniFile* d, const TempDir&) {
         d->SetValue("s", "k", "v", "");
         // The blank line after "#x" must survive, unlike the bare "note" in the case above, which
         // gains its "#" and line break.
         d->SetComment("s", "", "#x\n\n");
       },
       "#x\n\n[s]\nk=v\n"},
      {"empty value", [](IniFile* d, const TempDir&) { d->SetValue("s", "k", "", ""); },
       "[s]\nk=\n"},
      {"unnamed section entries come first without a header",
       [](IniFile* d, const TempDir&) {
         d->SetValue("s", "k", "v", "");
         // Added after "s", yet expected first in the file: below the [s] header the entry would
         // be read back as part of that section.
         d->SetValue("", "top", "1", "");
       },
       "top=1\n[s]\nk=v\n"},
      {"new delimiter for right comments",
       [](IniFile* d, const TempDir& t) {
         LoadText(d, t, "[s] # r\nk=v # r\n");
         // Changed after the load, which still split the lines at "#". The stored text is a bare
         // "r", so saving puts the new delimiter in front of it: "# r" becomes "//r".
         d->SetCommentDelimiter("//");
       },
       "[s] //r\nk=v //r\n"},
      {"duplicate keys keep their order",
       [](IniFile* d, const TempDir& t) { LoadText(d, t, "[s]\nk=1\nk=2\nj=0\nk=3\n"); },
       "[s]\nk=1\nk=2\nj=0\nk=3\n"},
      {"bytes are written as they are",
       [](IniFile* d, const TempDir&) { d->SetValue("s", "k", std::string("a\0b\xff", 4), ""); },
       std::string("[s]\nk=a\0b\xff\n", 11)},
  };
  for (const SaveCase& c : cases) {
    // Each case gets its own folder and document, so no input file or changed delimiter carries
    // over to the next.
    TempDir dir;
    IniFile doc;
    c.build(&doc, dir);
    EXPECT_EQ(SavedText(&doc, dir), InTextForm(c.bytes)) << c.name;
  }
}

TEST(SaveTo, LeavesTheDocumentAsItWas) {
  TempDir dir;
  IniFile doc;
  ASSERT_EQ(doc.Load(DataPath("worked_example.ini")), inifile::Ok);
  std::string before = Dump(doc);
  // The returned text is not needed here, but a failed save still fails the test inside SavedText.
  SavedText(&doc, dir);
  EXPECT_EQ(Dump(doc), before);
}

// No line break follows a section's right comment, so "main" is directly followed by the indented
// "comment :[" label of the first entry. An empty comment still prints as brackets around a line
// break.
TEST(Print, SectionRightCommentRunsIntoTheNextLabel) {
  IniFile doc;
  doc.SetValue("window", "k", "v", "");
  doc.SetRightComment("window", "", "main");
  doc.SetValue("next", "j", "w", "");
  doc.SetRightComment("next", "", "last");
  EXPECT_EQ(Dump(doc),
            "############ print start ############\n"
            "filePath:[]\n"
            "commentDelimiter:[#]\n"
            "comment :[\n]\n"
            "section :\n[window]\n"
            "rightComment:\nmain"
            "    comment :[\n]\n"
            "    parm    :k=v\n"
            "comment :[\n]\n"
            "section :\n[next]\n"
            "rightComment:\nlast"
            "    comment :[\n]\n"
            "    parm    :j=w\n"
            "############ print end ############\n");
}

TEST(Print, EmptyDocumentAndBytesAfterANul) {
  IniFile empty;
  EXPECT_EQ(Dump(empty),
            "############ print start ############\n"
            "filePath:[]\n"
            "commentDelimiter:[#]\n"
            "############ print end ############\n");

  IniFile doc;
  // The lengths are given because a std::string built from a bare literal would stop at the first
  // NUL.
  doc.SetValue(std::string("s\0t", 3), std::string("k\0", 2), std::string("v\0w", 3), "");
  const std::string dump = Dump(doc);
  EXPECT_NE(dump.find(std::string("[s\0t]\n", 6)), std::string::npos);
  // Sixteen bytes: nine for the label up to its colon, then k, NUL, =, v, NUL, w and the line
  // break.
  EXPECT_NE(dump.find(std::string("parm    :k\0=v\0w\n", 16)), std::string::npos);
  EXPECT_NE(dump.find("print end"), std::string::npos);
}

// Mixes C++ streams, C stdio and Print on one output. Text that Print left waiting in a buffer, or
// wrote ahead of text already waiting there, would come out in the wrong order.
TEST(Print, KeepsItsPlaceAmongOtherOutput) {
  IniFile doc;
  testing::internal::CaptureStdout();
  std::cout << "before\n";
  std::printf("middle\n");
  doc.Print();
  std::cout << "after\n";
  // Pushes the last text out of the stream before the capture is read.
  std::cout.flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "before\nmiddle\n"
            "############ print start ############\n"
            "filePath:[]\n"
            "commentDelimiter:[#]\n"
            "############ print end ############\n"
            "after\n");
}

}  // namespace
