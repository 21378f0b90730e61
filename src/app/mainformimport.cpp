// Import: texts and colours of a message export written into the rows with the same ID.
#include <algorithm>

#include "app/mainform.h"
#include "app/msgexport.h"
#include "rtl/convert.h"
#include "rtl/finally.h"
#include "rtl/stringlist.h"
#include "support/commutil.h"
#include "support/custdlg.h"

namespace vellum {

namespace {

enum TImportChoice : int32_t { icBoth = 1, icColors = 2, icMessages = 3 };

// A colour field: hexadecimal digits without prefix, of which only the low eight bits count.
int32_t ColorComponent(const std::string& Field, int LineNo) {
  uint32_t Value = 0;
  bool Valid = !Field.empty() && Field.size() <= 8;
  for (char C : Field) {
    int Digit = C >= '0' && C <= '9'   ? C - '0'
                : C >= 'a' && C <= 'f' ? C - 'a' + 10
                : C >= 'A' && C <= 'F' ? C - 'A' + 10
                                       : -1;
    if (Digit < 0) Valid = false;
    Value = Value << 4 | static_cast<uint32_t>(Digit & 0xF);
  }
  if (!Valid)
    throw EConvertError("'$" + Field + "' is not a valid integer value (line " +
                        std::to_string(LineNo) + " of the export)");
  return static_cast<int32_t>(Value & 0xFF);
}

}  // namespace

void TForm1::btnImportClick() {
  std::string ExportFile;
  if (!FComponents.OpenDialog1->Execute(ExportFile)) return;
  const int32_t Choice = CustomDlg(dkNoIcon, "What to import?", "Choose",
                                   {"Messages and colors", "Colors only", "Messages only"}, 0,
                                   clBtnFace);
  if (Choice == 0) return;
  if (FModified && !Confirm("Cancel changes?", SCaptionConfirm)) return;

  SetModified(false);
  mtMsg.Cancel();
  mtMsg.CheckBrowseMode();

  TStringList Lines;
  Lines.LoadFromFile(ExportFile);
  const int RecNo = mtMsg.RecNo();
  ImportLines(Lines, Choice);
  if (RecNo > 0) mtMsg.SetRecNo(RecNo);
  SetModified(true);
}

void TForm1::ImportLines(const TStringList& Lines, int32_t Choice) {
  FLastImport = {};
  bool Changed = false;
  try {
    mtMsg.DisableControls();
    FLoading = true;
    TFinally Done([this] {
      mtMsg.EnableControls();
      FLoading = false;
    });

    std::vector<std::string> Fields;
    for (int I = 1; I < Lines.Count(); ++I) {
      const std::string& Line = Lines.Strings(I);
      if (std::all_of(Line.begin(), Line.end(), [](unsigned char C) { return C <= ' '; }))
        continue;
      const int LineNo = I + 1;
      // Each line stands on its own: nothing is left over from a longer line before it.
      Fields.clear();
      SplitText(Fields, Line, "\t", true);
      if (Fields.size() <= static_cast<size_t>(msgexport::RedField))
        throw EImportError("Line " + std::to_string(LineNo) + " of the export has " +
                           std::to_string(Fields.size()) +
                           " fields; the import needs fields 0, 2, 4, 5 and 6 of every line");
      ++FLastImport.Lines;

      int32_t Id;
      if (!TryStrToInt(Fields[msgexport::IdField], Id))
        throw EConvertError("'" + Fields[msgexport::IdField] +
                            "' is not a valid integer value (line " + std::to_string(LineNo) +
                            " of the export)");
      const std::string& Text = Fields[msgexport::MessageField];
      const int32_t Blue = ColorComponent(Fields[msgexport::BlueField], LineNo);
      const int32_t Green = ColorComponent(Fields[msgexport::GreenField], LineNo);
      const int32_t Red = ColorComponent(Fields[msgexport::RedField], LineNo);
      const int32_t Color = Red + Green * 256 + Blue * 65536;

      if (!mtMsg.Locate("ID", Variant(Id), {})) {
        ++FLastImport.Unmatched;
        continue;
      }
      const std::string OldMessage = mtMsgMessage->AsString();
      const bool OldColorNull = mtMsgColor->IsNull();
      const int32_t OldColor = OldColorNull ? 0 : mtMsgColor->AsInteger();
      mtMsg.Edit();
      if (Choice == icBoth || Choice == icMessages) mtMsgMessage->SetAsString(Text);
      if (Choice == icBoth || Choice == icColors) mtMsgColor->SetAsInteger(Color);
      mtMsg.Post();
      if (mtMsgMessage->AsString() != OldMessage || OldColorNull ||
          mtMsgColor->AsInteger() != OldColor) {
        Changed = true;
        ++FLastImport.ChangedPosts;
      }
    }
  } catch (...) {
    // The rows changed before the failure stay changed; the flag must say so, or quitting
    // would lose them without a question.
    if (Changed) SetModified(true);
    throw;
  }
}

}  // namespace vellum
