// Arbitrary text imported as a message export into a small table, in every encoding the import
// reads (the code page, UTF-8 with and without its mark, UTF-16 of either order) and with quoted
// cells: the import must fail cleanly or succeed, and afterwards every row holds its old values
// or values that some line gave.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/batchports.h"
#include "app/mainform.h"
#include "rtl/codepage.h"
#include "rtl/convert.h"
#include "rtl/linereader.h"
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

// The file the fuzzer's bytes make: the first byte chooses how the rest is written, so that
// every encoding the import meets is fed: as it is (the code page, or UTF-8 without a mark), after
// the UTF-8 mark (a spreadsheet's file, whose quoted cells are read), or as UTF-16 with either
// mark, each byte a character of the code page.
std::string ExportFileOf(const uint8_t* Data, size_t Size) {
  if (Size == 0) return {};
  const std::string Rest(reinterpret_cast<const char*>(Data + 1), Size - 1);
  switch (Data[0] % 4) {
    case 1:
      return std::string(Utf8ByteOrderMark) + Rest;
    case 2:
    case 3: {
      const bool Little = Data[0] % 4 == 2;
      std::string Text = Little ? "\xFF\xFE" : "\xFE\xFF";
      for (char16_t C : AnsiToWide(Rest)) {
        const char Low = static_cast<char>(C & 0xFF), High = static_cast<char>(C >> 8);
        Text += Little ? std::string{Low, High} : std::string{High, Low};
      }
      return Text;
    }
    default:
      return Rest;
  }
}

// The texts a file may give the import, in the code page: as its bytes, and read as UTF-8 or
// UTF-16 (whichever its mark or content calls for, the conversion lenient here).
std::vector<std::string> Readings(const std::string& Text) {
  std::vector<std::string> Result{Text};
  if (Text.starts_with("\xFF\xFE") || Text.starts_with("\xFE\xFF")) {
    const bool Little = Text[0] == '\xFF';
    std::u16string Wide;
    for (size_t I = 2; I + 1 < Text.size(); I += 2)
      Wide += static_cast<char16_t>(Little ? uint8_t(Text[I]) | uint8_t(Text[I + 1]) << 8
                                           : uint8_t(Text[I]) << 8 | uint8_t(Text[I + 1]));
    Result.push_back(WideToAnsi(Wide));
  } else {
    Result.push_back(Utf8ToAnsi(Text));
  }
  return Result;
}

std::string WithoutQuotes(std::string Text) {
  std::erase(Text, '"');
  return Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TSetup& Setup = TSetup::Instance();
  const std::string Text = ExportFileOf(Data, Size);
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

  // A message a line gave is a part of the file's text, read some way: without the quotes a
  // quoted cell loses (and the doubled ones it halves), a message is a piece of the text.
  std::vector<std::string> Texts;
  for (const std::string& Reading : Readings(Text)) Texts.push_back(WithoutQuotes(Reading));
  // The colours the lines could have given, where a line is a line of the file: each line's
  // colour, from each reading.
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
  const bool Quoted = Text.find('"') != std::string::npos;
  std::vector<std::string> Fields;
  for (const std::string& Reading : Readings(Text)) {
    TStringList Lines;
    Lines.SetText(Reading);
    for (int I = 1; I < Lines.Count(); ++I) {
      Fields.clear();
      SplitText(Fields, Lines.Strings(I), "\t", true);
      int32_t B, G, R;
      if (Fields.size() >= 7 && Hex(Fields[4], B) && Hex(Fields[5], G) && Hex(Fields[6], R))
        Colors.insert(R + G * 256 + B * 65536);
    }
  }
  for (Form.mtMsg.First(); !Form.mtMsg.Eof(); Form.mtMsg.Next()) {
    const std::string M = WithoutQuotes(Form.mtMsgMessage->AsString());
    const bool FromText = std::any_of(Texts.begin(), Texts.end(), [&](const std::string& T) {
      return T.find(M) != std::string::npos;
    });
    if (Form.mtMsgMessage->AsString().rfind("original ", 0) != 0 && !FromText) std::abort();
    // A quoted cell may join lines: its colours are not those of a line of the file.
    if (!Quoted && !Colors.count(Form.mtMsgColor->AsInteger())) std::abort();
    if (Form.mtMsgID->AsInteger() < 0 || Form.mtMsgID->AsInteger() > 3) std::abort();
  }
  if (Form.mtMsg.RecordCount() != 5) std::abort();
  return 0;
}
