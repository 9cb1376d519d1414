// The parts of the browser's default behaviours that need no display: which keys are the
// browser's, the zoom steps, free download names, and what the error page shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gtk/browser_keys.h"
#include "platform/gtk/downloads.h"
#include "platform/gtk/error_pages.h"

namespace {

using gtk_backend::BrowserKey;

// Checks helper functions of the GTK backend by their return values, and for download names by the
// files on disk as well. The key test runs a table of these rows through one loop, so a new key
// rule needs only a new row. The name tests share a fixture that gives each test its own temporary
// folder and removes it afterwards. The remaining tests pass in plain values and compare what
// comes back, including the awkward ones: ends of a range, empty names and markup in an address.
struct KeyCase {
  guint keyval;
  int state;
  BrowserKey expected;
};

TEST(BrowserKeyFor, TakesOnlyTheBrowsersKeysAndLeavesTheRestToThePage) {
  // Plain ints, because combining the GDK flags with | gives an int; the loop casts back for the
  // call. Shift also changes the key value of a letter, hence GDK_KEY_R in the rows with Shift and
  // GDK_KEY_r in those without.
  constexpr int kCtrl = GDK_CONTROL_MASK, kShift = GDK_SHIFT_MASK, kAlt = GDK_MOD1_MASK;
  const KeyCase cases[] = {
      {GDK_KEY_F5, 0, BrowserKey::Reload},
      {GDK_KEY_r, kCtrl, BrowserKey::Reload},
      {GDK_KEY_F5, kCtrl, BrowserKey::ReloadBypassingCache},
      {GDK_KEY_R, kCtrl | kShift, BrowserKey::ReloadBypassingCache},
      {GDK_KEY_plus, kCtrl | kShift, BrowserKey::ZoomIn},
      {GDK_KEY_equal, kCtrl, BrowserKey::ZoomIn},
      {GDK_KEY_KP_Add, kCtrl, BrowserKey::ZoomIn},
      {GDK_KEY_minus, kCtrl, BrowserKey::ZoomOut},
      {GDK_KEY_0, kCtrl, BrowserKey::ZoomReset},
      {GDK_KEY_F12, 0, BrowserKey::Inspector},
      {GDK_KEY_I, kCtrl | kShift, BrowserKey::Inspector},
      {GDK_KEY_p, kCtrl, BrowserKey::Print},
      // A game's own keys: letters, arrows, the same keys with other modifiers.
      {GDK_KEY_r, 0, BrowserKey::None},
      {GDK_KEY_Left, 0, BrowserKey::None},
      {GDK_KEY_Left, kCtrl, BrowserKey::None},
      // The history keys go through the page's own script (WebKit keeps them).
      {GDK_KEY_Left, kAlt, BrowserKey::None},
      {GDK_KEY_F5, kAlt, BrowserKey::None},
      {GDK_KEY_p, kCtrl | kShift, BrowserKey::None},
      {GDK_KEY_i, kCtrl, BrowserKey::None},
      {GDK_KEY_minus, 0, BrowserKey::None},
      // Lock keys do not change what a key is.
      {GDK_KEY_F5, GDK_MOD2_MASK | GDK_LOCK_MASK, BrowserKey::Reload},
  };
  for (const KeyCase& c : cases) {
    // The key name and state are added to the message because all rows share this one check, and a
    // failure would not otherwise show which row it was.
    EXPECT_EQ(gtk_backend::BrowserKeyFor(c.keyval, static_cast<GdkModifierType>(c.state)),
              c.expected)
        << gdk_keyval_name(c.keyval) << " state " << c.state;
  }
}

TEST(NextZoomStep, StepsThroughTheBrowsersLevelsAndStopsAtTheEnds) {
  EXPECT_DOUBLE_EQ(gtk_backend::NextZoomStep(1.0, 1), 1.1);
  EXPECT_DOUBLE_EQ(gtk_backend::NextZoomStep(1.0, -1), 0.9);
  // A zoom a hair above 1.1 counts as being on that level, so the next step up is 1.25.
  EXPECT_DOUBLE_EQ(gtk_backend::NextZoomStep(1.1000001, 1), 1.25) << "rounding is no step";
  // From between two levels a step goes to the nearest one in its direction: down from 1.17 is
  // 1.1, not 1.0.
  EXPECT_DOUBLE_EQ(gtk_backend::NextZoomStep(1.17, -1), 1.1) << "between steps";
  // At either end the same value comes back, 5.0 going up and 0.25 going down.
  EXPECT_DOUBLE_EQ(gtk_backend::NextZoomStep(5.0, 1), 5.0);
  EXPECT_DOUBLE_EQ(gtk_backend::NextZoomStep(0.25, -1), 0.25);
}

class FreeName : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, as mkdtemp replaces the X characters in place with the name it
    // made.
    char pattern[] = "/tmp/quelvane-downloads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the test goes on.
    std::ofstream(folder_ + "/" + name) << text;
  }
  std::string Read(const std::string& name) {
    std::ifstream file(folder_ + "/" + name);
    // A file that cannot be opened reads as "", just like an empty one.
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  std::string folder_;
};

