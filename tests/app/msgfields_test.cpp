/*
 * Tests the per-field view of a decoded message record: content comparison across string
 * encodings, which fields differ between two records, copying one field across, each field's
 * display text, line escaping and field names. Records are built as raw bytes with the test
 * helpers and decoded with ReadMsgRecord. Where bytes matter, they are written back with
 * WriteMsgRecord using the row values an unedited row would hold. The fixture sets the
 * windows-1252 code page, which decides which wide characters a string's 8-bit text can hold, and
 * so which strings keep their original form.
 */
#include "app/msgfields.h"

#include <gtest/gtest.h>

#include "msgeditions.h"
#include "testutil.h"

namespace vellum {
namespace {

using test::Bytes;
using test::EncodeCompact;
using test::EncodeLong;
using test::EncodeWide;
using test::TRecordBytes;

// Encodes R's bytes into a memory stream and reads them back as one record, so each test sees the
// record as the reader produces it.
TMsg Decoded(const TRecordBytes& R) {
  TqzMemStream S = test::StreamOf(R.Encode());
  return ReadMsgRecord(S);
}

// The record whose message (InMessage false: AuxText3) is the given encoded string.
TMsg RecordWith(const std::string& Encoded, bool InMessage) {
  // Every other field keeps TRecordBytes's defaults, so two records built here differ only in the
  // chosen string.
  TRecordBytes R;
  (InMessage ? R.Message : R.AuxText3) = Encoded;
  return Decoded(R);
}

// The bytes the writer writes for Msg unedited.
std::string Written(const TMsg& Msg) {
  TqzMemStream Out;
  // UneditedRowValues supplies the Message, Group and Color an untouched row holds. Passing them
  // makes the writer treat the row as unedited, so kept original forms are written back.
  const TMsgRowValues Row = UneditedRowValues(Msg);
  WriteMsgRecord(Out, Msg, Row.Message, Row.Group, Row.Color);
  return test::Content(Out);
}

class MsgFieldsTest : public ::testing::Test {
 protected:
  // Held for each test's lifetime: the cases depend on windows-1252 holding e-acute but not the
  // characters the "lacking" cases use.
  test::TCodePageScope CodePage{"windows-1252"};
};

// Content means the text as decoded. Prefix length form, terminator byte and the empty forms never
// matter. A lacking character is compared as itself, so a real "?x" differs from one made by
// conversion, and two different lacking characters differ though both read "?x". A text longer
// than the table's field is compared in full.
TEST_F(MsgFieldsTest, StringsAreComparedByContentNotByEncoding) {
  const std::string LongText(1100, 'm');  // beyond the table's field: its form is kept too
  struct TCase {
    const char* Name;
    std::string A, B;
    bool Same;
  } Cases[] = {
      {"wide the code page holds, 8-bit", EncodeWide(u"Caf\u00E9"), EncodeCompact("Caf\xE9"), true},
      {"two-byte length, shortest", EncodeLong("abc"), EncodeCompact("abc"), true},
      {"another terminator", Bytes({0x04, 'a', 'b', 'c', 'Z'}), EncodeCompact("abc"), true},
      {"one-byte empty, counted empty", Bytes({0x01, 0}), Bytes({0}), true},
      {"wide empty, 8-bit empty", Bytes({0x81, 0, 0}), Bytes({0}), true},
      {"a different text", EncodeCompact("abc"), EncodeCompact("abd"), false},
      {"a lacking character, its ? text", EncodeWide(u"\u0416x"), EncodeCompact("?x"), false},
      {"two lacking characters, one ? text", EncodeWide(u"\u0416x"), EncodeWide(u"\u0414x"), false},
      {"a lacking character in both forms", EncodeWide(u"\u0416x", true), EncodeWide(u"\u0416x"),
       true},
      {"too long for the table, wide and 8-bit", EncodeWide(std::u16string(1100, u'm')),
       EncodeCompact(LongText), true},
      {"too long, differing past the table's field", EncodeCompact(LongText),
       EncodeCompact(LongText.substr(0, 1099) + "n"), false},
  };
  for (const TCase& Case : Cases) {
    // Each pair is tried in Message and in AuxText3 and in both argument orders, so the comparison
    // must be symmetric and must not depend on which string slot holds the text.
    for (bool InMessage : {true, false}) {
      const TMsg A = RecordWith(Case.A, InMessage), B = RecordWith(Case.B, InMessage);
      const TMsgField Field = InMessage ? TMsgField::Message : TMsgField::AuxText3;
      EXPECT_EQ(SameContent(A, B, Field), Case.Same) << Case.Name << ", " << MsgFieldName(Field);
      EXPECT_EQ(SameContent(B, A, Field), Case.Same) << Case.Name << ", " << MsgFieldName(Field);
      // DifferingFields must agree with SameContent: with every other field equal, the set is
      // empty exactly when the one string matches.
      EXPECT_EQ(DifferingFields(A, B).Empty(), Case.Same) << Case.Name;
    }
  }
}

TEST_F(MsgFieldsTest, EachFieldIsToldApartFromTheOthers) {
  // Each case changes exactly one field from Base, and the set of differing fields must be that
  // field alone.
  const test::TEditionRecord Base{.ID = 7, .Message = "m", .Group = 1, .ColorBytes = 0x010203};
  struct TCase {
    TMsgField Field;
    void (*Change)(test::TEditionRecord&);
  } Cases[] = {
      {TMsgField::Message, [](test::TEditionRecord& R) { R.Message = std::string(1, 'n'); }},
      {TMsgField::Group, [](test::TEditionRecord& R) { R.Group = 2; }},
      {TMsgField::Color, [](test::TEditionRecord& R) { R.ColorBytes = 0x010204; }},
      {TMsgField::AuxInt, [](test::TEditionRecord& R) { R.AuxInt = -1; }},
      {TMsgField::AuxByte, [](test::TEditionRecord& R) { R.AuxByte = 9; }},
      {TMsgField::AuxText1, [](test::TEditionRecord& R) { R.AuxText1 = std::string(1, 'a'); }},
      {TMsgField::AuxText2, [](test::TEditionRecord& R) { R.AuxText2 = std::string(1, 'b'); }},
      {TMsgField::AuxText3, [](test::TEditionRecord& R) { R.AuxText3 = std::string(1, 'c'); }},
      {TMsgField::AuxText4, [](test::TEditionRecord& R) { R.AuxText4 = std::string(1, 'd'); }},
      {TMsgField::AuxBlock, [](test::TEditionRecord& R) { R.AuxBlock[19] = 1; }},
  };
  // One case per field: adding a field to TMsgField without a case here fails to compile.
  static_assert(std::size(Cases) == MsgFieldCount);
  for (const TCase& Case : Cases) {
    test::TEditionRecord Changed = Base;
    Case.Change(Changed);
    TMsgFieldSet Expected;
    Expected.Add(Case.Field);
    EXPECT_EQ(DifferingFields(test::MsgOf(Base), test::MsgOf(Changed)), Expected)
        << MsgFieldName(Case.Field);

    // Copying the field back makes the records the same.
    TMsg Back = test::MsgOf(Changed);
    CopyField(Back, test::MsgOf(Base), Case.Field);
    EXPECT_TRUE(DifferingFields(test::MsgOf(Base), Back).Empty()) << MsgFieldName(Case.Field);
  }
  EXPECT_EQ(DifferingFields(test::MsgOf(Base), test::MsgOf(Base)), TMsgFieldSet());
}

// A field copied from a record brings the form the file held it in: written, it is the same
// bytes as in that record; a field copied over a kept form drops that form.
TEST_F(MsgFieldsTest, ACopiedFieldWritesAsInTheRecordItCameFrom) {
  TRecordBytes Kept;
  Kept.Message = EncodeWide(u"\u0416 long");
  Kept.AuxText1 = EncodeWide(u"\u0414");
  Kept.AuxText4 = EncodeWide(u"\u0401");
  TRecordBytes Plain;
  Plain.AuxText4 = EncodeCompact("plain");

  // Message and AuxText1 arrive from Kept in their wide form, so the written bytes are Plain's
  // with those two strings swapped in byte for byte.
  TMsg ToPlain = Decoded(Plain);
  for (TMsgField Field : {TMsgField::Message, TMsgField::AuxText1})
    CopyField(ToPlain, Decoded(Kept), Field);
  TRecordBytes Expected = Plain;
  Expected.Message = Kept.Message;
  Expected.AuxText1 = Kept.AuxText1;
  EXPECT_EQ(Written(ToPlain), Expected.Encode());

  TMsg ToKept = Decoded(Kept);
  // Copying Plain's 8-bit AuxText4 over a kept wide form must drop that form; otherwise the old
  // wide bytes would be written.
  CopyField(ToKept, Decoded(Plain), TMsgField::AuxText4);
  Expected = Kept;
  Expected.AuxText4 = EncodeCompact("plain");
  EXPECT_EQ(Written(ToKept), Expected.Encode());
}

TEST_F(MsgFieldsTest, FieldTextsAreWhatAReaderSees) {
  TRecordBytes R;
  R.ID = 12;
  R.AuxInt = -3;
  R.Group = 40;
  // The message holds a character windows-1252 lacks, yet its field text shows it, in UTF-8,
  // instead of the '?' of its 8-bit text.
  R.Message = EncodeWide(u"\u0416 and caf\u00E9");
  // 8-bit text is shown in UTF-8, so 0xE9 becomes C3 A9. The tab stays raw, since escaping is
  // EscapedText's job.
  R.AuxText2 = EncodeCompact("t\xE9\tx");
  R.AuxByte = 255;
  // Only the last of the 20 block bytes is set, so the block's text is 38 zeros then AB: two
  // upper-case hex digits per byte.
  R.AuxBlock = std::string(19, '\0') + Bytes({0xAB});
  // Colour bytes stay at TRecordBytes's default, which the Color case expects to display as
  // #112233.
  const TMsg Msg = Decoded(R);
  struct TCase {
    TMsgField Field;
    std::string Text;
  } Cases[] = {
      {TMsgField::Message, "\xD0\x96 and caf\xC3\xA9"},
      {TMsgField::Group, "40"},
      {TMsgField::Color, "#112233"},  // blue 11, green 22, red 33 as the editor shows it
      {TMsgField::AuxInt, "-3"},
      {TMsgField::AuxByte, "255"},
      {TMsgField::AuxText1, ""},
      {TMsgField::AuxText2, "t\xC3\xA9\tx"},
      {TMsgField::AuxBlock, std::string(38, '0') + "AB"},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(MsgFieldText(Msg, Case.Field), Case.Text) << MsgFieldName(Case.Field);
}

TEST(EscapedTextTest, KeepsAListingLineOneLine) {
  EXPECT_EQ(EscapedText(""), "");
  EXPECT_EQ(EscapedText("plain text"), "plain text");
  // Backslash, tab, newline and carriage return each become a backslash pair. The result then has
  // no line break, and a literal backslash is doubled so it cannot be read as the start of an
  // escape.
  EXPECT_EQ(EscapedText("a\\b\tc\nd\re"), "a\\\\b\\tc\\nd\\re");
}

TEST(MsgFieldTest, NamesAreTheCodecsAndTheRowFieldsComeFirst) {
  EXPECT_STREQ(MsgFieldName(TMsgField::Message), "Message");
  EXPECT_STREQ(MsgFieldName(TMsgField::AuxText4), "AuxText4");
  EXPECT_STREQ(MsgFieldName(TMsgField::AuxBlock), "AuxBlock");
  // Color is a field a table row edits, AuxInt one carried along; All() must hold every one of the
  // MsgFieldCount fields.
  EXPECT_TRUE(IsRowField(TMsgField::Color));
  EXPECT_FALSE(IsRowField(TMsgField::AuxInt));
  EXPECT_EQ(TMsgFieldSet::All().Count(), MsgFieldCount);
}

}  // namespace
}  // namespace vellum
