#include "app/msgexport.h"
#include "cli/clicommands.h"

namespace vellum::cli {

void RunExport(const std::string& FileName, const std::string& OutFile, std::ostream& Out) {
  TqzMemStream In;
  In.LoadFromFile(FileName);
  std::vector<TMsg> Msgs;
  ReadMsgFile(In, Msgs);
  TMemoryStream Export;
  WriteMsgExport(Export, Msgs);
  if (OutFile.empty())
    Out.write(reinterpret_cast<const char*>(Export.Memory()), Export.Size());
  else
    Export.SaveToFile(OutFile);
}

}  // namespace vellum::cli
