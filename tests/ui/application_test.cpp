/*
 * Tests how the application reports exceptions. An exception thrown in an event handler, or in a
 * handler wrapped with Guarded, goes to the error display instead of to the caller. Abort's
 * exception shows nothing, and ShowErrorBox presents a critical message box. TThrowingObject
 * throws on a custom event type, so each case can be sent directly or posted through the loop, and
 * TModalDriver answers the boxes. It also checks that Halt ends the process with its code and that
 * the packaged desktop entry and MIME glob fit the message file names.
 */
#include "ui/application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "modaldriver.h"
#include "rtl/convert.h"
#include "rtl/errordisplay.h"
#include "rtl/exception.h"
#include "testutil.h"

namespace vellum {
namespace {

using test::TModalDriver;

// Registered once as a new event type, so no built-in Qt event triggers Throw.
const QEvent::Type ThrowEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// An object whose handler of ThrowEvent runs Throw.
class TThrowingObject : public QObject {
 public:
  std::function<void()> Throw;
  // Handles only ThrowEvent and passes every other event to QObject.
  bool event(QEvent* Event) override {
    if (Event->type() == ThrowEvent) {
      Throw();
      return true;
    }
    return QObject::event(Event);
  }
};

class ApplicationTest : public ::testing::Test {
 protected:
  // What reached the error display: class name and message.
  std::vector<std::string> Shown;
  // Replaces the error display for each test, so reports are recorded instead of shown.
  TErrorDisplayScope Recorder{[this](const std::exception& E) {
    Shown.push_back(std::string(ExceptionClassName(E)) + ": " + E.what());
  }};
  TThrowingObject Target;
};

struct TThrowCase {
  const char* Name;
  std::function<void()> Throw;
  std::vector<std::string> Expected;
  // Names each parameterized case by Name in gtest output.
  friend void PrintTo(const TThrowCase& C, std::ostream* Os) { *Os << C.Name; }
};

class ApplicationThrowTest : public ApplicationTest,
                             public ::testing::WithParamInterface<TThrowCase> {};

// sendEvent returns false when the handler threw, and no exception reaches the test, because it
// was caught and reported.
TEST_P(ApplicationThrowTest, AnExceptionInAHandlerReachesTheDisplayAndNotTheCaller) {
  Target.Throw = GetParam().Throw;
  QEvent Event(ThrowEvent);
  bool Handled = true;
  EXPECT_NO_THROW(Handled = QCoreApplication::sendEvent(&Target, &Event));
  EXPECT_FALSE(Handled);
  EXPECT_EQ(Shown, GetParam().Expected);
}

// Both posted events throw during one processEvents. The first exception must not stop delivery of
// the second, so Shown holds the expected entries twice.
TEST_P(ApplicationThrowTest, APostedEventThatThrowsLeavesTheLoopRunning) {
  Target.Throw = GetParam().Throw;
  QCoreApplication::postEvent(&Target, new QEvent(ThrowEvent));
  QCoreApplication::postEvent(&Target, new QEvent(ThrowEvent));
  EXPECT_NO_THROW(QCoreApplication::processEvents());
  std::vector<std::string> Twice = GetParam().Expected;
  Twice.insert(Twice.end(), GetParam().Expected.begin(), GetParam().Expected.end());
  EXPECT_EQ(Shown, Twice);
}

// Our exceptions keep their class name, and standard ones show as Exception with their what(). Any
// other thrown value gets a fixed message, and Abort shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ApplicationThrowTest,
    ::testing::Values(
        TThrowCase{"Ours",
                   [] { throw EConvertError("'x' is not a valid integer value"); },
                   {"EConvertError: 'x' is not a valid integer value"}},
        TThrowCase{"Standard", [] { throw std::runtime_error("bad"); }, {"Exception: bad"}},
        TThrowCase{"Other", [] { throw 42; }, {"Exception: Unknown exception in an event handler"}},
        TThrowCase{"SilentAbort", [] { Abort(); }, {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ApplicationTest, AGuardedClickHandlerThatThrowsIsReportedAndTheButtonStaysUsable) {
  QPushButton Button("Update");
  int Clicks = 0;
  // Guarded keeps the throw inside the slot. The first click throws EWriteError and the second
  // calls Abort, which is silent.
  QObject::connect(&Button, &QPushButton::clicked, Guarded([&](bool) {
    ++Clicks;
    if (Clicks == 1) throw EWriteError(SWriteError);
    Abort();
  }));
  Button.show();
  EXPECT_NO_THROW(QTest::mouseClick(&Button, Qt::LeftButton));
  EXPECT_NO_THROW(QTest::mouseClick(&Button, Qt::LeftButton));
  EXPECT_EQ(Clicks, 2);
  // The button must not stay pressed after a handler threw during its click.
  EXPECT_FALSE(Button.isDown());
  EXPECT_EQ(Shown, std::vector<std::string>{"EWriteError: Stream write error"});
}

TEST_F(ApplicationTest, AGuardedHandlerReportsAnythingItThrows) {
  // Even a thrown int is reported, as Exception with SUnknownHandlerException.
  auto Handler = Guarded([] { throw 7; });
  EXPECT_NO_THROW(Handler());
  EXPECT_EQ(Shown, std::vector<std::string>{std::string("Exception: ") + SUnknownHandlerException});
}

// ShowErrorBox replaces the recorder for this test. The driver reads the box while it is modal and
// clicks OK to close it, so sendEvent can return.
TEST_F(ApplicationTest, TheStandardErrorBoxIsACriticalBoxWithTheMessage) {
  TErrorDisplayScope ErrorBox(ShowErrorBox);
  Target.Throw = [] { throw EReadError("Stream read error at offset 12"); };
  QString Title, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  int Buttons = 0;
  TModalDriver Driver;
  Driver.Then([&](QWidget* W) {
    auto* Box = qobject_cast<QMessageBox*>(W);
    ASSERT_NE(Box, nullptr);
    Title = Box->windowTitle();
    Text = Box->text();
    Icon = Box->icon();
    Buttons = static_cast<int>(Box->buttons().size());
    Box->button(QMessageBox::Ok)->click();
  });
  QEvent Event(ThrowEvent);
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&Target, &Event));
  // Exactly one modal window was seen, and it is named ErrorBoxName.
  EXPECT_EQ(Driver.Seen(), std::vector<std::string>{ErrorBoxName});
  EXPECT_EQ(Title, ApplicationTitle);
  EXPECT_EQ(Text, "Stream read error at offset 12");
  EXPECT_EQ(Icon, QMessageBox::Critical);
  EXPECT_EQ(Buttons, 1);
}

// Regression: under windows-1251 a typed "ы5" beside the system's own text showed as
// "'ы5' РЅРµ СЏРІР»СЏРµС‚СЃСЏ…": the whole text was read in the code page.
TEST_F(ApplicationTest, TheErrorBoxShowsATypedValueAndTheSystemsTextBothRight) {
  // With windows-1251 pinned, both the value typed into StrToInt and the conversion error's
  // localized text must come out as the expected UTF-8 text.
  test::TCodePageScope Pinned("windows-1251");
  TErrorDisplayScope ErrorBox(ShowErrorBox);
  Target.Throw = [] {
    StrToInt(
        "\xFB"
        "5");
  };
  QString Text;
  TModalDriver Driver;
  Driver.Then([&](QWidget* W) {
    auto* Box = qobject_cast<QMessageBox*>(W);
    ASSERT_NE(Box, nullptr);
    Text = Box->text();
    Box->button(QMessageBox::Ok)->click();
  });
  QEvent Event(ThrowEvent);
  QCoreApplication::sendEvent(&Target, &Event);
  EXPECT_EQ(Text, QString::fromUtf8("'ы5' не является допустимым значением целого числа"));
}

// Abort goes to the error box display but must show nothing. processEvents gives any posted box a
// chance to appear before the check.
TEST_F(ApplicationTest, TheSilentAbortShowsNoBox) {
  TErrorDisplayScope ErrorBox(ShowErrorBox);
  Target.Throw = [] { Abort(); };
  // The driver fails the test if any modal window shows.
  TModalDriver Driver;
  QEvent Event(ThrowEvent);
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&Target, &Event));
  QCoreApplication::processEvents();
  EXPECT_TRUE(Driver.Seen().empty());
}

