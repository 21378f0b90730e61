/*
 * Checks the dialog helpers built on the dialog port: the fixed button and caption texts, how
 * ShowDialog tidies message text, the icons and buttons of ShowError, ShowInfo and Confirm, the
 * abort that follows an error, and SplitText. For each test the fixture installs a scripted port
 * through a scope object. Dialogs are then recorded in Port.Shown and answered from Port.Answers
 * instead of being shown on screen.
 */
#include "support/commutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/exception.h"
#include "support/custdlg.h"
#include "support/scripteddialogport.h"

namespace vellum {
namespace {

class CommUtilTest : public ::testing::Test {
 protected:
  const TMessageDlg& LastShown() {
    EXPECT_FALSE(Port.Shown.empty());
    return Port.Shown.back();
  }
  test::TScriptedDialogPort Port;
  // Declared after Port, so it is built after the port it installs and destroyed before it, and it
  // restores the earlier port while Port still exists.
  TDialogPortScope Scope{Port};
};

TEST_F(CommUtilTest, CaptionsAndButtonsAreCyrillic) {
  // "ОК" is U+041E U+041A, not the Latin letters.
  EXPECT_STREQ(SButtonOK, "\xD0\x9E\xD0\x9A");
  EXPECT_STREQ(SButtonYes, "\xD0\x94\xD0\xB0");
  EXPECT_STREQ(SButtonNo, "\xD0\x9D\xD0\xB5\xD1\x82");
  EXPECT_STREQ(SCaptionError, "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0");
}

TEST_F(CommUtilTest, ShowDialogTidiesTheText) {
  const struct {
    const char* Text;
    const char* Shown;
  } Cases[] = {
      {"Please enter group", "Please enter group."},
      {"Really quit?", "Really quit?"},
      {"Saved!", "Saved!"},
      {"Done.", "Done."},
      {" \t Invalid group\r\n", "Invalid group."},
      {"   ", ""},
      {"", ""},
      {"Ends in a stop. ", "Ends in a stop."},
      {"Is it?\x01", "Is it?"},
  };
  // Surrounding spaces, tabs, line breaks and control characters are trimmed, and a full stop is
  // added unless the text already ends in '.', '?' or '!'. A text that trims to nothing stays
  // empty.
  for (const auto& C : Cases) {
    // The answer 100 is the modal result of the first button, which ShowDialog returns as 1.
    Port.Answers = {100};
    EXPECT_EQ(ShowDialog(C.Text, "c", dkNoIcon, {"x"}, 0), 1);
    EXPECT_EQ(LastShown().Text, C.Shown) << '"' << C.Text << '"';
    EXPECT_EQ(LastShown().Color, clBtnFace);
    EXPECT_EQ(LastShown().Font, DialogFont());
  }
}

TEST_F(CommUtilTest, ShowErrorAndShowInfoHaveOneDefaultOkButton) {
  const struct {
    void (*Show)(std::string_view, std::string_view);
    TDialogIcon Icon;
  } Cases[] = {{ShowError, TDialogIcon::Hand}, {ShowInfo, TDialogIcon::Asterisk}};
  for (const auto& C : Cases) {
    Port.Answers = {100};
    C.Show("File saved", SCaptionInformation);
    const TMessageDlg& D = LastShown();
    EXPECT_EQ(D.Icon, C.Icon);
    EXPECT_EQ(D.Text, "File saved.");
    EXPECT_EQ(D.Caption, SCaptionInformation);
    EXPECT_EQ(D.Buttons, std::vector<std::string>{SButtonOK});
    EXPECT_EQ(D.DefaultIndex, 0);
  }
}

TEST_F(CommUtilTest, ConfirmIsTrueOnlyForYes) {
  const struct {
    bool DefaultNo;
    int32_t ModalResult;
    bool Result;
    int32_t DefaultIndex;
  } Cases[] = {{false, 100, true, 0}, {false, 101, false, 0}, {true, 100, true, 1},
               {true, 101, false, 1}, {false, 0, false, 0},   {true, 2, false, 1}};
  // Only 100, the Yes button, confirms; 101 for No and any other value, such as 0 or 2, give
  // false. DefaultNo moves the default button from Yes to No.
  for (const auto& C : Cases) {
    Port.Answers = {C.ModalResult};
    EXPECT_EQ(Confirm("Really quit?", SCaptionConfirm, C.DefaultNo), C.Result);
    const TMessageDlg& D = LastShown();
    EXPECT_EQ(D.Icon, TDialogIcon::Question);
    EXPECT_EQ(D.Buttons, (std::vector<std::string>{SButtonYes, SButtonNo}));
    EXPECT_EQ(D.DefaultIndex, C.DefaultIndex);
    EXPECT_TRUE(D.RequireButton);
  }
}

TEST_F(CommUtilTest, ShowErrorAndAbortShowsThenAbortsSilently) {
  Port.Answers = {100};
  // The error dialog is shown exactly once, and the silent EAbort is raised after it.
  EXPECT_THROW(ShowErrorAndAbort("Invalid group", SCaptionError), EAbort);
  ASSERT_EQ(Port.Shown.size(), 1u);
  EXPECT_EQ(LastShown().Text, "Invalid group.");
  EXPECT_EQ(LastShown().Icon, TDialogIcon::Hand);
  EXPECT_EQ(LastShown().Caption, SCaptionError);
}

class SplitTextTest : public ::testing::Test {
 protected:
  using TList = std::vector<std::string>;
};

TEST_F(SplitTextTest, Parts) {
  const struct {
    const char* Text;
    const char* Delimiter;
    bool Trim;
    TList Parts;
  } Cases[] = {
      {"a\t\tb\t", "\t", true, {"a", "", "b", ""}},
      {"", "\t", true, {}},
      {"  lone  ", "\t", true, {"lone"}},
      {"  lone  ", "\t", false, {"  lone  "}},
      {" a \t b ", "\t", false, {" a ", " b "}},
      {"\t", "\t", true, {"", ""}},
      {"x::y::::z", "::", true, {"x", "y", "", "z"}},
      {"x:y", "", true, {"x:y"}},
      {"a\tb\t ", "\t", true, {"a", "b", ""}},
  };
  for (const auto& C : Cases) {
    TList List;
    // With Trim each part is stripped, yet a part that strips to nothing is kept as an empty
    // element; an empty text gives no parts at all, and an empty delimiter leaves the text whole.
    SplitText(List, C.Text, C.Delimiter, C.Trim);
    EXPECT_EQ(List, C.Parts) << '"' << C.Text << "\" at \"" << C.Delimiter << '"';
  }
}

TEST_F(SplitTextTest, OverwritesFromTheStartAndNeverShortens) {
  TList List = {"0", "1", "2", "3", "4"};
  // Parts overwrite the list from the start, and entries past the last part are kept.
  SplitText(List, "a\tb", "\t", true);
  EXPECT_EQ(List, (TList{"a", "b", "2", "3", "4"}));
  // An empty text writes nothing, so the list stays as it was.
  SplitText(List, "", "\t", true);
  EXPECT_EQ(List, (TList{"a", "b", "2", "3", "4"}));
  TList Short = {"old"};
  // A list shorter than the parts is extended to hold them all.
  SplitText(Short, "p\tq\tr", "\t", false);
  EXPECT_EQ(Short, (TList{"p", "q", "r"}));
}

}  // namespace
}  // namespace vellum
