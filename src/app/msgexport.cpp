#include "app/msgexport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "rtl/convert.h"

namespace vellum {

namespace {

bool IsTrimmed(unsigned char C) {
  return C <= ' ';
}

void Append(TMemoryStream& Out, std::string_view Text) {
  Out.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

}  // namespace

bool SurvivesImport(std::string_view Message) noexcept {
  if (Message.empty()) return true;
  if (IsTrimmed(Message.front()) || IsTrimmed(Message.back())) return false;
  return Message.find_first_of("\t\r\n") == std::string_view::npos;
}

void SplitExportLine(std::string_view Line, TExportLine& Out) noexcept {
  Out.Count = 0;
  if (Line.empty()) return;
  const char* At = Line.data();
  const char* const End = At + Line.size();
  constexpr char Tab = msgexport::Separator;
  for (;;) {
    // Most fields are a few characters: look at them directly before calling the search.
    const char* FieldEnd = At;
    const char* const Near = std::min(End, At + 16);
    while (FieldEnd < Near && *FieldEnd != Tab) ++FieldEnd;
    if (FieldEnd < End && *FieldEnd != Tab) {
      const void* Found = std::memchr(FieldEnd, Tab, static_cast<size_t>(End - FieldEnd));
      FieldEnd = Found ? static_cast<const char*>(Found) : End;
    }
    if (Out.Count < Out.Fields.size())
      Out.Fields[Out.Count] = TrimView(std::string_view(At, static_cast<size_t>(FieldEnd - At)));
    ++Out.Count;
    if (FieldEnd == End) return;
    At = FieldEnd + 1;
  }
}

void WriteMsgExport(TMemoryStream& Out, const std::vector<TMsg>& Msgs) {
  constexpr size_t MaxNamed = 20;
  std::string Refused;
  size_t RefusedCount = 0;
  for (const TMsg& Msg : Msgs) {
    if (SurvivesImport(LoadedMessageText(Msg))) continue;
    if (++RefusedCount <= MaxNamed)
      Refused += (Refused.empty() ? "" : ", ") + std::to_string(Msg.ID);
  }
  if (RefusedCount > 0) {
    if (RefusedCount > MaxNamed)
      Refused += " and " + std::to_string(RefusedCount - MaxNamed) + " more";
    throw EExportError(
        "Cannot export: the messages of IDs " + Refused +
        " hold a tab, a line break, or spaces or control characters at an end, which the "
        "import would not bring back");
  }

  Append(Out, msgexport::Header);
  Append(Out, "\r\n");
  for (const TMsg& Msg : Msgs) {
    TMsgRowValues Row = UneditedRowValues(Msg);
    char Numbers[96];
    std::snprintf(Numbers, sizeof Numbers, "%d\t%d\t", Msg.ID, Row.Group);
    Append(Out, Numbers);
    Append(Out, Row.Message);
    uint32_t C = static_cast<uint32_t>(Row.Color);
    std::snprintf(Numbers, sizeof Numbers, "\t%s\t%02X\t%02X\t%02X\r\n",
                  ColorDisplayText(Row.Color).c_str(), C >> 16 & 0xFF, C >> 8 & 0xFF, C & 0xFF);
    Append(Out, Numbers);
  }
}

}  // namespace vellum
