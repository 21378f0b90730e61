// Arbitrary text imported as a message export into a small table: the import must fail cleanly
// or succeed, and afterwards every row holds its old values or values that some line gave.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/batchports.h"
#include "app/mainform.h"
#include "rtl/convert.h"
#include "rtl/stringlist.h"
#include "support/commutil.h"
#include "support/custdlg.h"

namespace {

using namespace vellum;

struct TSetup {
  std::string Dir = (std::filesystem::temp_directory_path() /
                     ("vellum-fuzz-import-" + std::to_string(::getpid())))
                        .string();
  std::string MsgFile = Dir + "/m.dat", ExportFile = Dir + "/e.txt";
  TSetup() {
    std::filesystem::create_directories(Dir);
    std::vector<TMsg> Msgs(5);
    for (int I = 0; I < 5; ++I) {
      Msgs[I].ID = I % 4;  // two rows share ID 0
      Msgs[I].Message = "original " + std::to_string(I);
      Msgs[I].ColorBytes = 0x102030;
    }
    TqzMemStream S;
    WriteMsgFile(S, Msgs);
    S.SaveToFile(MsgFile);
  }
  ~TSetup() {
    std::error_code Ignored;
    std::filesystem::remove_all(Dir, Ignored);
  }
  static TSetup& Instance() {
    static TSetup Setup;
    return Setup;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TSetup& Setup = TSetup::Instance();
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  TMemoryStream Export;
  Export.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  Export.SaveToFile(Setup.ExportFile);

  // Every question is answered by its first button: both messages and colours, and "Да".
  TBatchDialogPort Port;
  Port.AnswerOthersWith(0);
  TDialogPortScope Scope(Port);
  TBatchFileDialog Open(Setup.ExportFile);
  TBatchApplication App;
  TForm1Components C;
  C.OpenDialog1 = &Open;
  C.Application = &App;
  TForm1 Form(C);
  Form.LoadFile(Setup.MsgFile);
  try {
    Form.btnImportClick();
  } catch (const EConvertError&) {
  } catch (const EImportError&) {
  }
  if (Form.Loading()) std::abort();

  // What the lines could have given: each line's field 2 as the table stores it, and each line's
  // colour.
  std::set<std::string> Messages;
  std::set<int32_t> Colors = {ColorFromBytes(0x102030)};
  auto Hex = [](const std::string& F, int32_t& Byte) {
    if (F.empty() || F.size() > 8) return false;
    uint32_t V = 0;
    for (char C : F) {
      int D = std::isxdigit(static_cast<unsigned char>(C))
                  ? std::stoi(std::string(1, C), nullptr, 16)
                  : -1;
      if (D < 0) return false;
      V = V << 4 | uint32_t(D);
    }
    Byte = int32_t(V & 0xFF);
    return true;
  };
  TStringList Lines;
  Lines.SetText(Text);
  std::vector<std::string> Fields;
  for (int I = 1; I < Lines.Count(); ++I) {
    Fields.clear();
    SplitText(Fields, Lines.Strings(I), "\t", true);
    if (Fields.size() < 3) continue;
    std::string M = Fields[2].substr(0, Fields[2].find('\0'));
    Messages.insert(M.substr(0, 1024));
    int32_t B, G, R;
    if (Fields.size() >= 7 && Hex(Fields[4], B) && Hex(Fields[5], G) && Hex(Fields[6], R))
      Colors.insert(R + G * 256 + B * 65536);
  }
  for (Form.mtMsg.First(); !Form.mtMsg.Eof(); Form.mtMsg.Next()) {
    std::string M = Form.mtMsgMessage->AsString();
    if (M.rfind("original ", 0) != 0 && !Messages.count(M)) std::abort();
    if (!Colors.count(Form.mtMsgColor->AsInteger())) std::abort();
    if (Form.mtMsgID->AsInteger() < 0 || Form.mtMsgID->AsInteger() > 3) std::abort();
  }
  if (Form.mtMsg.RecordCount() != 5) std::abort();
  return 0;
}