TEST(ApplicationHaltTest, HaltEndsTheProcessAtOnceWithItsCode) {
  // The threadsafe style re-executes the test binary for each death test instead of forking the
  // running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Halt(3) must exit with code 3, and the text written to stderr before it must appear.
  EXPECT_EXIT(
      {
        std::fputs("before halt\n", stderr);
        Halt(3);
      },
      ::testing::ExitedWithCode(3), "before halt");
  EXPECT_EXIT(Halt(0), ::testing::ExitedWithCode(0), "");
}

// The packaged desktop entry, read as key=value lines of its one group.
std::map<std::string, std::string> PackagedDesktopEntry() {
  std::ifstream In(std::string(VELLUM_SOURCE_DIR "/packaging/") + DesktopFileName + ".desktop");
  std::map<std::string, std::string> Keys;
  std::string Line;
  while (std::getline(In, Line)) {
    const size_t Equals = Line.find('=');
    // Skips blank lines, comment lines and lines without '='. The group header has no '=', so it
    // is skipped too, and a later duplicate key replaces an earlier one.
    if (!Line.empty() && Line[0] != '#' && Equals != std::string::npos)
      Keys[Line.substr(0, Equals)] = Line.substr(Equals + 1);
  }
  return Keys;
}

TEST(ApplicationDesktopEntryTest, TheWindowCarriesTheEntryThatOpensMessageFilesWithTheProgram) {
  EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(DesktopFileName));
  auto Entry = PackagedDesktopEntry();
  ASSERT_FALSE(Entry.empty()) << "no packaging/" << DesktopFileName << ".desktop";
  // A file manager passes the file chosen; the menus pass none, and the Open dialog chooses.
  EXPECT_EQ(Entry["Exec"], "vellum --choose %f");
  // count is 0 when NoDisplay is absent, so the entry is listed in menus.
  EXPECT_EQ(Entry.count("NoDisplay"), 0u) << "the menus offer it";
  EXPECT_EQ(Entry["Icon"], DesktopFileName);

  // The entry's type is the one the packaged MIME information gives the message files' names.
  const std::string Type = Entry["MimeType"].substr(0, Entry["MimeType"].find(';'));
  ASSERT_FALSE(Type.empty());
  QFile Mime(QStringLiteral(VELLUM_SOURCE_DIR "/packaging/vellum-mime.xml"));
  ASSERT_TRUE(Mime.open(QIODevice::ReadOnly));
  QXmlStreamReader Xml(&Mime);
  QStringList Globs;
  bool InType = false;
  while (!Xml.atEnd()) {
    if (Xml.readNext() != QXmlStreamReader::StartElement) continue;
    // InType is set at each mime-type element and holds until the next one, so only globs inside
    // the matching element are collected.
    if (Xml.name() == u"mime-type")
      InType = Xml.attributes().value("type") == QString::fromStdString(Type);
    if (Xml.name() == u"glob" && InType) Globs << Xml.attributes().value("pattern").toString();
  }
  ASSERT_FALSE(Xml.hasError()) << Xml.errorString().toStdString();
  ASSERT_EQ(Globs.size(), 1) << Type;
  // The single glob must match the default name and the two dec- names, but not a name without the
  // dec- prefix or with a trailing .bak.
  const auto Pattern = QRegularExpression::fromWildcard(Globs[0]);
  for (const char* Name : {DefaultMsgFileName, "dec-systemmsg-ru.dat", "dec-systemmsg.dat"})
    EXPECT_TRUE(Pattern.match(QString::fromLatin1(Name)).hasMatch()) << Name;
  for (const char* Name : {"systemmsg-e.dat", "dec-systemmsg-e.dat.bak"})
    EXPECT_FALSE(Pattern.match(QString::fromLatin1(Name)).hasMatch()) << Name;
}

}  // namespace
}  // namespace vellum