TEST_F(FreeName, TakesTheNameWhenFreeAndNumbersItOtherwiseWithoutTouchingOtherFiles) {
  EXPECT_EQ(gtk_backend::ReserveFreeName(folder_, "report.txt"), folder_ + "/report.txt");
  Write("report.txt", "first");
  Write("report (1).txt", "second");
  // Both the plain name and number 1 are taken by now, so the first free number is 2.
  EXPECT_EQ(gtk_backend::ReserveFreeName(folder_, "report.txt"), folder_ + "/report (2).txt");
  EXPECT_EQ(Read("report.txt"), "first");
  EXPECT_EQ(Read("report (1).txt"), "second");
  EXPECT_EQ(Read("report (2).txt"), "") << "reserved as an empty file";

  // The number goes before the last dot only, so "archive.tar" counts as the stem and "gz" as the
  // extension.
  Write("archive.tar.gz", "x");
  EXPECT_EQ(gtk_backend::ReserveFreeName(folder_, "archive.tar.gz"),
            folder_ + "/archive.tar (1).gz");
  // A leading dot does not start an extension; the number goes at the end, as it does for a name
  // without a dot.
  Write(".profile", "x");
  EXPECT_EQ(gtk_backend::ReserveFreeName(folder_, ".profile"), folder_ + "/.profile (1)");
  Write("README", "x");
  EXPECT_EQ(gtk_backend::ReserveFreeName(folder_, "README"), folder_ + "/README (1)");
}

TEST_F(FreeName, FailsInAFolderThatCannotBeWritten) {
  // The folder does not exist, so no file can be reserved, and the empty string reports the
  // failure.
  EXPECT_EQ(gtk_backend::ReserveFreeName(folder_ + "/missing", "report.txt"), "");
}

TEST(SafeFileName, KeepsTheDownloadInsideTheFolder) {
  EXPECT_EQ(gtk_backend::SafeFileName("report.txt"), "report.txt");
  // Separators become underscores while dots stay: the two slashes of "../../.bashrc" are
  // replaced, leaving a single name with no folders in it.
  EXPECT_EQ(gtk_backend::SafeFileName("../../.bashrc"), ".._.._.bashrc");
  EXPECT_EQ(gtk_backend::SafeFileName("a\\b/c"), "a_b_c");
  // ".." has no separator to replace yet still names the parent folder, so it gets the fallback
  // name, as an empty name does.
  EXPECT_EQ(gtk_backend::SafeFileName(".."), "download");
  EXPECT_EQ(gtk_backend::SafeFileName(""), "download");
}

TEST(ErrorPageHtml, ShowsAddressAndReasonAsTextAndRetriesTheAddress) {
  // The quote and bracket in this address would end the href attribute and open a script element
  // if they were copied as they are.
  std::string html = gtk_backend::ErrorPageHtml(
      "http://example.test/?q=\"><script>alert(1)</script>", "Refused & <gone>");
  EXPECT_EQ(html.find("<script>alert"), std::string::npos) << html;
  EXPECT_NE(html.find("Refused &amp; &lt;gone&gt;"), std::string::npos);
  // Inside the link the address must be escaped yet complete, so that the browser decodes it back
  // to the same address on a retry.
  EXPECT_NE(html.find("href=\"http://example.test/?q=&quot;&gt;&lt;script&gt;"), std::string::npos)
      << html;
  EXPECT_NE(html.find(">Try again<"), std::string::npos);
}

}  // namespace
